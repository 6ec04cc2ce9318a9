// The regions of VIDEO_TS.IFO, each checked at its fixed offsets against the
// worked values of the file layout, in both variants.
#include <gtest/gtest.h>

#include "formats/video_manager_regions.h"
#include "nav_bytes.h"
#include "platform/vb_error.h"

namespace {

// The attribute bytes follow i * 7 + 1 modulo 256, starting 01, 08, 0F. As 7 is odd, no value
// repeats within 256 bytes, so a copy shifted by a byte fails its comparison. The default menu VOB
// of 1048576 bytes is 512 sectors of 2048.
VideoManagerData Manager(bool menu, int64_t cells = 5, int64_t menuVobBytes = 1048576) {
  VideoManagerData d;
  d.menu = menu;
  d.cells = cells;
  d.vobIds = 1;
  d.menuVobLength = menuVobBytes;
  d.vtsAttributes.resize(768);
  for (size_t i = 0; i < 768; ++i) d.vtsAttributes[i] = static_cast<uint8_t>(i * 7 + 1);
  return d;
}

// Starting from zeros lets the AllZero checks show that a single region writer kept to its own
// bytes. One size serves both variants, so it has to reach past the plain attribute table at
// 0x17800.
NavImage Blank() { return NavImage(kVideoManagerImageSize, 0); }

}  // namespace

