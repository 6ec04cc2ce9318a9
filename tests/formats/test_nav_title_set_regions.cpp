// The regions of VTS_01_0.IFO, each checked at its fixed offsets against the
// worked values of the file layout, in both variants.
#include <gtest/gtest.h>

#include "formats/title_set_regions.h"
#include "nav_bytes.h"
#include "platform/vb_error.h"

namespace {

// A title of n cells of one VOB id whose cells follow each other.
TitleSetData Title(int64_t n, bool menu, int64_t vobIds = 1) {
  TitleSetData d;
  d.menu = menu;
  d.cells = n;
  d.vobIds = vobIds;
  d.videoAttr = "4E";
  d.pictureSize = "0";
  d.audioCoding = "0";
  d.audioFormat = "C5";
  // Cells are numbered from 1, so the vector has one extra element and slot 0 stays at its
  // defaults.
  d.cell.resize(static_cast<size_t>(n + 1));
  for (int64_t k = 1; k <= n; ++k) {
    TitleCell& c = d.cell[static_cast<size_t>(k)];
    c.hours = "00";
    c.minutes = "00";
    c.seconds = "10";
    // The top two bits of the frames byte give the rate and the rest the frame count in BCD: 0xC0
    // is 30 fps with no frames.
    c.frames = "C0";
    c.firstVobuSector = (k - 1) * 1000;
    // The three VOBUs of a cell start 0, 400 and 800 sectors into it, so the last one starts at k
    // * 1000 - 200 and the cell ends 999 sectors after its start.
    c.lastVobuSector = k * 1000 - 200;
    c.lastSector = k * 1000 - 1;
    c.vobuCount = 3;
    for (int v = 0; v < 3; ++v) {
      int64_t s = (k - 1) * 1000 + v * 400;
      // The list is raw bytes, four for each VOBU in big-endian order, just as the map in the
      // image stores them. Its length has to agree with the vobuCount values.
      for (int b = 3; b >= 0; --b) d.vobuSectorList.push_back(static_cast<uint8_t>(s >> (8 * b)));
    }
  }
  return d;
}

NavImage Blank() { return NavImage(kTitleSetImageSize, 0); }

}  // namespace

