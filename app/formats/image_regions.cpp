#include "formats/image_regions.h"

#include <cmath>
#include <cstring>

#include "formats/descriptor_fields.h"

namespace image {
namespace {

uint8_t* At(HeadArea& head, int64_t sector, int64_t offset = 0) {
  return head.data() + sector * kSectorSize + offset;
}

uint32_t U32(int64_t v) { return static_cast<uint32_t>(v); }

// --- ISO 9660 ----------------------------------------------------------------

// A directory record; returns its length. Every record carries six zero
// bytes of System Use after the identifier.
int PutIsoRecord(uint8_t* p, uint32_t extent, uint32_t length, bool directory, std::string_view id,
                 const BuildInstant& t) {
  int idLen = static_cast<int>(id.size());
  int pad = (idLen % 2 == 0) ? 1 : 0;
  int recLen = 33 + idLen + pad + 6;
  std::memset(p, 0, recLen);
  p[0] = static_cast<uint8_t>(recLen);
  PutBothEndian32(p + 2, extent);
  PutBothEndian32(p + 10, length);
  PutIsoRecordDate(p + 18, t);
  p[25] = directory ? 0x02 : 0x00;
  PutBothEndian16(p + 28, 1);
  p[32] = static_cast<uint8_t>(idLen);
  PutText(p + 33, id);
  return recLen;
}

const std::string_view kDot{"\0", 1};
const std::string_view kDotDot{"\1", 1};

// --- UDF ---------------------------------------------------------------------

// The volume descriptor sequence at `first` (32 or 48): PVD, IUVD, PD, LVD, USD, TD.
void BuildVolumeSequence(const ImagePlan& plan, HeadArea& head, int64_t first) {
  const std::string label = VolumeLabel(plan.instant);
  uint32_t loc = U32(first);

  uint8_t* pvd = At(head, first);
  PutLE32(pvd + 16, 0);
  PutLE32(pvd + 20, 0);
  PutDstring(pvd + 24, 32, label);
  PutLE16(pvd + 56, 1);
  PutLE16(pvd + 58, 1);
  PutLE16(pvd + 60, 2);
  PutLE16(pvd + 62, 2);
  PutLE32(pvd + 64, 1);
  PutLE32(pvd + 68, 1);
  PutDstring(pvd + 72, 128, "2850419A4_Quorm_Quorm_Quorm");
  PutCharspec(pvd + 200);
  PutCharspec(pvd + 264);
  PutUdfTimestamp(pvd + 376, plan.instant);
  PutImplementationId(pvd + 388);
  PutTag(pvd, 1, 1, loc);

  uint8_t* iuvd = At(head, first + 1);
  PutLE32(iuvd + 16, 1);
  PutRegid(iuvd + 20, 0x00, "*UDF LV Info", kUdf102Suffix);
  PutCharspec(iuvd + 52);
  PutDstring(iuvd + 116, 128, label);
  PutImplementationId(iuvd + 352);
  PutTag(iuvd, 4, 1, loc + 1);

  uint8_t* pd = At(head, first + 2);
  PutLE32(pd + 16, 2);
  PutLE16(pd + 20, 1);
  PutLE16(pd + 22, 0);
  PutRegid(pd + 24, 0x02, "+NSR02");
  PutLE32(pd + 184, 1);
  PutLE32(pd + 188, U32(kPartitionStart));
  PutLE32(pd + 192, U32(plan.PartitionLength()));
  PutImplementationId(pd + 196);
  PutTag(pd, 5, 1, loc + 2);

  uint8_t* lvd = At(head, first + 3);
  PutLE32(lvd + 16, 3);
  PutCharspec(lvd + 20);
  PutDstring(lvd + 84, 128, label);
  PutLE32(lvd + 212, U32(kSectorSize));
  PutRegid(lvd + 216, 0x00, "*OSTA UDF Compliant", std::string_view("\x02\x01\x03", 3));
  PutLE32(lvd + 248, 4096);  // file set descriptor extent: block 0 of partition 0
  PutLE32(lvd + 264, 6);
  PutLE32(lvd + 268, 1);
  PutImplementationId(lvd + 272);
  PutLE32(lvd + 432, 4096);
  PutLE32(lvd + 436, U32(kIntegritySector));
  lvd[440] = 1;
  lvd[441] = 6;
  PutLE16(lvd + 442, 1);
  PutLE16(lvd + 444, 0);
  PutTag(lvd, 6, 1, loc + 3);

  uint8_t* usd = At(head, first + 4);
  PutLE32(usd + 16, 4);
  PutLE32(usd + 20, 0);
  PutTag(usd, 7, 1, loc + 4);

  PutTag(At(head, first + 5), 8, 0, loc + 5);
}

// The fields every File Entry of the image shares (root, VIDEO_TS, files).
struct EntryFields {
  uint32_t block;          // tag location
  uint8_t fileType;        // 4 directory, 5 file
  uint32_t permissions;
  uint16_t linkCount;
  uint64_t length;
  uint64_t blocksRecorded;
  uint64_t uniqueId;
  uint16_t eaSerial;
  uint32_t extentBlock;
};

void PutFileEntry(uint8_t* fe, const EntryFields& e, const BuildInstant& t) {
  PutLE16(fe + 20, 4);       // strategy 4
  PutLE16(fe + 24, 1);
  fe[27] = e.fileType;
  PutLE16(fe + 34, 0x0230);  // short_ad, non-relocatable, archive, contiguous
  PutLE32(fe + 36, 0xFFFFFFFF);
  PutLE32(fe + 40, 0xFFFFFFFF);
  PutLE32(fe + 44, e.permissions);
  PutLE16(fe + 48, e.linkCount);
  PutLE64(fe + 56, e.length);
  PutLE64(fe + 64, e.blocksRecorded);
  PutUdfTimestamp(fe + 72, t);
  PutUdfTimestamp(fe + 84, t);
  PutUdfTimestamp(fe + 96, t);
  PutLE32(fe + 108, 1);
  PutImplementationId(fe + 128);
  PutLE64(fe + 160, e.uniqueId);
  PutLE32(fe + 168, 132);
  PutLE32(fe + 172, 8);
  // Extended attributes: header, then "*UDF FreeEASpace" and "*UDF DVD CGMS Info".
  PutLE32(fe + 192, 24);
  PutLE32(fe + 196, 132);
  PutLE32(fe + 200, 2048);
  fe[204] = 1;
  PutLE32(fe + 208, 52);
  PutLE32(fe + 212, 4);
  PutRegid(fe + 216, 0x00, "*UDF FreeEASpace", kUdf102Suffix);
  PutLE16(fe + 248, 0x0561);
  PutLE32(fe + 252, 2048);
  fe[256] = 1;
  PutLE32(fe + 260, 56);
  PutLE32(fe + 264, 8);
  PutRegid(fe + 268, 0x00, "*UDF DVD CGMS Info", kUdf102Suffix);
  PutLE16(fe + 300, 0x0549);
  PutLE32(fe + 308, static_cast<uint32_t>(e.length));
  PutLE32(fe + 312, e.extentBlock);
  PutTag(fe + 176, 262, e.eaSerial, e.block);
  PutTag(fe, 261, 0, e.block);
}

// A File Identifier Descriptor; returns its padded length.
int PutFileIdentifier(uint8_t* p, uint16_t serial, uint32_t dirBlock, uint8_t characteristics,
                      uint32_t icbBlock, std::string_view name) {
  int idLen = name.empty() ? 0 : static_cast<int>(name.size()) + 1;
  int len = (38 + idLen + 3) / 4 * 4;
  std::memset(p, 0, len);
  PutLE16(p + 16, 1);
  p[18] = characteristics;
  p[19] = static_cast<uint8_t>(idLen);
  PutLE32(p + 20, 2048);
  PutLE32(p + 24, icbBlock);
  if (idLen) {
    p[38] = 0x08;
    PutText(p + 39, name);
  }
  PutTag(p, 257, serial, dirBlock);
  return len;
}

// File k's unique id: the decimal digits of 10 + k read as hexadecimal digits.
uint64_t FileUniqueId(int k) { return std::stoull(std::to_string(10 + k), nullptr, 16); }

void StampTag(HeadArea& head, int64_t pos, int16_t length, bool zeroSerial, const CrcFunction& crc) {
  uint8_t* tag = head.data() + pos;
  uint16_t c = crc(tag + 16, length);
  PutLE16(tag + 8, c);
  PutLE16(tag + 10, static_cast<uint16_t>(length));
  if (zeroSerial) tag[6] = 0;
  tag[4] = TagChecksum(tag);
}

}  // namespace

std::vector<Region> HeadRegions(const ImagePlan& plan) {
  return {
      {"UDF_Bridge.udi", kBridgeSector, 5},
      {"Main_Volume.udi", kMainSequenceSector, 6},
      {"Reserve_Volume.udi", kReserveSequenceSector, 6},
      {"Logical_Volume.udi", kIntegritySector, 2},
      {"First_Anchor.udi", kFirstAnchorSector, 1},
      {"ISO9660_UDF.udi", kIsoPathTableLSector, 4},
      {"UDF_102.udi", kPartitionStart, 6 + plan.FileCount()},
  };
}

void BuildBridgeDescriptors(const ImagePlan& plan, HeadArea& head) {
  const BuildInstant& t = plan.instant;
  uint8_t* pvd = At(head, kBridgeSector);
  std::memset(pvd, ' ', 883);
  pvd[0] = 0x01;
  PutText(pvd + 1, "CD001");
  pvd[6] = 0x01;
  pvd[7] = 0x00;
  PutText(pvd + 40, VolumeLabel(t));
  std::memset(pvd + 72, 0, 8);
  PutBothEndian32(pvd + 80, U32(plan.totalSectors));
  std::memset(pvd + 88, 0, 32);
  PutBothEndian16(pvd + 120, 1);
  PutBothEndian16(pvd + 124, 1);
  PutBothEndian16(pvd + 128, 2048);
  PutBothEndian32(pvd + 132, 26);
  PutLE32(pvd + 140, U32(kIsoPathTableLSector));
  std::memset(pvd + 144, 0, 4);
  PutBE32(pvd + 148, U32(kIsoPathTableMSector));
  std::memset(pvd + 152, 0, 4);
  PutIsoRecord(pvd + 156, U32(kIsoRootSector), 2048, true, kDot, t);
  pvd[156] = 34;  // the root record of the volume descriptor has no System Use
  PutText(pvd + 190, "UNTITLED");
  PutIsoVolumeDate(pvd + 813, t);
  PutIsoVolumeDate(pvd + 830, t);
  PutIsoVolumeDate(pvd + 847, t);
  PutIsoVolumeDate(pvd + 864, t);
  pvd[881] = 0x01;
  pvd[882] = 0x00;
  PutText(pvd + 883, "TESSID.1.0");

  uint8_t* term = At(head, kBridgeSector + 1);
  term[0] = 0xFF;
  PutText(term + 1, "CD001");
  term[6] = 0x01;
  const char* const kVrs[] = {"BEA01", "NSR02", "TEA01"};
  for (int i = 0; i < 3; ++i) {
    uint8_t* d = At(head, kBridgeSector + 2 + i);
    d[0] = 0x00;
    PutText(d + 1, kVrs[i]);
    d[6] = 0x01;
  }
}

void BuildMainVolumeSequence(const ImagePlan& plan, HeadArea& head) {
  BuildVolumeSequence(plan, head, kMainSequenceSector);
}

void BuildReserveVolumeSequence(const ImagePlan& plan, HeadArea& head) {
  BuildVolumeSequence(plan, head, kReserveSequenceSector);
}

void BuildIntegritySequence(const ImagePlan& plan, HeadArea& head) {
  uint8_t* lvid = At(head, kIntegritySector);
  PutUdfTimestamp(lvid + 16, plan.instant);
  PutLE32(lvid + 28, 1);             // Close Integrity Descriptor
  PutLE64(lvid + 40, 0x1000);        // next unique id
  PutLE32(lvid + 72, 1);
  PutLE32(lvid + 76, 46);
  PutLE32(lvid + 80, 0);             // free space
  PutLE32(lvid + 84, U32(plan.PartitionLength()));
  PutImplementationId(lvid + 88);
  PutLE32(lvid + 120, U32(plan.FileCount()));
  PutLE32(lvid + 124, 2);
  PutLE16(lvid + 128, 0x0102);
  PutLE16(lvid + 130, 0x0102);
  PutLE16(lvid + 132, 0x0102);
  PutTag(lvid, 9, 0, U32(kIntegritySector));
  PutTag(At(head, kIntegritySector + 1), 8, 0, U32(kIntegritySector + 1));
}

namespace {
void PutAnchorBody(uint8_t* p) {
  PutLE32(p + 16, 32768);
  PutLE32(p + 20, U32(kMainSequenceSector));
  PutLE32(p + 24, 32768);
  PutLE32(p + 28, U32(kReserveSequenceSector));
}
}  // namespace

void BuildFirstAnchor(const ImagePlan&, HeadArea& head) {
  uint8_t* a = At(head, kFirstAnchorSector);
  PutAnchorBody(a);
  PutTag(a, 2, 0, U32(kFirstAnchorSector));
}

Sector BuildClosingAnchor(const ImagePlan& plan) {
  Sector s{};
  PutAnchorBody(s.data());
  PutTag(s.data(), 2, 0, U32(plan.ClosingAnchorSector()));
  // The body is the same in every image, so its CRC is a constant.
  PutLE16(s.data() + 8, 0xD701);
  PutLE16(s.data() + 10, 496);
  s[4] = TagChecksum(s.data());
  return s;
}

void BuildIsoDirectories(const ImagePlan& plan, HeadArea& head) {
  const BuildInstant& t = plan.instant;
  static const uint8_t kPathL[26] = {0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     0x08, 0x00, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00,
                                     'V', 'I', 'D', 'E', 'O', '_', 'T', 'S'};
  static const uint8_t kPathM[26] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
                                     0x08, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01,
                                     'V', 'I', 'D', 'E', 'O', '_', 'T', 'S'};
  std::memcpy(At(head, kIsoPathTableLSector), kPathL, sizeof kPathL);
  std::memcpy(At(head, kIsoPathTableMSector), kPathM, sizeof kPathM);

