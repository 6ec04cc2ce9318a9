// The image layout and its descriptor bytes against the worked examples of
// the format: sector map, start sectors, field writers, tags, checksums, CRCs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/descriptor_fields.h"
#include "formats/image_plan.h"
#include "formats/image_regions.h"

using namespace image;

namespace {

using ByteList = std::vector<int>;

ByteList BytesAt(const uint8_t* p, size_t n) { return ByteList(p, p + n); }
// Sector numbers are absolute in the image and the offset counts from the first byte of that
// sector, so (h, 266, 40, n) reads from byte 266 * kSectorSize + 40. The range is not checked
// here.
ByteList BytesAt(const HeadArea& h, int64_t sector, int64_t offset, size_t n) {
  return BytesAt(h.data() + sector * kSectorSize + offset, n);
}
uint32_t LE32At(const HeadArea& h, int64_t sector, int64_t offset) {
  const uint8_t* p = h.data() + sector * kSectorSize + offset;
  // The top byte is widened to unsigned before its shift: a byte promotes to int, and 0x80 or more
  // shifted by 24 would run into the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

const BuildInstant k2001{2001, 3, 3, 9, 5, 7};
const BuildInstant k2026{2026, 12, 20, 0, 11, 5};

// A folder snapshot: the four navigation files, optional menu VOBs, title VOBs.
struct Sizes {
  // 12288 bytes are six sectors of 2048, so the defaults give six sectors to each navigation file
  // and 512 to the one title VOB.
  int64_t vmgIfo = 12288, vmgBup = 12288, vtsIfo = 12288, vtsBup = 12288;
  int64_t vmgVob = 0, vtsVob = 0;  // 0: absent
  std::vector<int64_t> titles{1048576};
};

FolderSnapshot Snap(const Sizes& s, bool lowerCase = false) {
  // Lower-cases only the name as the folder holds it. The DVD name stored beside it stays upper
  // case, so a test can tell which of the two reached the image.
  auto name = [&](std::string n) {
    if (lowerCase)
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
  };
  FolderSnapshot f;
  f.folder = "Z:\\dvd\\VIDEO_TS";
  // The order of these calls is not the disc order: VTS_01_0.BUP is added before the VOBs but lies
  // behind them on the disc, so the plan has to order the files itself.
  auto add = [&](const char* n, int64_t size) { f.fixed.push_back({n, name(n), size, 0}); };
  add("VIDEO_TS.IFO", s.vmgIfo);
  add("VIDEO_TS.BUP", s.vmgBup);
  add("VTS_01_0.IFO", s.vtsIfo);
  add("VTS_01_0.BUP", s.vtsBup);
  if (s.vtsVob) add("VTS_01_0.VOB", s.vtsVob);
  if (s.vmgVob) add("VIDEO_TS.VOB", s.vmgVob);
  // Title VOBs count from 1 while the vector counts from 0. An empty list adds none, and a tenth
  // entry would be named VTS_01_10.VOB, with one more digit than the rest.
  for (size_t v = 1; v <= s.titles.size(); ++v) {
    std::string n = "VTS_01_" + std::to_string(v) + ".VOB";
    f.titleVobs.push_back({n, name(n), s.titles[v - 1], 0});
  }
  return f;
}

std::vector<std::string> Names(const ImagePlan& p) {
  std::vector<std::string> v;
  for (auto& f : p.files) v.push_back(f.dvdName);
  return v;
}
std::vector<int64_t> Starts(const ImagePlan& p) {
  std::vector<int64_t> v;
  for (auto& f : p.files) v.push_back(f.startSector);
  return v;
}

// Adapter with the 16-bit signed length that the CRC callback of StampDescriptorCrcs is given; the
// longest body checked in these tests is 496 bytes.
uint16_t Crc(const uint8_t* d, int16_t n) { return DescriptorCrc(d, static_cast<size_t>(n)); }

HeadArea StampedHead(const ImagePlan& plan) {
  TagList tags;
  // The build fills the tag list with the descriptors it wrote, and the CRC pass works from that
  // list. Both must therefore see the same head area, in this order.
  HeadArea h = BuildHeadArea(plan, tags);
  StampDescriptorCrcs(tags, h, Crc);
  return h;
}

}  // namespace

// --- Sector map and start sectors -------------------------------------------

TEST(ImagePlanTest, SectorMapOfTheSmallFolder) {
  ImagePlan p = MakeImagePlan(Snap({}), k2001);
  EXPECT_EQ(Names(p), (std::vector<std::string>{"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB",
                                                "VTS_01_0.BUP"}));
  // Each start is the previous start plus the previous length: 288 + 6 = 294, 300, 306, then 306 +
  // 512 = 818 for the backup behind the title VOB.
  EXPECT_EQ(Starts(p), (std::vector<int64_t>{288, 294, 300, 306, 818}));
  EXPECT_EQ(p.dataSectors, 536);
  // 288 sectors of head area, 536 of data and one for the closing anchor make 825. The anchor
  // therefore sits in sector 824, the last one.
  EXPECT_EQ(p.totalSectors, 825);
  EXPECT_EQ(p.ImageBytes(), 1689600);
  EXPECT_EQ(p.ClosingAnchorSector(), 824);
  EXPECT_EQ(HeadRegions(p).back().firstSector + HeadRegions(p).back().sectors - 1, 271);  // File Entries 267-271
}

TEST(ImagePlanTest, WorkedExampleWithMenusInDiscAndNameOrder) {
  Sizes s;
  // In sectors: 8 + 88 + 8 for the VIDEO_TS files, then 11 + 513 + 524272 + 10000 + 11 for the
  // title set, which is 534911. With the head area and the closing anchor that makes 535200.
  s.vmgIfo = 16384, s.vmgVob = 180224, s.vmgBup = 16384, s.vtsIfo = 22528, s.vtsVob = 1050624;
  s.titles = {1073709056, 20480000};
  s.vtsBup = 22528;
  ImagePlan p = MakeImagePlan(Snap(s), k2001);
  EXPECT_EQ(p.dataSectors, 534911);
  EXPECT_EQ(p.totalSectors, 535200);
  struct Row {
    const char* name;
    int64_t isoExtent;
  };
  // Rows are sorted by name, so BUP comes before IFO and the start sectors jump: VIDEO_TS.BUP
  // starts at 384, behind the menu VOB (296 + 88), although its name sorts first.
  const Row nameOrder[] = {{"VIDEO_TS.BUP", 384}, {"VIDEO_TS.IFO", 288},    {"VIDEO_TS.VOB", 296},
                           {"VTS_01_0.BUP", 535188}, {"VTS_01_0.IFO", 392}, {"VTS_01_0.VOB", 403},
                           {"VTS_01_1.VOB", 916}, {"VTS_01_2.VOB", 525188}};
  auto order = p.NameOrder();
  // Stops the test on a wrong count, because the loop below indexes nameOrder with positions taken
  // from the returned list.
  ASSERT_EQ(order.size(), 8u);
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i]->dvdName, nameOrder[i].name);
    EXPECT_EQ(order[i]->startSector, nameOrder[i].isoExtent) << nameOrder[i].name;
  }
}