TEST(TitleSetRegions, VtsiMatFixedFieldsAndPointersByVariant) {
  struct Case {
    bool menu;
    const char* pointers;  // 0x0C8-0x0E7
    const char* menuAttrs; // 0x100-0x10B
  } cases[] = {
      {true, "00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00 08 00 00 00 09 00 00 00 0A 00 00 00 0B",
       "43 00 00 01 00 C5 00 00 00 00 00 00"},
      {false, "00 00 00 01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 2E 00 00 00 2F",
       "00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu ? "menu" : "no menu");
    NavImage img = Blank();
    VTSI_MAT(Title(1, c.menu), img);
    // The bytes spell DVDVIDEO-VTS in ASCII, the identifier a title set file begins with.
    EXPECT_EQ(Span(img, 0, 12), HexBytes("44 56 44 56 49 44 45 4F 2D 56 54 53"));
    EXPECT_EQ(Span(img, 0x020, 6), HexBytes("00 10 00 00 00 00"));
    // The last byte of this table, 2047, relative to the start of the file.
    EXPECT_EQ(Span(img, 0x080, 4), HexBytes("00 00 07 FF"));
    EXPECT_EQ(Span(img, 0x0C8, 32), HexBytes(c.pointers));
    EXPECT_EQ(Span(img, 0x100, 12), HexBytes(c.menuAttrs));
    EXPECT_EQ(Span(img, 0x154, 2), HexBytes("00 00"));
    EXPECT_EQ(Span(img, 0x202, 2), HexBytes("00 01"));
    EXPECT_TRUE(AllZero(img, 0x206, 0x7FF));
  }
}

TEST(TitleSetRegions, VtsiMatVariantsDifferOnlyInMenuFields) {
  NavImage menu = Blank(), plain = Blank();
  VTSI_MAT(Title(1, true), menu);
  VTSI_MAT(Title(1, false), plain);
  for (size_t i = 0; i < 0x800; ++i) {
    // The ranges are the menu program chain pointer, the last four table pointers and the menu
    // attributes. The pointer at 0x0D4 is left out because it is zero in both variants.
    bool menuField = (i >= 0x0D0 && i < 0x0D4) || (i >= 0x0D8 && i < 0x0E8) || (i >= 0x100 && i < 0x10C);
    if (!menuField) {
      EXPECT_EQ(menu[i], plain[i]) << "offset " << i;
    }
  }
}

TEST(TitleSetRegions, VtsiMatTitleAttributesFromProbeCodes) {
  struct Case {
    const char *video, *size, *coding, *format;
    const char* expected;  // 0x200-0x205
  } cases[] = {
      {"4E", "0", "0", "C5", "4E 00 00 01 00 C5"},   // NTSC AC-3
      {"53", "8", "80", "1", "53 08 00 01 80 01"},   // PAL LPCM
      {"5E", "18", "40", "41", "5E 18 00 01 40 41"}, // PAL MPEG audio
      {"", "", "", "", "00 00 00 01 00 00"},         // empty codes give 0x00
  };
  // The codes are hex text of up to two digits, so "8" becomes 08 and "1" becomes 01. The stream
  // count 00 01 in the middle does not depend on them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TitleSetData d = Title(1, true);
    d.videoAttr = c.video;
    d.pictureSize = c.size;
    d.audioCoding = c.coding;
    d.audioFormat = c.format;
    NavImage img = Blank();
    VTSI_MAT(d, img);
    EXPECT_EQ(Span(img, 0x200, 6), HexBytes(c.expected));
    // The menu attributes are constants: a PAL title changes 0x200 but leaves 0x100 as it was.
    EXPECT_EQ(Span(img, 0x100, 2), HexBytes("43 00"));  // the menu stays 525/60
  }
}

TEST(TitleSetRegions, PartOfTitleTable) {
  struct Case {
    int64_t n;
    size_t offset;
    const char* bytes;
  } cases[] = {
      {3, 0x800, "00 01 00 00 00 00 00 17 00 00 00 0C 00 01 00 01 00 01 00 02 00 01 00 03"},
      {10, 0x804, "00 00 00 33"},
      {10, 0x830, "00 01 00 0A"},
      {0, 0x804, "00 00 00 0B"},
      {61, 0x804, "00 00 00 FF"},
      {61, 0x8FC, "00 01 00 3D"},
  };
  // The end address at 0x804 is 8 + 4 + 4 * n - 1, so 3 cells give 23 = 0x17 and 10 give 51 =
  // 0x33. The entry of cell k is at 0x80C + 4 * (k - 1): cell 10 at 0x830, cell 61 at 0x8FC.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    NavImage img = Blank();
    VTS_PTT_SRPT(Title(c.n, true), img);
    std::vector<uint8_t> want = HexBytes(c.bytes);
    EXPECT_EQ(Span(img, c.offset, want.size()), want);
    EXPECT_TRUE(AllZero(img, 0x80C + 4 * c.n, 0xFFF));
    EXPECT_EQ(img[0x1000], 0);
  }
}

TEST(TitleSetRegions, MoreThan61CellsAreRefusedWithoutStoring) {
  NavImage img = Blank();
  // 61 cells give the end address 255, the last that fits one byte; 62 would give 259.
  EXPECT_THROW(VTS_PTT_SRPT(Title(62, true), img), vb::RuntimeError);
  // The count is checked before the first store, so a refused title leaves the region untouched.
  EXPECT_TRUE(AllZero(img, 0x800, 0xFFF));
  TitleSetData d = Title(62, false);
  // The whole build passes the refusal on to its caller instead of returning a partial image.
  EXPECT_THROW(BuildTitleSetImage(d, {}, 0, 0), vb::RuntimeError);
}