TEST(VideoManagerRegions, VmgiMatByVariant) {
  struct Case {
    bool menu;
    // The image's last sector, counted from 0: 16384 / 2048 is 8 sectors, so 7; 98304 / 2048 is
    // 48, so 0x2F.
    const char* vmgiEa;    // 0x01C
    // Eight big-endian sector numbers that must match the offsets the other writers use. With a
    // menu, sector 1 is 0x800, 2 is 0x1000, 4 is 0x2000 and 6 is 0x3000, while 8 is the first
    // sector after the image. In the plain variant 0x2F is 47, and 47 * 2048 is 0x17800.
    const char* pointers;  // 0x0C0-0x0DF
    const char* menuVideo; // 0x100
    const char* menuSubs;  // 0x154
  } cases[] = {
      {true, "00 00 00 07",
       "00 00 00 08 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 06 00 00 00 07",
       "43 00", "00 01"},
      {false, "00 00 00 2F",
       "00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 2F 00 00 00 00 00 00 00 00 00 00 00 00",
       "00 00", "00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    NavImage img = Blank();
    VMGI_MAT(Manager(c.menu), img);
    EXPECT_EQ(Span(img, 0, 12), HexBytes("44 56 44 56 49 44 45 4F 2D 56 4D 47"));
    EXPECT_EQ(Span(img, 0x01C, 4), HexBytes(c.vmgiEa));
    EXPECT_EQ(Span(img, 0x020, 32),
              HexBytes("00 10 00 00 00 00 00 01 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                       "00 00 00 01"));
    EXPECT_EQ(Span(img, 0x040, 10), HexBytes("53 54 52 45 4C 4C 2D 44 56 44"));
    EXPECT_TRUE(AllZero(img, 0x04A, 0x07F));
    // These two offsets depend on FP_PGC: its region starts at 0x400 and its command ends at
    // 0x4FB, so a longer command table would change the first value.
    EXPECT_EQ(Span(img, 0x080, 8), HexBytes("00 00 04 FB 00 00 04 00"));
    EXPECT_EQ(Span(img, 0x0C0, 32), HexBytes(c.pointers));
    EXPECT_EQ(Span(img, 0x100, 2), HexBytes(c.menuVideo));
    EXPECT_EQ(Span(img, 0x154, 2), HexBytes(c.menuSubs));
    EXPECT_TRUE(AllZero(img, 0x156, 0x3FF));
  }
}

TEST(VideoManagerRegions, FirstPlayJumpsToTheMenuOrTheTitle) {
  struct Case {
    bool menu;
    // 00 EC is the command table's offset from 0x400, which puts the table at 0x4EC. Its 00 0F is
    // the offset of its last byte: 8 header bytes and one 8-byte command make 16, ending at 0x4FB.
    // The variants differ only in that command.
    const char* bytes;  // 0x4E4-0x4FB
  } cases[] = {
      {true, "00 EC 00 00 00 00 00 00 00 01 00 00 00 00 00 0F 30 06 00 01 01 83 00 00"},
      {false, "00 EC 00 00 00 00 00 00 00 01 00 00 00 00 00 0F 30 02 00 00 00 01 00 00"},
  };
  for (const Case& c : cases) {
    NavImage img = Blank();
    FP_PGC(Manager(c.menu), img);
    EXPECT_EQ(Span(img, 0x400, 8), HexBytes("00 00 00 00 00 00 00 C0"));
    EXPECT_EQ(Span(img, 0x4E4, 24), HexBytes(c.bytes));
    EXPECT_TRUE(AllZero(img, 0x408, 0x4E3));
    EXPECT_TRUE(AllZero(img, 0x4FC, 0x7FF));
  }
}

TEST(VideoManagerRegions, TitleSearchTableWithTheTitleSetStart) {
  struct Case {
    bool menu;
    int64_t cells;
    // Bytes 0x80A-0x80B carry the cell count, so 12 gives 00 0C and 0 is accepted. The last four
    // are the sector after the video manager: 8 + 512 + 8 = 528 = 0x210 with a menu, 48 + 48 = 96
    // = 0x60 without.
    const char* bytes;  // 0x800-0x813
  } cases[] = {
      {true, 5, "00 01 00 00 00 00 00 13 3C 01 00 05 00 00 01 01 00 00 02 10"},
      {false, 12, "00 01 00 00 00 00 00 13 3C 01 00 0C 00 00 01 01 00 00 00 60"},
      {false, 0, "00 01 00 00 00 00 00 13 3C 01 00 00 00 00 01 01 00 00 00 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    NavImage img = Blank();
    VideoManagerData d = Manager(c.menu, c.cells, 512 * 2048);
    // Both writers run on one image before the comparison, because the entry's last four bytes
    // depend on the length of the whole video manager.
    TT_SRPT(d, img);
    VMG_EA(d, img);
    EXPECT_EQ(Span(img, 0x800, 20), HexBytes(c.bytes));
    EXPECT_TRUE(AllZero(img, 0x814, 0xFFF));
  }
}

TEST(VideoManagerRegions, LastSectorOfTheVideoManager) {
  struct Case {
    bool menu;
    int64_t menuVobBytes;
    // Two copies of the image plus the menu VOB, less one: 8 + 512 + 8 - 1 = 527 = 0x20F. The
    // 65536-sector row shows that the sum carries beyond 16 bits. Without a menu the VOB length is
    // ignored: 48 + 48 - 1 = 0x5F.
    const char* bytes;  // 0x00C
  } cases[] = {
      {true, 1048576, "00 00 02 0F"},
      {true, 4194304, "00 00 08 0F"},
      {true, 2048 * 65536LL, "00 01 00 0F"},
      {false, 1048576, "00 00 00 5F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    NavImage img = Blank();
    VMG_EA(Manager(c.menu, 1, c.menuVobBytes), img);
    EXPECT_EQ(Span(img, 0x00C, 4), HexBytes(c.bytes));
  }
}

TEST(VideoManagerRegions, TitleSetAttributeTableCopiesTheTitleSetAttributes) {
  struct Case {
    bool menu;
    size_t base;
  } cases[] = {{true, 0x2000}, {false, 0x17800}};
  for (const Case& c : cases) {
    VideoManagerData d = Manager(c.menu);
    NavImage img = Blank();
    VMG_VTS_ATRT(d, img);
    // Both end fields count from their own start: 0x313 makes the table 788 bytes, and 0x307 makes
    // the entry at offset 0x0C 776 bytes, which is 8 bytes and the 768 attributes. The byte at
    // 0x314 is thus the first one after the table.
    EXPECT_EQ(Span(img, c.base, 20), HexBytes("00 01 00 00 00 00 03 13 00 00 00 0C 00 00 03 07 00 00 00 00"));
    EXPECT_EQ(Span(img, c.base + 0x14, 768), d.vtsAttributes);
    EXPECT_EQ(img[c.base + 0x314], 0);
  }
  VideoManagerData shortAttrs = Manager(true);
  // Too few attribute bytes must throw, not give a table padded with zeros.
  shortAttrs.vtsAttributes.resize(100);
  NavImage img = Blank();
  EXPECT_THROW(VMG_VTS_ATRT(shortAttrs, img), vb::RuntimeError);
}

TEST(VideoManagerRegions, MenuTemplatesAtTheirRegionsWithinTheirRoom) {
  VideoManagerTemplates t;
  t.vmgmPgc.assign(2048, 0x11);
  t.vmgmVobu.assign(4096, 0x22);
  NavImage img = BuildVideoManagerImage(Manager(true), t);
  ASSERT_EQ(img.size(), 16384u);
  EXPECT_EQ(Span(img, 0x1000, 2048), std::vector<uint8_t>(2048, 0x11));
  EXPECT_TRUE(AllZero(img, 0x1800, 0x1FFF));
  EXPECT_EQ(Span(img, 0x3000, 4096), t.vmgmVobu);  // the file's last 4096 bytes

  struct Case {
    bool menu;
    // Each row is one byte over its room: 0x1000-0x1FFF and 0x3000-0x3FFF hold 4096 bytes each,
    // and the plain variant's 0x1000-0x177FF holds 92160.
    size_t pgc, vobu;
  } tooLong[] = {{true, 4097, 0}, {true, 0, 4097}, {false, 92161, 0}};
  for (const Case& c : tooLong) {
    VideoManagerTemplates big;
    big.vmgmPgc.assign(c.pgc, 0x11);
    big.vmgmVobu.assign(c.vobu, 0x22);
    EXPECT_THROW(BuildVideoManagerImage(Manager(c.menu), big), vb::RuntimeError);
  }
  // Empty templates add nothing: their regions stay zero.
  NavImage empty = BuildVideoManagerImage(Manager(true), {});
  EXPECT_TRUE(AllZero(empty, 0x1000, 0x1FFF));
  EXPECT_TRUE(AllZero(empty, 0x3000, 0x3FFF));
  VideoManagerTemplates biggestPlain;
  // Exactly full is still accepted, and the attribute table follows directly at 0x17800.
  biggestPlain.vmgmPgc.assign(92160, 0x11);
  EXPECT_EQ(BuildVideoManagerImage(Manager(false), biggestPlain).size(), 98304u);
}

TEST(VideoManagerRegions, FileLengthByVariantAndNoStateBetweenRuns) {
  VideoManagerTemplates t;
  t.vmgmPgc.assign(300, 0x11);
  t.vmgmVobu.assign(300, 0x22);
  NavImage menu = BuildVideoManagerImage(Manager(true), t);
  NavImage plain = BuildVideoManagerImage(Manager(false), t);
  EXPECT_EQ(menu.size(), 16384u);
  EXPECT_EQ(plain.size(), 98304u);
  EXPECT_EQ(Span(plain, 0x17800, 4), HexBytes("00 01 00 00"));
  // The plain variant has no room for the VOBU template: its 0x22 bytes must not appear after the
  // 300 PGC bytes.
  EXPECT_TRUE(AllZero(plain, 0x1000 + 300, 0x177FF));
  // Building the menu variant again after the plain one must give identical bytes, so nothing may
  // carry over from the larger image.
  EXPECT_EQ(BuildVideoManagerImage(Manager(true), t), menu);
}

TEST(VideoManagerRegions, CountAbove255IsRefused) {
  // 256 is the first count that no longer fits in one byte.
  VideoManagerData d = Manager(true, 256);
  NavImage img = Blank();
  EXPECT_THROW(TT_SRPT(d, img), vb::RuntimeError);
}
