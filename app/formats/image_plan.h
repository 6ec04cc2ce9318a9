// The fixed sector map of a disc image and the one snapshot (plan) that every
// region of one build is made from: the DVD files in disc order with their
// sizes and start sectors, the image size and the build instant.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/disc_limits.h"

namespace image {

constexpr int64_t kSectorSize = 2048;

// Sector map (UDF 1.02 with an ISO 9660 bridge).
constexpr int64_t kBridgeSector = 16;           // 16-20: ISO PVD, terminator, BEA01, NSR02, TEA01
constexpr int64_t kMainSequenceSector = 32;     // 32-37
constexpr int64_t kReserveSequenceSector = 48;  // 48-53
constexpr int64_t kIntegritySector = 64;        // 64-65
constexpr int64_t kFirstAnchorSector = 256;
constexpr int64_t kIsoPathTableLSector = 257;
constexpr int64_t kIsoPathTableMSector = 258;
constexpr int64_t kIsoRootSector = 259;
constexpr int64_t kIsoVideoTsSector = 260;
constexpr int64_t kPartitionStart = 261;        // logical block 0: File Set Descriptor
constexpr int64_t kFirstFileEntryBlock = 6;     // sector 267
constexpr int64_t kDataStartSector = 288;       // logical block 27
constexpr int64_t kHeadSectors = kDataStartSector;  // everything before the file data

// Limits of the fixed layout.
constexpr int kMaxTitleVobs = disc_limits::kMaxTitleVobs;
constexpr int kMaxFiles = 21;                   // File Entries 267..287
constexpr int64_t kMaxFileSize = disc_limits::kMaxFileSize;

// The build's local date and time, read once per build.
struct BuildInstant {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
BuildInstant CaptureBuildInstant();

// One DVD file of the image.
struct DvdFile {
  std::string dvdName;     // the DVD-Video name in upper case, as both file systems record it
  std::string storedName;  // the name as the folder holds it (used to open it)
  int64_t size = 0;
  int64_t startSector = 0; // image sector of its data (ISO extent; UDF block + 261)
};

// What the folder intake found, in fixed slots (see folder_intake.h).
struct FolderSnapshot {
  std::string folder;                  // Windows path, no trailing "\"
  std::vector<DvdFile> fixed;          // navigation files and menu VOBs found (start sectors unset)
  std::vector<DvdFile> titleVobs;      // VTS_01_1.VOB, VTS_01_2.VOB, ... in number order
};

// A folder the layout cannot hold; what() is the operator's message.
class PlanRefusal : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct ImagePlan {
  std::string folder;
  std::vector<DvdFile> files;  // disc order
  int titleVobCount = 0;
  bool hasVideoTsVob = false;
  bool hasVtsMenuVob = false;
  BuildInstant instant;
  int64_t dataSectors = 0;     // D
  int64_t totalSectors = 0;    // T = D + 289

  int FileCount() const { return static_cast<int>(files.size()); }
  int64_t ImageBytes() const { return totalSectors * kSectorSize; }
  int64_t ClosingAnchorSector() const { return totalSectors - 1; }
  int64_t PartitionLength() const { return totalSectors - 262; }
  // The files in the order of the ISO 9660 VIDEO_TS directory records.
  std::vector<const DvdFile*> NameOrder() const;
};

// Lays the snapshot out. Throws PlanRefusal for a folder the layout cannot
// hold: more than 9 title VOBs or 21 files, a file of 2^30 bytes or more, or a
// size that is not a whole number of sectors.
ImagePlan MakeImagePlan(const FolderSnapshot& folder, const BuildInstant& instant);

}  // namespace image