TEST(TitleSetRegions, ProgramChainGeneralInformation) {
  // Cells of 0:59:59.25, 0:02:03.05, 0:00:00.00 and 0:00:00.18 at 30 fps: the
  // frames carry into the seconds, so the title plays 1:02:03.18.
  TitleSetData d = Title(4, true);
  // Frames 25 + 5 + 0 + 18 = 48 make one second and 18 frames. The seconds are then 59 + 3 + 1 =
  // 63 and the minutes 59 + 2 + 1 = 62, so each place carries once. The result keeps the rate
  // bits: 0xC0 with BCD 18 is 0xD8.
  const char* times[][4] = {{"00", "59", "59", "E5"}, {"00", "02", "03", "C5"}, {"00", "00", "00", "C0"},
                            {"00", "00", "00", "D8"}};
  for (int k = 1; k <= 4; ++k) {
    d.cell[k].hours = times[k - 1][0];
    d.cell[k].minutes = times[k - 1][1];
    d.cell[k].seconds = times[k - 1][2];
    d.cell[k].frames = times[k - 1][3];
  }
  NavImage img = Blank();
  // The two calls fill neighbouring ranges: the table header at 0x1000 and the program chain at
  // 0x1010, which the header reaches through its offset 0x10.
  VTS_PGCIT(d, img);
  PGC_GI(d, img);
  EXPECT_EQ(Span(img, 0x1000, 24),
            HexBytes("00 01 00 00 00 01 5F ED 81 00 00 00 00 00 00 10 00 00 04 04 01 02 03 D8"));
  EXPECT_EQ(Span(img, 0x101C, 2), HexBytes("80 00"));
  // Sixteen palette entries, each with luma 0x10 and both chroma values 0x80, which is black.
  for (size_t e = 0; e < 16; ++e) EXPECT_EQ(Span(img, 0x10B4 + 4 * e, 4), HexBytes("00 10 80 80"));
  // Offsets count from the chain's start at 0x1010: 0xEC leads to the commands at 0x10FC, 0x104 to
  // the program map at 0x1114 and 0x108 to the cell playback table at 0x1118. The position table
  // follows four 24-byte cells later: 0x108 + 96 = 0x168.
  EXPECT_EQ(Span(img, 0x10F4, 8), HexBytes("00 EC 01 04 01 08 01 68"));
  EXPECT_EQ(img[0x10FC], 0);
}

TEST(TitleSetRegions, TitlePlaybackTimeSumsTheCellsAtTheirFrameRate) {
  struct Case {
    int64_t n;
    const char* frames;  // every cell: 0:00:00 and this frames byte
    const char* total;   // 0x1014
  } cases[] = {
      {6, "64", "00 00 05 59"},   // 25 fps, 6 x 24 frames = 5 s 19 frames
      {61, "E9", "00 00 58 E9"},  // 30 fps, 61 x 29 frames = 58 s 29 frames
      {1, "C0", "00 00 00 C0"},
  };
  // The rate comes from the cells' own frames byte: 0x64 has the 25 fps bits, and 144 frames leave
  // 19, stored as 0x40 with BCD 19 = 0x59. Dividing by 30 would give 4 seconds and 24 frames.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TitleSetData d = Title(c.n, false);
    for (int64_t k = 1; k <= c.n; ++k) {
      d.cell[k].seconds = "00";
      d.cell[k].frames = c.frames;
    }
    NavImage img = Blank();
    PGC_GI(d, img);
    EXPECT_EQ(Span(img, 0x1014, 4), HexBytes(c.total));
  }
}