  uint8_t* root = At(head, kIsoRootSector);
  int o = PutIsoRecord(root, U32(kIsoRootSector), 2048, true, kDot, t);
  o += PutIsoRecord(root + o, U32(kIsoRootSector), 2048, true, kDotDot, t);
  PutIsoRecord(root + o, U32(kIsoVideoTsSector), 2048, true, "VIDEO_TS", t);

  uint8_t* dir = At(head, kIsoVideoTsSector);
  o = PutIsoRecord(dir, U32(kIsoVideoTsSector), 2048, true, kDot, t);
  o += PutIsoRecord(dir + o, U32(kIsoRootSector), 2048, true, kDotDot, t);
  for (const DvdFile* f : plan.NameOrder())
    o += PutIsoRecord(dir + o, U32(f->startSector), U32(f->size), false, f->dvdName + ";1", t);
  dir[o] = 0;  // end of the records
}

void BuildFileSystem(const ImagePlan& plan, HeadArea& head) {
  const BuildInstant& t = plan.instant;
  const std::string label = VolumeLabel(t);
  const int n = plan.FileCount();

  uint8_t* fsd = At(head, kPartitionStart);
  PutUdfTimestamp(fsd + 16, t);
  PutLE16(fsd + 28, 3);
  PutLE16(fsd + 30, 3);
  PutLE32(fsd + 32, 1);
  PutLE32(fsd + 36, 1);
  PutCharspec(fsd + 48);
  PutDstring(fsd + 112, 128, label);
  PutCharspec(fsd + 240);
  PutDstring(fsd + 304, 32, label);
  PutDstring(fsd + 336, 32, "");
  PutDstring(fsd + 368, 32, "");
  PutLE32(fsd + 400, 2048);
  PutLE32(fsd + 404, 2);  // root directory File Entry
  PutRegid(fsd + 416, 0x00, "*OSTA UDF Compliant", std::string_view("\x02\x01\x03", 3));
  PutTag(fsd, 256, 0, 0);
  PutTag(At(head, kPartitionStart + 1), 8, 0, 1);

  PutFileEntry(At(head, kPartitionStart + 2),
               {2, 4, 0x14A5, 3, 88, 1, 0, 0, 3}, t);
  uint8_t* rootDir = At(head, kPartitionStart + 3);
  int o = PutFileIdentifier(rootDir, 0, 3, 0x0A, 2, "");
  PutFileIdentifier(rootDir + o, 0, 3, 0x02, 4, "VIDEO_TS");

  const uint64_t dirLength = 40 + 52 * static_cast<uint64_t>(n);
  PutFileEntry(At(head, kPartitionStart + 4),
               {4, 4, 0x14A5, 1, dirLength, 1, 0x10, 1, 5}, t);
  uint8_t* dir = At(head, kPartitionStart + 5);
  o = PutFileIdentifier(dir, 0, 5, 0x0A, 2, "");
  for (int k = 1; k <= n; ++k)
    o += PutFileIdentifier(dir + o, 1, 5, 0x00, U32(kFirstFileEntryBlock + k - 1), plan.files[k - 1].dvdName);

  for (int k = 1; k <= n; ++k) {
    const DvdFile& f = plan.files[k - 1];
    uint32_t block = U32(kFirstFileEntryBlock + k - 1);
    PutFileEntry(At(head, kPartitionStart + block),
                 {block, 5, 0x1084, 1, static_cast<uint64_t>(f.size), static_cast<uint64_t>(f.size / kSectorSize),
                  FileUniqueId(k), 1, U32(f.startSector - kPartitionStart)},
                 t);
  }
}