TEST(ImagePlanTest, RefusesFoldersTheLayoutCannotHold) {
  struct Case {
    const char* what;
    Sizes sizes;
  };
  Sizes tenVobs;
  tenVobs.titles.assign(10, 2048);
  Sizes hugeVob;
  // 2^30 is the first size refused; the largest accepted one, a sector less, is used for the nine
  // VOBs further down.
  hugeVob.titles = {int64_t{1} << 30};
  Sizes oddIfo;
  // One byte more than six sectors. Start sectors are sums of whole sectors, so such a file has no
  // place in the plan.
  oddIfo.vtsIfo = 12289;
  Sizes noVob;
  noVob.titles.clear();
  for (const Case& c : {Case{"ten title VOBs", tenVobs}, Case{"a VOB of 2^30 bytes", hugeVob},
                        Case{"a size off the sector grid", oddIfo}, Case{"no title VOB", noVob}}) {
    EXPECT_THROW(MakeImagePlan(Snap(c.sizes), k2001), PlanRefusal) << c.what;
  }
  Sizes nine;
  // Both menu VOBs are present, so the count is four navigation files, two menu VOBs and nine
  // title VOBs.
  nine.vmgVob = nine.vtsVob = 2048;
  nine.titles.assign(9, (int64_t{1} << 30) - 2048);
  ImagePlan p = MakeImagePlan(Snap(nine), k2001);  // the most a title set holds: 15 files, 8 GiB of data
  EXPECT_EQ(p.FileCount(), 15);
  // The size passes 2^33 bytes, so a plan that kept byte counts in 32 bits would fail here.
  EXPECT_GT(p.ImageBytes(), int64_t{1} << 33);
}

