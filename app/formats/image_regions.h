// The region builders of a disc image. Each fills its sectors of the head
// area (image sectors 0-287, zero where no region lies) from the plan alone;
// the closing anchor is a sector of its own behind the data.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/image_plan.h"

namespace image {

using HeadArea = std::vector<uint8_t>;  // kHeadSectors * kSectorSize bytes
using Sector = std::array<uint8_t, kSectorSize>;

// A region of the head area with the scratch file it passes through.
struct Region {
  const char* scratchName;
  int64_t firstSector;
  int64_t sectors;
};
// The head regions in the order a build writes them.
std::vector<Region> HeadRegions(const ImagePlan& plan);

// A UDF descriptor tag a builder wrote, for the CRC pass: where it is, the
// length its CRC covers, and whether the pass sets its serial to 0.
struct DescriptorTag {
  int64_t position;   // byte of the head area
  int16_t crcLength;
  bool zeroSerial = false;
};
using TagList = std::vector<DescriptorTag>;

// Each builder fills its sectors and returns the tags it wrote, in order (an
// extended attribute header before the entry whose CRC covers it).
// Sectors 16-20: ISO 9660 Primary Volume Descriptor and terminator, BEA01, NSR02, TEA01.
TagList BuildBridgeDescriptors(const ImagePlan& plan, HeadArea& head);
// Sectors 32-37 and 48-53: the main and reserve volume descriptor sequences.
TagList BuildMainVolumeSequence(const ImagePlan& plan, HeadArea& head);
TagList BuildReserveVolumeSequence(const ImagePlan& plan, HeadArea& head);
// Sectors 64-65: the closed logical volume integrity descriptor and its terminator.
TagList BuildIntegritySequence(const ImagePlan& plan, HeadArea& head);
// Sector 256.
TagList BuildFirstAnchor(const ImagePlan& plan, HeadArea& head);
// Sectors 257-260: ISO 9660 path tables, root and VIDEO_TS directories.
TagList BuildIsoDirectories(const ImagePlan& plan, HeadArea& head);
// Sectors 261 to 266 + files: file set, root and VIDEO_TS directories, file entries.
TagList BuildFileSystem(const ImagePlan& plan, HeadArea& head);
// The last sector of the image (its CRC is fixed, so it is built complete).
Sector BuildClosingAnchor(const ImagePlan& plan);

// All head regions, in build order, with every tag they wrote.
HeadArea BuildHeadArea(const ImagePlan& plan, TagList& tags);
HeadArea BuildHeadArea(const ImagePlan& plan);

// CRC-16 of a descriptor body; the build binds it from CRC_DLL.
using CrcFunction = std::function<uint16_t(const uint8_t* data, int16_t length)>;
// Stamps CRC, CRC length and checksum into every listed tag, in order; the
// per-file identifiers and entries also get tag serial 0.
void StampDescriptorCrcs(const TagList& tags, HeadArea& head, const CrcFunction& crc);

// The first remaining-time estimate of a build: the caption for the main
// window and the minutes it shows.
std::string RemainingTimeCaption(int64_t totalSectors, int32_t* minutes);

}  // namespace image