HeadArea BuildHeadArea(const ImagePlan& plan) {
  HeadArea head(kHeadSectors * kSectorSize, 0);
  BuildBridgeDescriptors(plan, head);
  BuildMainVolumeSequence(plan, head);
  BuildReserveVolumeSequence(plan, head);
  BuildIntegritySequence(plan, head);
  BuildFirstAnchor(plan, head);
  BuildIsoDirectories(plan, head);
  BuildFileSystem(plan, head);
  return head;
}

void StampDescriptorCrcs(const ImagePlan& plan, HeadArea& head, const CrcFunction& crc) {
  struct Stamp {
    int64_t sector, offset;
    int16_t length;
  };
  static const Stamp kFixed[] = {
      {32, 0, 496}, {33, 0, 496}, {34, 0, 496}, {35, 0, 430}, {36, 0, 8}, {37, 0, 496},
      {48, 0, 496}, {49, 0, 496}, {50, 0, 496}, {51, 0, 430}, {52, 0, 8}, {53, 0, 496},
      {64, 0, 118}, {65, 0, 496}, {256, 0, 496},
      {261, 0, 496}, {262, 0, 496},
      {263, 176, 8}, {263, 0, 300}, {264, 0, 24}, {264, 40, 32},
      {265, 176, 8}, {265, 0, 300}, {266, 0, 24},
  };
  for (const Stamp& s : kFixed) StampTag(head, s.sector * kSectorSize + s.offset, s.length, false, crc);
  // Exactly the identifiers and entries that were written, one per DVD file;
  // an extended attribute header before the entry whose CRC covers it.
  const int n = plan.FileCount();
  for (int k = 0; k < n; ++k) StampTag(head, 266 * kSectorSize + 40 + 52 * k, 36, true, crc);
  for (int k = 0; k < n; ++k) {
    int64_t fe = (267 + k) * kSectorSize;
    StampTag(head, fe + 176, 8, true, crc);
    StampTag(head, fe, 300, true, crc);
  }
}

std::string RemainingTimeCaption(int64_t totalSectors, int32_t* minutes) {
  double megabytes = std::floor(static_cast<double>(totalSectors) * 2048.0 / 1000000.0);
  double r = megabytes * 10.0 / 1000.0;
  r = (r < 1) ? std::floor(r * 10.0) : std::floor(r);
  r = std::fabs(r - 1);
  *minutes = static_cast<int32_t>(r);
  if (*minutes == 0) return "Time remaining:   1 Min";
  return "Time remaining: " + std::to_string(*minutes) + "  Min";
}

}  // namespace image