// --- Field writers -------------------------------------------------------------

TEST(DescriptorFieldsTest, DateLabelAndNumberWriters) {
  EXPECT_EQ(VolumeLabel(k2001), "010303_0905");
  EXPECT_EQ(IsoDateDigits(k2001), "20010303090507");
  uint8_t b[16] = {};
  PutIsoRecordDate(b, k2001);
  // The year is one byte counted from 1900: 2001 gives 101 = 0x65, 2000 gives 0x64 and 2010 gives
  // 0x6E. Years past 1999 must not wrap to two digits.
  EXPECT_EQ(BytesAt(b, 6), (ByteList{0x65, 3, 3, 9, 5, 7}));
  PutIsoRecordDate(b, {2000, 1, 1, 0, 0, 0});
  EXPECT_EQ(b[0], 0x64);
  PutIsoRecordDate(b, {2010, 1, 1, 0, 0, 0});
  EXPECT_EQ(b[0], 0x6E);
  PutUdfTimestamp(b, k2001);
  // The UDF form has a two-byte type and time zone field, then the full year in little-endian
  // order: 2001 = 0x07D1 is stored as D1 07. The other parts are plain binary, not BCD.
  EXPECT_EQ(BytesAt(b, 12), (ByteList{0x00, 0x10, 0xD1, 0x07, 3, 3, 9, 5, 7, 0, 0, 0}));
  PutUdfTimestamp(b, {2001, 12, 31, 23, 59, 58});
  EXPECT_EQ(BytesAt(b + 2, 7), (ByteList{0xD1, 0x07, 0x0C, 0x1F, 0x17, 0x3B, 0x3A}));

  struct Both {
    uint32_t v;
    ByteList bytes;
  };
  // The number is stored twice, little-endian first and then big-endian: 289 = 0x121 gives 21 01
  // 00 00 and 00 00 01 21. Zero and a three-byte value show that the padding goes on the right
  // side of each half.
  for (const Both& c : {Both{289, {0x21, 0x01, 0, 0, 0, 0, 0x01, 0x21}}, Both{0, {0, 0, 0, 0, 0, 0, 0, 0}},
                        Both{1953415, {0x87, 0xCE, 0x1D, 0, 0, 0x1D, 0xCE, 0x87}}}) {
    PutBothEndian32(b, c.v);
    EXPECT_EQ(BytesAt(b, 8), c.bytes) << c.v;
  }
  PutLE32(b, 16909060);
  EXPECT_EQ(BytesAt(b, 4), (ByteList{4, 3, 2, 1}));
}