TEST(TitleSetRegions, ProgramChainTableOffsets) {
  struct Case {
    int64_t n;
    const char* counts;   // 0x1012-0x1013
    const char* offsets;  // 0x10F8-0x10FB
  } cases[] = {{5, "05 05", "01 0A 01 82"}, {12, "0C 0C", "01 10 02 30"}, {0, "00 00", "01 04 01 04"}};
  // The program map has one byte for each cell and is padded to an even length, so 5 cells put the
  // playback table at 0x104 + 6 = 0x10A and the position table at 0x10A + 5 * 24 = 0x182. With no
  // cells both offsets are 0x104.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    NavImage img = Blank();
    PGC_GI(Title(c.n, false), img);
    EXPECT_EQ(Span(img, 0x1012, 2), HexBytes(c.counts));
    EXPECT_EQ(Span(img, 0x10F8, 4), HexBytes(c.offsets));
    if (c.n == 0) {
      // With no cells there is no rate to take over either, so even the frames byte stays 00
      // instead of C0.
      EXPECT_EQ(Span(img, 0x1014, 4), HexBytes("00 00 00 00"));
    }
  }
}

TEST(TitleSetRegions, CommandTableAndProgramMapByPlayMode) {
  struct Case {
    int64_t n;
    bool loop;
    const char* bytes;  // from 0x10FC
  } cases[] = {
      {3, true, "00 01 00 01 00 00 00 17 00 00 00 00 00 00 00 00 30 08 00 00 01 00 00 00 01 02 03 00"},
      {4, false, "00 01 00 01 00 00 00 17 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 02 03 04"},
      {12, false, "00 01 00 01 00 00 00 17 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                  "01 02 03 04 05 06 07 08 09 0A 0B 0C"},
      {1, true, "00 01 00 01 00 00 00 17 00 00 00 00 00 00 00 00 30 08 00 00 01 00 00 00 01 00"},
      {0, false, "00 01 00 01 00 00 00 17 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},  // no map byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TitleSetData d = Title(c.n, true);
    d.loop = c.loop;
    NavImage img = Blank();
    // A marker right behind the program map and its padding: for 3 cells 0x1114 + 4 = 0x1118.
    // Writing one pad byte too many would wipe it out.
    img[0x1114 + c.n + c.n % 2] = 0xAA;  // the first byte of C_PBIT is not this region's
    PGC_CMDT(d, img);
    PGC_PGMAP(d, img);
    std::vector<uint8_t> want = HexBytes(c.bytes);
    // The command table is an 8-byte header and two 8-byte commands, so its last byte is 23 =
    // 0x17. Looping changes only the second command, which is zero otherwise, so the map starts at
    // 0x1114 in either mode.
    EXPECT_EQ(Span(img, 0x10FC, want.size()), want);
    EXPECT_EQ(img[0x10FC + want.size()], 0xAA);
  }
}

TEST(TitleSetRegions, CellPlaybackTable) {
  TitleSetData d = Title(3, true);
  // The values are the four time texts, then first VOBU sector, last VOBU sector, last sector and
  // VOBU count. Sectors with two different nonzero bytes make a mix-up of fields or byte order
  // visible.
  d.cell[2] = {"00", "01", "05", "D2", 0x0C35, 0x11F0, 0x1233, 4};
  NavImage img = Blank();
  C_PBIT(d, img);
  // With 3 cells the table starts at 0x1118 and a cell takes 24 bytes, so cell 2 is at 0x1130. The
  // order is category, time, first sector, four zero bytes, start of the last VOBU and last
  // sector.
  EXPECT_EQ(Span(img, 0x1130, 24),
            HexBytes("08 00 00 00 00 01 05 D2 00 00 0C 35 00 00 00 00 00 00 11 F0 00 00 12 33"));
  EXPECT_EQ(img[0x1118], 0x02);  // only cell 1 starts with a discontinuity
  EXPECT_EQ(img[0x1148], 0x08);
  EXPECT_EQ(Span(img, 0x1118 + 12, 4), HexBytes("00 00 00 00"));

  NavImage one = Blank();
  C_PBIT(Title(1, true), one);
  // A single cell shifts the table to 0x1116: one map byte and one of padding. Its last sector is
  // 999 = 0x3E7.
  EXPECT_EQ(one[0x1116], 0x02);
  EXPECT_EQ(Span(one, 0x1116 + 20, 4), HexBytes("00 00 03 E7"));
  EXPECT_TRUE(AllZero(one, 0x112E, 0x17FF));
}

TEST(TitleSetRegions, CellPositionTable) {
  struct Case {
    int64_t n, v;
    size_t offset;
    const char* bytes;
  } cases[] = {
      {2, 1, 0x1146, "00 01 00 01 00 01 00 02"},
      {12, 1, 0x1114 + 12 + 24 * 12 + 44, "00 01 00 0C"},
      {3, 2, 0x1114 + 4 + 72, "00 01 00 01 00 01 00 02 00 01 00 03 00 02 00 01 00 02 00 02 00 02 00 03"},
      {0, 1, 0x1114, ""},
  };
  // The table starts behind the playback table, at 0x1114 + n rounded up to even + 24 * n; for 2
  // cells that is 0x1146. An entry is VOB id and cell number, and with two VOB ids the cells are
  // listed again for the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    NavImage img(kTitleSetImageSize, 0xEE);  // shows which bytes the region writes
    C_POSIT(Title(c.n, true, c.v), img);
    std::vector<uint8_t> want = HexBytes(c.bytes);
    EXPECT_EQ(Span(img, c.offset, want.size()), want);
    size_t tail = 0x1114 + c.n + c.n % 2 + 24 * c.n + 4 * c.v * c.n;
    // Behind its entries the region clears exactly 128 bytes, also when there are no entries; the
    // marker after them must survive.
    EXPECT_TRUE(AllZero(img, tail, tail + 127));
    EXPECT_EQ(img[tail + 128], 0xEE);
  }
}

TEST(TitleSetRegions, TemplatesAtTheirRegions) {
  TitleSetTemplates t;
  t.vtsmPgc.assign(2048, 0x11);
  t.timeMap.assign(100, 0x22);
  t.vtsmVobu.assign(4096, 0x33);

  NavImage menu = Blank();
  TitleSetTemplateCopies(Title(1, true), t, menu);
  EXPECT_EQ(Span(menu, 0x1800, 2048), std::vector<uint8_t>(2048, 0x11));
  EXPECT_EQ(Span(menu, 0x3000, 100), std::vector<uint8_t>(100, 0x22));
  // The 100 bytes end at 0x3063, and the remaining room of the time map stays zero.
  EXPECT_TRUE(AllZero(menu, 0x3064, 0x3FFF));
  EXPECT_EQ(Span(menu, 0x4000, 4096), std::vector<uint8_t>(4096, 0x33));

  NavImage plain = Blank();
  TitleSetTemplateCopies(Title(1, false), t, plain);
  // Without a menu the two menu templates are ignored even though they hold data; only the time
  // map is copied, to the same place.
  EXPECT_TRUE(AllZero(plain, 0x1800, 0x2FFF));
  EXPECT_EQ(Span(plain, 0x3000, 100), std::vector<uint8_t>(100, 0x22));
  EXPECT_TRUE(AllZero(plain, 0x3064, 0x16FFF));
}

TEST(TitleSetRegions, TemplateLongerThanItsRoomIsRefused) {
  struct Case {
    bool menu;
    // Each size is one byte more than its room: 0x3000 - 0x1800 = 6144, 0x4000 - 0x3000 = 4096 and
    // 0x5000 - 0x4000 = 4096. Without a menu the time map may run up to 0x17000, which gives
    // 0x14000 bytes.
    size_t pgc, tmap, vobu;
  } cases[] = {
      {true, 6145, 0, 0},      // VTSM_PGC.IFO into the time map
      {true, 0, 4097, 0},      // time map into VTSM_C_ADT
      {true, 0, 0, 4097},      // VTSM_VOBU.IFO into VTS_C_ADT
      {false, 0, 0x14001, 0},  // time map into VTS_C_ADT at 0x17000
  };
  for (const Case& c : cases) {
    TitleSetTemplates t;
    t.vtsmPgc.assign(c.pgc, 0x11);
    t.timeMap.assign(c.tmap, 0x22);
    t.vtsmVobu.assign(c.vobu, 0x33);
    NavImage img = Blank();
    EXPECT_THROW(TitleSetTemplateCopies(Title(1, c.menu), t, img), vb::RuntimeError);
  }
  // The largest that fit, and empty ones, are taken.
  TitleSetTemplates fit;
  fit.vtsmPgc.assign(6144, 0x11);
  fit.timeMap.assign(4096, 0x22);
  NavImage img = Blank();
  EXPECT_NO_THROW(TitleSetTemplateCopies(Title(1, true), fit, img));
  // The time map of 4096 bytes ends at 0x3FFF, so filling its room completely must not reach the
  // next region.
  EXPECT_TRUE(AllZero(img, 0x4000, 0x4FFF));
}

TEST(TitleSetRegions, CellAddressTableAndVobuMap) {
  struct Case {
    bool menu;
    size_t cadt, admap;
  } cases[] = {{true, 0x5000, 0x5800}, {false, 0x17000, 0x17800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    TitleSetData d = Title(1, c.menu);
    d.cell[1].firstVobuSector = 0;
    d.cell[1].lastSector = 599;
    NavImage img = Blank();
    VTS_C_ADT(d, img);
    VTS_VOBU_ADMAP(d, img);
    // The header is the VOB id count and the end address 8 + 12 - 1 = 19 = 0x13. The 12-byte entry
    // holds VOB id, cell number, a zero byte, the first sector and the last sector 599 = 0x257.
    EXPECT_EQ(Span(img, c.cadt, 20), HexBytes("00 01 00 00 00 00 00 13 00 01 01 00 00 00 00 00 00 00 02 57"));
    EXPECT_TRUE(AllZero(img, c.cadt + 0x14, c.cadt + 0x7FF));
    // The end address counts its own four bytes: 4 + 3 * 4 - 1 = 15. The VOBU starts 0, 400 =
    // 0x190 and 800 = 0x320 follow.
    EXPECT_EQ(Span(img, c.admap, 16), HexBytes("00 00 00 0F 00 00 00 00 00 00 01 90 00 00 03 20"));
  }

  TitleSetData twelve = Title(12, true);
  twelve.cell[10].firstVobuSector = 9000;
  NavImage img = Blank();
  VTS_C_ADT(twelve, img);
  // Twelve entries end at 8 + 144 - 1 = 151 = 0x97. Cell 10 then stores its number in binary as
  // 0A, not as BCD 10.
  EXPECT_EQ(Span(img, 0x5004, 4), HexBytes("00 00 00 97"));
  EXPECT_EQ(Span(img, 0x5008 + 12 * 9, 8), HexBytes("00 01 0A 00 00 00 23 28"));

  TitleSetData vob2 = Title(2, true, 2);
  NavImage img2 = Blank();
  VTS_C_ADT(vob2, img2);
  EXPECT_EQ(Span(img2, 0x5000, 2), HexBytes("00 02"));
  EXPECT_EQ(Span(img2, 0x5008, 2), HexBytes("00 02"));
  EXPECT_EQ(Span(img2, 0x5014, 2), HexBytes("00 02"));
}

TEST(TitleSetRegions, VobuMapCountsEveryVobuOfEveryCell) {
  TitleSetData d = Title(3, true);
  d.cell[1].vobuCount = 10;
  d.cell[2].vobuCount = 12;
  d.cell[3].vobuCount = 9;
  // 10 + 12 + 9 = 31 VOBUs of four bytes are 124, and the end address is 4 + 124 - 1 = 127 = 0x7F.
  // Counting one cell only would come out lower.
  d.vobuSectorList.resize(124);
  // Rising nonzero values, so that a lost, doubled or reordered byte shows in the comparison.
  for (size_t i = 0; i < 124; ++i) d.vobuSectorList[i] = static_cast<uint8_t>(i + 1);
  NavImage img = Blank();
  VTS_VOBU_ADMAP(d, img);
  EXPECT_EQ(Span(img, 0x5800, 4), HexBytes("00 00 00 7F"));
  EXPECT_EQ(Span(img, 0x5804, 124), d.vobuSectorList);
  EXPECT_EQ(img[0x5804 + 124], 0);
}

TEST(TitleSetRegions, IfoLengthAndTheFieldsThatFollow) {
  struct Case {
    bool menu;
    size_t listBytes;
    int64_t length;
    const char* vtsiEa;     // 0x01C
    const char* menuVobs;   // 0x0C0
  } cases[] = {
      {true, 400, 24576, "00 00 00 0B", "00 00 00 0C"},
      {false, 400, 98304, "00 00 00 2F", "00 00 00 00"},
      {true, 2044, 24576, "00 00 00 0B", "00 00 00 0C"},
      {true, 2048, 26624, "00 00 00 0C", "00 00 00 0D"},
      {true, 0, 24576, "00 00 00 0B", "00 00 00 0C"},
  };
  // The length is the start of the VOBU map plus 4 plus the list, rounded up to whole sectors.
  // With a menu, 2044 bytes fill the sector exactly and keep 12 sectors; 2048 spill into a
  // thirteenth.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listBytes);
    TitleSetData d = Title(0, c.menu);
    d.vobuSectorList.assign(c.listBytes, 0x01);
    ASSERT_EQ(TitleSetIfoLength(d), c.length);
    NavImage img = Blank();
    VTSI_EA(d, c.length, img);
    // 0x01C is the last sector of the file, its sector count less one. The menu VOBs begin right
    // behind it, at the count itself, or 0 when there is no menu.
    EXPECT_EQ(Span(img, 0x01C, 4), HexBytes(c.vtsiEa));
    EXPECT_EQ(Span(img, 0x0C0, 4), HexBytes(c.menuVobs));
  }
}

TEST(TitleSetRegions, TitleVobsStartAndLastSectorOfTheTitleSet) {
  const int64_t gib = 1073741824, menuVob = 1048576;
  NavImage menu = Blank();
  // The IFO has 13 sectors and the menu VOB 512, so the title VOBs start at 525 = 0x20D. The last
  // argument is the size of all VOBs, menu included: 1573376 sectors, plus IFO and backup (2 *
  // 13), less one, gives 0x180219.
  VTS_EA(Title(1, true), 26624, menuVob, 3 * gib + menuVob, menu);
  EXPECT_EQ(Span(menu, 0x0C4, 4), HexBytes("00 00 02 0D"));
  EXPECT_EQ(Span(menu, 0x00C, 4), HexBytes("00 18 02 19"));

  NavImage plain = Blank();
  // A menu size is passed, but without a menu it does not count: the titles start directly behind
  // the 48 sectors of the IFO.
  VTS_EA(Title(1, false), 48 * 2048, menuVob, 2048 * 1000, plain);
  EXPECT_EQ(Span(plain, 0x0C4, 4), HexBytes("00 00 00 30"));
  EXPECT_EQ(Span(plain, 0x00C, 4), HexBytes("00 00 04 47"));  // 1000 + 95

  // A set that ends half way into a sector: the whole sum is rounded, halves
  // to the even neighbour (1000.5 + 95 gives 1096, 1001.5 + 95 gives 1096).
  struct Case {
    int64_t vobBytes;
    const char* vtsEa;
  } halves[] = {{2048 * 1000 + 1024, "00 00 04 48"}, {2048 * 1001 + 1024, "00 00 04 48"}};
  for (const Case& c : halves) {
    SCOPED_TRACE(c.vobBytes);
    NavImage img = Blank();
    // The order of adding and rounding matters: rounding 1000.5 on its own would give 1000 and a
    // total of 1095, one sector short of the expected 0x448 = 1096.
    VTS_EA(Title(1, false), 48 * 2048, 0, c.vobBytes, img);
    EXPECT_EQ(Span(img, 0x00C, 4), HexBytes(c.vtsEa));
  }
}

TEST(TitleSetRegions, WholeImageIsExactlyTheFileLength) {
  TitleSetTemplates t;
  t.timeMap.assign(100, 0x22);
  t.vtsmPgc.assign(100, 0x11);
  t.vtsmVobu.assign(100, 0x33);
  for (bool menu : {true, false}) {
    TitleSetData d = Title(6, menu);
    NavImage img = BuildTitleSetImage(d, t, menu ? 1048576 : 0, 6000 * 2048);
    // The buffer starts out at a fixed size, so this shows that the build cuts it to the computed
    // length in both variants.
    EXPECT_EQ(static_cast<int64_t>(img.size()), TitleSetIfoLength(d));
    EXPECT_EQ(Span(img, 0, 12), HexBytes("44 56 44 56 49 44 45 4F 2D 56 54 53"));
  }
}

TEST(TitleSetRegions, LastSectorPastTheImageIsZeroFilledAndAMapPastItIsRefused) {
  // A map that ends inside the image but whose last sector reaches past index
  // 1,000,000: the file is still complete.
  TitleSetData d = Title(1, true);
  d.vobuSectorList.assign(1000001 - 0x5804, 0x01);
  // Cuts the list to whole entries: 977469 bytes become 977468, and the map then ends at byte
  // 999999.
  d.vobuSectorList.resize(d.vobuSectorList.size() / 4 * 4);
  d.cell[1].vobuCount = static_cast<int64_t>(d.vobuSectorList.size() / 4);
  NavImage img = BuildTitleSetImage(d, {}, 2048, 2048);
  ASSERT_EQ(static_cast<int64_t>(img.size()), TitleSetIfoLength(d));
  // Rounding up to whole sectors gives 489 * 2048 = 1001472 bytes, more than the working image, so
  // the build has to enlarge it and fill the rest with zeros.
  EXPECT_GT(img.size(), static_cast<size_t>(kTitleSetImageSize));
  EXPECT_EQ(img.back(), 0);

  // Two more entries push the map itself past the working image. Unlike the tail of the last
  // sector these are real data, so the build refuses instead of cutting them off.
  d.vobuSectorList.resize(d.vobuSectorList.size() + 8, 0x01);
  EXPECT_THROW(BuildTitleSetImage(d, {}, 2048, 2048), vb::RuntimeError);
}

TEST(NavImageStores, ValuesMustFitTheirField) {
  NavImage img(16, 0);
  NavCursor c(img, 0);
  EXPECT_EQ(HexTextByte("FF"), 0xFF);
  EXPECT_EQ(HexTextByte("8"), 0x08);
  EXPECT_EQ(HexTextByte(""), 0x00);
  // Three digits are refused even though they are valid hex, because the value 256 does not fit a
  // byte; nothing is cut to the low bits.
  EXPECT_THROW(HexTextByte("100"), vb::RuntimeError);
  EXPECT_THROW(HexTextByte("G1"), vb::RuntimeError);
  EXPECT_THROW(c.Byte(256), vb::RuntimeError);
  EXPECT_THROW(c.U16(0x10000), vb::RuntimeError);
  // Two decimal digits are the most one BCD byte holds, so 99 is the largest value.
  EXPECT_THROW(BcdByte(100), vb::RuntimeError);
  // Index 15 is the last byte of the 16-byte image. The first store succeeds and moves the cursor
  // on to 16, so the same call then has to throw.
  c.SetPos(15);
  EXPECT_NO_THROW(c.Byte(1));
  EXPECT_THROW(c.Byte(1), vb::RuntimeError);
}
