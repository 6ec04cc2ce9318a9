// The navigation-pack scan of a VOB set, apart from the windows: hops from NAV
// pack to NAV pack by VOBU_EA through the files in order, checks that they
// make one well-formed title, and returns the VOBU sector list, the per-cell
// tables and the NAV packs the cell times are taken from.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/nav_pack.h"

constexpr int kScanMaxCells = 100;   // per-cell tables 0..100 (entry 0 unused)

// What the scan tells its caller while it runs.
class NavScanSink {
public:
  // Before each NAV pack's fields are used: file (1-based) and the pack's byte
  // offset in it. False stops the scan.
  virtual bool KeepGoing(int file, int64_t offset) = 0;
  // At the last NAV pack of each file.
  virtual void FileDone(int file, int64_t offset) = 0;

protected:
  ~NavScanSink() = default;
};

enum class NavScanEnd {
  Complete,
  BadVob,       // no pack header or NAV pack, or ids that make no title
  Mismatch,     // file `file` does not follow the file before it
  Stopped,      // the sink stopped it
  Failed,       // a file could not be read (error)
};

struct NavScanResult {
  NavScanEnd end = NavScanEnd::Complete;
  int file = 0;               // the file the scan was in when it ended
  std::string error;          // Failed: what went wrong

  // Per file, 1-based: the length of each file scanned to its end.
  std::vector<int64_t> fileLengths;
  int filesOpened = 0;              // files opened so far
  int filesSearched = 0;            // files whose pack header search ended
  int64_t lastFileLength = 0;       // the last file opened (0: none)
  bool packHeaderMissing = false;   // the last file searched has no pack header
  int64_t firstPackPosition = -1;   // of the last file with a pack header, 1-based after it

  std::vector<uint32_t> vobuSectors;   // the VOB_SAD.ifo list, one per NAV pack
  std::array<int64_t, kScanMaxCells + 1> cellFirstVobuSector{}, cellLastVobuSector{}, cellLastSector{},
      cellVobuCount{};

  // The cell-time stores in scan order: the cell id + 1 being stored and the
  // NAV pack of the cell's last VOBU.
  struct CellClose {
    int nextCellId;
    NavTimes last;
  };
  std::vector<CellClose> cellCloses;
  int currentCellId = 0;   // the scan's cell id when it ended
  NavPack last;            // the last NAV pack of the set (Complete)
};

// `paths` are the VOB files in order (Windows paths).
NavScanResult ScanNavPackFiles(const std::vector<std::string>& paths, NavScanSink& sink);