TEST(DescriptorFieldsTest, TagChecksumAndDescriptorCrc) {
  uint8_t tag[16] = {2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  // The checksum adds the tag bytes modulo 256 and leaves out byte 4, where it is stored itself: 2
  // + 2 + 1 = 5.
  EXPECT_EQ(TagChecksum(tag), 0x05);
  // The anchor body: both sequence extents, then zeros.
  uint8_t body[496] = {};
  // Each extent is a byte length and a start sector: 32768 bytes are 16 sectors, so the main
  // sequence fills 32-47 and the reserve 48-63.
  PutLE32(body, 32768);
  PutLE32(body + 4, 32);
  PutLE32(body + 8, 32768);
  PutLE32(body + 12, 48);
  EXPECT_EQ(DescriptorCrc(body, sizeof body), 0xD701);
  uint8_t zeros[496] = {};
  // The CRC register starts at zero, so a body of zeros leaves it there. A terminating descriptor
  // can therefore carry CRC 0 and still be fully stamped.
  EXPECT_EQ(DescriptorCrc(zeros, sizeof zeros), 0);
}

// --- Regions --------------------------------------------------------------------

TEST(ImageRegionsTest, AnchorsBeforeAndAfterTheCrcPass) {
  Sizes s;
  s.vmgIfo = 16384, s.vmgVob = 180224, s.vmgBup = 16384, s.vtsIfo = 22528, s.vtsVob = 1050624;
  s.titles = {1073709056, 20480000};
  s.vtsBup = 22528;
  ImagePlan p = MakeImagePlan(Snap(s), k2001);
  TagList tags;
  HeadArea h = BuildHeadArea(p, tags);
  // Before the CRC pass the CRC and its length are zero and the checksum covers only identifier,
  // version and location: 2 + 2 + 1 = 5.
  EXPECT_EQ(BytesAt(h, 256, 0, 16), (ByteList{2, 0, 2, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
  StampDescriptorCrcs(tags, h, Crc);
  // The pass stores CRC 0xD701 and length 496 = 0x1F0, and then has to renew the checksum, since
  // those bytes are part of its sum: 5 + 0xD7 + 1 + 0xF0 + 1 = 462, which is 0xCE modulo 256.
  EXPECT_EQ(BytesAt(h, 256, 0, 16), (ByteList{2, 0, 2, 0, 0xCE, 0, 0, 0, 1, 0xD7, 0xF0, 1, 0, 1, 0, 0}));
  // The closing anchor comes with its CRC already in place, without a tag list. Its body equals
  // that of sector 256, so the CRC is the same; only the location (535199 = 0x082A9F) and with it
  // the checksum differ.
  Sector closing = BuildClosingAnchor(p);
  EXPECT_EQ(BytesAt(closing.data(), 16),
            (ByteList{2, 0, 2, 0, 0x9E, 0, 0, 0, 1, 0xD7, 0xF0, 1, 0x9F, 0x2A, 8, 0}));
  EXPECT_EQ(BytesAt(closing.data() + 16, 496), BytesAt(h, 256, 16, 496));
}

TEST(ImageRegionsTest, VolumeDescriptorSequences) {
  ImagePlan p = MakeImagePlan(Snap({}), k2026);
  TagList tags;
  HeadArea h = BuildHeadArea(p, tags);
  // Checksums before the CRC pass, as the sum of identifier, version, serial and sector. Sector 32
  // gives 1 + 2 + 1 + 32 = 36 = 0x24; sector 37, whose serial is 0, gives 8 + 2 + 0 + 37 = 0x2F.
  const int checksums[] = {0x24, 0x28, 0x2A, 0x2C, 0x2E, 0x2F};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(h[(32 + k) * kSectorSize + 4], checksums[k]) << "sector " << 32 + k;
    // The reserve copy lies 16 sectors later, and the location is part of the sum, so each
    // checksum grows by 0x10.
    EXPECT_EQ(h[(48 + k) * kSectorSize + 4], checksums[k] + 0x10) << "sector " << 48 + k;
    EXPECT_EQ(h[(32 + k) * kSectorSize + 6], k == 5 ? 0 : 1);
  }
  // The reserve copy differs only in tag bytes 4 and 12.
  for (int64_t i = 0; i < 6 * kSectorSize; ++i) {
    // Byte 4 is the checksum and byte 12 the low byte of the location. The other location bytes
    // are zero in both copies, as the sectors are below 256.
    if (i % kSectorSize != 4 && i % kSectorSize != 12) {
      ASSERT_EQ(h[32 * kSectorSize + i], h[48 * kSectorSize + i]) << "offset " << i;
    }
  }
  // The label starts one byte into its field, because the first byte of a UDF identifier is the
  // compression code.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[32 * kSectorSize + 25]), 11), "261220_0011");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[33 * kSectorSize + 117]), 11), "261220_0011");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[35 * kSectorSize + 85]), 11), "261220_0011");
  EXPECT_EQ(BytesAt(h, 32, 376, 12), (ByteList{0, 0x10, 0xEA, 0x07, 0x0C, 0x14, 0, 0x0B, 5, 0, 0, 0}));
  // The partition starts at sector 261, as the block numbers show (sector 267 is block 6). Its 563
  // sectors end at 823, right before the closing anchor in 824.
  EXPECT_EQ(LE32At(h, 34, 192), 825u - 262u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[32 * kSectorSize + 73]), 27), "2850419A4_Quorm_Quorm_Quorm");

  StampDescriptorCrcs(tags, h, Crc);
  // This descriptor has a CRC length of 8 instead of 496, so the pass must use the length noted
  // for each descriptor and not a fixed one.
  EXPECT_EQ(BytesAt(h, 52, 4, 8), (ByteList{0xC2, 0, 1, 0, 0x6D, 0x0F, 8, 0}));
  EXPECT_EQ(BytesAt(h, 53, 4, 8), (ByteList{0x30, 0, 0, 0, 0, 0, 0xF0, 1}));
  EXPECT_EQ(BytesAt(h, 65, 4, 8), (ByteList{0x3C, 0, 0, 0, 0, 0, 0xF0, 1}));
  EXPECT_EQ(BytesAt(h, 64, 10, 2), (ByteList{118, 0}));
  // The location lies in the tag, outside the bytes under the CRC, so main and reserve copy share
  // their CRCs.
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(BytesAt(h, 32 + k, 8, 4), BytesAt(h, 48 + k, 8, 4)) << "CRC of sector " << 32 + k;
}

TEST(ImageRegionsTest, BridgeDescriptors) {
  Sizes s;  // files of 4,000,002,048 bytes in all
  s.vmgIfo = s.vmgBup = s.vtsIfo = s.vtsBup = 2048;
  // With four files of one sector each the sum is 1953126 sectors. Adding 288 and 1 gives 1953415
  // = 0x1DCE87, a count whose three low bytes differ and so reveal a swapped byte order.
  s.titles = {488281 * 2048LL, 488281 * 2048LL, 488281 * 2048LL, 488279 * 2048LL};
  ImagePlan p = MakeImagePlan(Snap(s), k2001);
  EXPECT_EQ(p.totalSectors, 1953415);
  HeadArea h = BuildHeadArea(p);
  const uint8_t* pvd = &h[16 * kSectorSize];
  // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
  // and C, D, 0, 0 and 1 are hex digits too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd), 7), std::string("\x01" "CD001\x01"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 40), 32), "010303_0905" + std::string(21, ' '));
  EXPECT_EQ(BytesAt(pvd + 80, 8), (ByteList{0x87, 0xCE, 0x1D, 0, 0, 0x1D, 0xCE, 0x87}));
  // Four dates of 17 bytes in a row: 14 digits, two for hundredths, and a zero byte for the time
  // zone. The explicit length keeps that zero in the expected string.
  for (int at : {813, 830, 847, 864})
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + at), 17), std::string("2001030309050700\0", 17));
  EXPECT_EQ(BytesAt(pvd + 174, 7), (ByteList{0x65, 3, 3, 9, 5, 7, 0}));
  EXPECT_EQ(BytesAt(pvd + 156, 2), (ByteList{34, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 190), 9), "UNTITLED ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 883), 10), "TESSID.1.0");
  EXPECT_EQ(pvd[893], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[19 * kSectorSize]), 7), std::string("\0NSR02\x01", 7));
  int32_t minutes = 0;
  EXPECT_EQ(RemainingTimeCaption(p.totalSectors, &minutes), "Time remaining: 39  Min");
}

TEST(ImageRegionsTest, IsoVideoTsDirectory) {
  Sizes s;
  s.vmgIfo = s.vmgBup = 16384;
  s.vtsIfo = s.vtsBup = 28672;
  ImagePlan p = MakeImagePlan(Snap(s, /*lowerCase=*/true), k2001);
  HeadArea h = BuildHeadArea(p);
  struct Rec {
    int offset;
    const char* id;
    uint32_t extent, length;
  };
  // Records are 54 bytes long and follow the parent entries, which end at byte 80. They are in
  // name order while the extents are in disc order: the VOB at 318 takes 512 sectors, so the
  // backup starts at 830.
  for (const Rec& r : {Rec{80, "VIDEO_TS.BUP;1", 296, 16384}, Rec{134, "VIDEO_TS.IFO;1", 288, 16384},
                       Rec{188, "VTS_01_0.BUP;1", 830, 28672}, Rec{242, "VTS_01_0.IFO;1", 304, 28672},
                       Rec{296, "VTS_01_1.VOB;1", 318, 1048576}}) {
    EXPECT_EQ(h[260 * kSectorSize + r.offset], 54);
    EXPECT_EQ(LE32At(h, 260, r.offset + 2), r.extent) << r.id;
    EXPECT_EQ(LE32At(h, 260, r.offset + 10), r.length) << r.id;
    // Upper case whatever the folder holds.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[260 * kSectorSize + r.offset + 33]), 14), r.id);
  }
  EXPECT_EQ(BytesAt(h, 260, 188 + 2, 8), (ByteList{0x3E, 3, 0, 0, 0, 0, 3, 0x3E}));
  EXPECT_EQ(BytesAt(h, 260, 296 + 10, 8), (ByteList{0, 0, 0x10, 0, 0, 0x10, 0, 0}));
  // Five records from byte 80 end at 80 + 5 * 54 = 350; a zero length byte there ends the list.
  EXPECT_EQ(h[260 * kSectorSize + 350], 0);
  // Path tables in both byte orders: sector 257 gives the root at 259 = 0x103 little-endian,
  // sector 258 gives VIDEO_TS at 260 = 0x104 big-endian with parent 1.
  EXPECT_EQ(BytesAt(h, 257, 0, 10), (ByteList{1, 0, 3, 1, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(BytesAt(h, 258, 10, 8), (ByteList{8, 0, 0, 0, 1, 4, 0, 1}));
  EXPECT_EQ(BytesAt(h, 259, 80, 2), (ByteList{48, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[264 * kSectorSize + 79]), 8), "VIDEO_TS");
  // UDF records the upper-case names too.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[266 * kSectorSize + 40 + 39]), 12), "VIDEO_TS.IFO");
}

TEST(ImageRegionsTest, UdfDirectoryAndFileEntries) {
  Sizes s;
  s.vmgIfo = 16384, s.vmgVob = 2048, s.vtsVob = 2048;
  s.titles = {1073709056};
  ImagePlan p = MakeImagePlan(Snap(s), k2026);  // 7 files
  HeadArea h = BuildHeadArea(p);
  // The directory holds a 40-byte parent entry and 52 bytes for each of the seven files: 40 + 364
  // = 404 = 0x194. The same length returns in the allocation descriptor, followed by block 5,
  // which is sector 266.
  EXPECT_EQ(BytesAt(h, 265, 56, 8), (ByteList{0x94, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(BytesAt(h, 265, 308, 8), (ByteList{0x94, 1, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(h[265 * kSectorSize + 4], 0x0C);
  EXPECT_EQ(h[265 * kSectorSize + 180], 0x0E);
  EXPECT_EQ(h[266 * kSectorSize + 4], 0x09);
  for (int k = 1; k <= 7; ++k) {
    // A file identifier takes 38 fixed bytes, the compression code and 12 name characters, 51 in
    // all, padded to 52. The stride holds because the DVD names have equal length.
    int fid = 40 + 52 * (k - 1);
    EXPECT_EQ(h[266 * kSectorSize + fid + 4], 0x0A) << "identifier " << k;
    // The identifier points to its File Entry by block: file k is in sector 266 + k, which is
    // block 5 + k counted from 261.
    EXPECT_EQ(LE32At(h, 266, fid + 24), uint32_t(5 + k));
    int64_t fe = 266 + k;
    EXPECT_EQ(LE32At(h, fe, 12), uint32_t(5 + k));
    EXPECT_EQ(h[fe * kSectorSize + 4], 13 + k);
    EXPECT_EQ(h[fe * kSectorSize + 180], 15 + k);
    EXPECT_EQ(h[fe * kSectorSize + 160], 0x10 + k) << "unique id of file " << k;
  }
  EXPECT_EQ(BytesAt(h, 266, 40 + 24, 4), (ByteList{6, 0, 0, 0}));
  EXPECT_EQ(BytesAt(h, 266, 40 + 38, 13),
            (ByteList{8, 'V', 'I', 'D', 'E', 'O', '_', 'T', 'S', '.', 'I', 'F', 'O'}));
  // File 1 (16,384 bytes) at block 27, file 2 at block 35.
  EXPECT_EQ(BytesAt(h, 267, 56, 16), (ByteList{0, 0x40, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
  // The length is followed by the start block: sector 288 - 261 = 27 = 0x1B. The next file starts
  // eight blocks later, at 35.
  EXPECT_EQ(BytesAt(h, 267, 308, 12), (ByteList{0, 0x40, 0, 0, 0x1B, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LE32At(h, 268, 312), 35u);
  // The big title VOB is file 6.
  EXPECT_EQ(BytesAt(h, 272, 308, 4), (ByteList{0, 0x80, 0xFF, 0x3F}));
  EXPECT_EQ(BytesAt(h, 272, 64, 8), (ByteList{0xF0, 0xFF, 7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LE32At(h, 273, 312) - LE32At(h, 272, 312), 524272u);
  // Root File Entry and the extended attribute header checksums.
  EXPECT_EQ(BytesAt(h, 263, 48, 2), (ByteList{3, 0}));
  // The root directory is the 40-byte parent entry plus 48 bytes for VIDEO_TS: 38 + 1 + 8 = 47,
  // padded to a multiple of four.
  EXPECT_EQ(BytesAt(h, 263, 56, 1), (ByteList{88}));
  EXPECT_EQ(BytesAt(h, 263, 248, 2), (ByteList{0x61, 5}));
  EXPECT_EQ(BytesAt(h, 263, 300, 2), (ByteList{0x49, 5}));
  // Here the location in the sum is the block, not the sector: the root File Entry in 263 is block
  // 2, so 5 + 1 + 2 + 2 = 0x0A.
  const int fsChecks[][2] = {{261, 0x03}, {262, 0x0B}, {263, 0x0A}, {264, 0x07}};
  for (auto& c : fsChecks) EXPECT_EQ(h[c[0] * kSectorSize + 4], c[1]) << "sector " << c[0];
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&h[261 * kSectorSize + 305]), 11), "261220_0011");
}

TEST(ImageRegionsTest, UniqueIdsOfTenAndMoreFiles) {
  Sizes s;
  s.vmgVob = s.vtsVob = 2048;
  s.titles.assign(9, 2048);
  ImagePlan p = MakeImagePlan(Snap(s), k2026);
  HeadArea h = BuildHeadArea(p);
  // The ids read as decimal digits: file k gets k + 10 written as BCD, so 9 gives 0x19, 10 gives
  // 0x20 and 15 gives 0x25. Plain binary counting would agree up to file 9 only.
  EXPECT_EQ(h[276 * kSectorSize + 160], 0x20);  // file 10: 0x20, not 0x1A
  EXPECT_EQ(LE32At(h, 276, 12), 15u);
  EXPECT_EQ(h[281 * kSectorSize + 160], 0x25);  // file 15, the last entry, sector 281
  // With the full 15 files the entries end at 281; the rest of the head area up to the first data
  // sector, 288, has to stay zero.
  for (int64_t sector = 282; sector < 288; ++sector)
    for (int i = 0; i < kSectorSize; ++i) ASSERT_EQ(h[sector * kSectorSize + i], 0) << "sector " << sector;
}

TEST(ImageRegionsTest, CrcPassStampsEveryWrittenDescriptorAndNothingElse) {
  for (bool menus : {false, true}) {
    Sizes s;
    if (menus) s.vmgVob = s.vtsVob = 4096;
    s.titles = {4096, 8192, 2048};
    ImagePlan p = MakeImagePlan(Snap(s), k2026);
    HeadArea h = StampedHead(p);
    const int n = p.FileCount();
    // Recomputes the CRC over the bytes behind the 16-byte tag and compares it with the stored
    // CRC, length, checksum and serial. The checksum test also proves that it was renewed after
    // the CRC went in.
    auto checkTag = [&](int64_t pos, int length, int serial, const std::string& what) {
      const uint8_t* t = &h[pos];
      EXPECT_EQ(t[8] | t[9] << 8, DescriptorCrc(t + 16, length)) << what;
      EXPECT_EQ(t[10] | t[11] << 8, length) << what;
      EXPECT_EQ(t[4], TagChecksum(t)) << what;
      EXPECT_EQ(t[6], serial) << what;
    };
    for (int k = 0; k < n; ++k) {
      checkTag(266 * kSectorSize + 40 + 52 * k, 36, 0, "identifier " + std::to_string(k + 1));
      // This header lies inside the 300 bytes that the File Entry's own CRC covers (16-315). It
      // has to be stamped first, or the outer CRC would no longer match.
      checkTag((267 + k) * kSectorSize + 176, 8, 0, "attribute header " + std::to_string(k + 1));
      checkTag((267 + k) * kSectorSize, 300, 0, "file entry " + std::to_string(k + 1));
    }
    // Behind the last identifier and the last file entry nothing was stamped.
    for (int i = 40 + 52 * n; i < kSectorSize; ++i) ASSERT_EQ(h[266 * kSectorSize + i], 0);
    for (int i = 0; i < kSectorSize; ++i) ASSERT_EQ(h[(267 + n) * kSectorSize + i], 0);
    checkTag(265 * kSectorSize + 176, 8, 1, "VIDEO_TS attribute header");
    checkTag(264 * kSectorSize + 40, 32, 0, "VIDEO_TS identifier");
    checkTag(261 * kSectorSize, 496, 0, "file set descriptor");
  }
}
