// The templates inside a disc: a VIDEO_TS folder assembled here the way the
// navigation-file writers place them (fixed sectors of VTS_01_0.IFO and
// VIDEO_TS.IFO, sector fields from the templates' lengths), with the logo VOB
// also serving as the one-cell title. libdvdread must read every table without
// a warning and libdvdnav must play from first play through the menus into the
// title.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dvdcheck.h"
#include "outside_tools.h"
#include "template_files.h"

namespace fs = std::filesystem;
using namespace menutest;

namespace {

constexpr uint32_t kSector = 2048;

void putText(Bytes& b, size_t at, const std::string& s) { std::copy(s.begin(), s.end(), b.begin() + at); }
void place(Bytes& b, size_t at, const Bytes& part) {
  size_t n = std::min(part.size(), b.size() - at);
  std::copy(part.begin(), part.begin() + n, b.begin() + at);
}

struct Disc {
  explicit Disc(bool withMenu, Bytes fpCommand = {}) : menu(withMenu), firstPlayCommand(std::move(fpCommand)) {}
  bool menu;
  Bytes firstPlayCommand;  // empty: the writers' command of the variant
};

// VTS_01_0.IFO: VTSI_MAT, PTT_SRPT, a one-cell title PGC over the title VOB, the
// menu and time-map templates, VTS_C_ADT and VTS_VOBU_ADMAP.
Bytes titleSetIfo(bool menu, const VobWalk& title, uint64_t titleBytes, uint64_t menuVobBytes) {
  const std::string dir = MenuVobDir();
  const uint32_t cAdt = menu ? 0x5000 : 0x17000, admap = menu ? 0x5800 : 0x17800;
  const uint32_t s = uint32_t(4 * title.vobus.size());
  const uint32_t L = admap + (s / kSector + 1) * kSector;
  Bytes b(L, 0);
  putText(b, 0, "DVDVIDEO-VTS");
  uint64_t vobBytes = titleBytes + (menu ? menuVobBytes : 0);
  Put32(b, 0x00C, uint32_t(vobBytes / kSector + 2 * (L / kSector) - 1));
  Put32(b, 0x01C, L / kSector - 1);
  Put16(b, 0x020, 0x0010);
  Put32(b, 0x080, 0x7FF);
  if (menu) Put32(b, 0x0C0, L / kSector);
  Put32(b, 0x0C4, uint32_t(((menu ? menuVobBytes : 0) + L) / kSector));
  Put32(b, 0x0C8, 1);
  Put32(b, 0x0CC, 2);
  Put32(b, 0x0D0, menu ? 3 : 0);
  Put32(b, 0x0D8, menu ? 8 : 0);
  Put32(b, 0x0DC, menu ? 9 : 0);
  Put32(b, 0x0E0, cAdt / kSector);
  Put32(b, 0x0E4, admap / kSector);
  if (menu) {
    Put16(b, 0x100, 0x4300);  // MPEG-2 525/60 4:3
    Put16(b, 0x102, 1);
    Put16(b, 0x104, 0x00C5);  // AC-3
  }
  Put16(b, 0x200, 0x4300);
  Put16(b, 0x202, 1);
  Put16(b, 0x204, 0x00C5);

  // VTS_PTT_SRPT: title 1, chapter 1 = PGC 1 program 1.
  Put16(b, 0x800, 1);
  Put32(b, 0x804, 15);
  Put32(b, 0x808, 12);
  Put16(b, 0x80C, 1);
  Put16(b, 0x80E, 1);

  // VTS_PGCIT with the title PGC: one program, one cell, no commands.
  const size_t pgcit = 0x1000, pgc = pgcit + 16;
  const size_t pgcLen = 0xEC + 2 + 24 + 4;
  Put16(b, pgcit, 1);
  Put32(b, pgcit + 4, uint32_t(16 + pgcLen - 1));
  b[pgcit + 8] = 0x81;  // entry PGC of title 1
  Put32(b, pgcit + 12, 16);
  int64_t frames = (int64_t(title.vobus.back().endPtm) - title.vobus.front().startPtm) / 3003;
  b[pgc + 2] = 1;
  b[pgc + 3] = 1;
  Put32(b, pgc + 4, NtscTime(frames));
  Put16(b, pgc + 0x0C, 0x8000);
  Put16(b, pgc + 0xE6, 0xEC);
  Put16(b, pgc + 0xE8, 0xEE);
  Put16(b, pgc + 0xEA, 0xEE + 24);
  b[pgc + 0xEC] = 1;
  size_t cell = pgc + 0xEE;
  b[cell] = 0x02;
  Put32(b, cell + 4, NtscTime(frames));
  Put32(b, cell + 8, 0);
  Put32(b, cell + 16, title.vobus.back().sector);
  Put32(b, cell + 20, title.sectors - 1);
  Put16(b, cell + 24, 1);
  b[cell + 27] = 1;

  if (menu) place(b, 0x1800, ReadFile(dir + "/Sample1/VTSM_PGC.IFO"));
  place(b, 0x3000, ReadFile(dir + "/VTS_TMAPT.ifo"));
  if (menu) place(b, 0x4000, ReadFile(dir + "/Sample1/VTSM_VOBU.IFO"));

  Put16(b, cAdt, 1);
  Put32(b, cAdt + 4, 12 + 7);
  Put16(b, cAdt + 8, 1);
  b[cAdt + 10] = 1;
  Put32(b, cAdt + 12, 0);
  Put32(b, cAdt + 16, title.sectors - 1);
  Put32(b, admap, s + 3);
  for (size_t i = 0; i < title.vobus.size(); ++i) Put32(b, admap + 4 + 4 * i, title.vobus[i].sector);
  return b;
}

// VIDEO_TS.IFO: VMGI_MAT, first-play PGC, TT_SRPT, the menu templates and
// VMG_VTS_ATRT.
Bytes videoManagerIfo(const Disc& d, const Bytes& vtsIfo, uint64_t menuVobBytes) {
  const std::string dir = MenuVobDir();
  const bool menu = d.menu;
  const uint32_t L = menu ? 16384 : 98304;
  const uint32_t atrt = menu ? 0x2000 : 0x17800;
  Bytes b(L + 4096, 0);  // room for a template running past the end; cut below
  putText(b, 0, "DVDVIDEO-VMG");
  uint32_t vmgSectors = 2 * L / kSector + (menu ? uint32_t(menuVobBytes / kSector) : 0);
  Put32(b, 0x00C, vmgSectors - 1);
  Put32(b, 0x01C, L / kSector - 1);
  Put16(b, 0x020, 0x0010);
  Put16(b, 0x026, 1);
  Put16(b, 0x028, 1);
  b[0x02A] = 1;
  Put16(b, 0x03E, 1);
  putText(b, 0x040, "STRELL-DVD");
  Put32(b, 0x080, 0x4FB);
  Put32(b, 0x084, 0x400);
  Put32(b, 0x0C0, menu ? 8 : 0);
  Put32(b, 0x0C4, 1);
  Put32(b, 0x0C8, 2);
  Put32(b, 0x0D0, atrt / kSector);
  Put32(b, 0x0D8, menu ? 6 : 0);
  Put32(b, 0x0DC, menu ? 7 : 0);
  if (menu) {
    Put16(b, 0x100, 0x4300);
    Put16(b, 0x154, 1);
  }
  // First play: no cells, one pre-command.
  Put32(b, 0x404, 0x000000C0);
  Put16(b, 0x4E4, 0xEC);
  Put16(b, 0x4EC, 1);
  Put16(b, 0x4F2, 0x0F);
  Bytes fp = d.firstPlayCommand;
  if (fp.empty())
    fp = menu ? Bytes{0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00} : Bytes{0x30, 0x02, 0, 0, 0, 0x01, 0, 0};
  place(b, 0x4F4, fp);
  // TT_SRPT: one title, one chapter, title set 1.
  Put16(b, 0x800, 1);
  Put32(b, 0x804, 0x13);
  b[0x808] = 0x3C;
  b[0x809] = 1;
  Put16(b, 0x80A, 1);
  b[0x80E] = 1;
  b[0x80F] = 1;
  Put32(b, 0x810, vmgSectors);

  place(b, 0x1000, ReadFile(dir + (menu ? "/VMGM_PGC.ifo" : "/VMGM_PGC3.ifo")));
  Put16(b, atrt, 1);
  Put32(b, atrt + 4, 0x313);
  Put32(b, atrt + 8, 0x0C);
  Put32(b, atrt + 12, 0x307);
  place(b, atrt + 0x14, Slice(vtsIfo, 0x100, 0x300));
  if (menu) place(b, 0x3000, ReadFile(dir + "/VMGM_VOBU.ifo"));
  b.resize(L);
  return b;
}

// Writes <root>/VIDEO_TS with both IFOs, their backups and the VOBs.
void assemble(const std::string& root, const Disc& d) {
  const std::string dir = MenuVobDir(), out = root + "/VIDEO_TS";
  fs::remove_all(root);
  fs::create_directories(out);
  const std::string logo = dir + "/Sample1/VTS_01_0.VOB";
  VobWalk title = WalkVob(logo);
  uint64_t logoBytes = fs::file_size(logo), vmgmBytes = fs::file_size(dir + "/VIDEO_TS.VOB");
  Bytes vts = titleSetIfo(d.menu, title, logoBytes, logoBytes);
  Bytes vmg = videoManagerIfo(d, vts, vmgmBytes);
  WriteFile(out + "/VTS_01_0.IFO", vts);
  WriteFile(out + "/VTS_01_0.BUP", vts);
  WriteFile(out + "/VIDEO_TS.IFO", vmg);
  WriteFile(out + "/VIDEO_TS.BUP", vmg);
  fs::copy_file(logo, out + "/VTS_01_1.VOB");
  if (d.menu) {
    fs::copy_file(logo, out + "/VTS_01_0.VOB");
    fs::copy_file(dir + "/VIDEO_TS.VOB", out + "/VIDEO_TS.VOB");
  }
}

class MenuDisc : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = (fs::temp_directory_path() / ("strell-menu-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

TEST_F(MenuDisc, LibdvdreadReadsTheMenuTablesWithoutWarning) {
  assemble(root_, Disc(true));
  dvdcheck::DiscInfo d = dvdcheck::Inspect(root_);
  ASSERT_TRUE(d.ok()) << d.Problems() << d.text;
  ASSERT_EQ(d.vmgMenuPgcs.size(), 1u);
  EXPECT_EQ(d.vmgMenuPgcs[0].entryId, 0x82);
  ASSERT_EQ(d.vmgMenuPgcs[0].cells.size(), 1u);
  ASSERT_EQ(d.titleSets.size(), 1u);
  const dvdcheck::TitleSetInfo& ts = d.titleSets[0];
  EXPECT_TRUE(ts.hasMenuVobs);
  ASSERT_EQ(ts.menuPgcs.size(), 1u);
  EXPECT_EQ(ts.menuPgcs[0].entryId, 0x83);
  EXPECT_EQ(ts.menuPgcs[0].postCommands, 1);
  ASSERT_EQ(ts.menuPgcs[0].cells.size(), 1u);
  EXPECT_NEAR(ts.menuPgcs[0].cells[0].seconds, 3.0, 0.1);
  EXPECT_EQ(ts.menuVobuAdmapCount, WalkVob(MenuVobDir() + "/Sample1/VTS_01_0.VOB").vobus.size());
}

TEST_F(MenuDisc, LibdvdreadReadsTheNoMenuTablesWithoutWarning) {
  assemble(root_, Disc(false));
  dvdcheck::DiscInfo d = dvdcheck::Inspect(root_);
  ASSERT_TRUE(d.ok()) << d.Problems() << d.text;
  ASSERT_EQ(d.vmgMenuPgcs.size(), 1u);
  EXPECT_EQ(d.vmgMenuPgcs[0].entryId, 0x82);
  EXPECT_EQ(d.vmgMenuPgcs[0].cellCount, 0);
  EXPECT_EQ(d.vmgMenuPgcs[0].preCommands, 1);
  ASSERT_EQ(d.titleSets.size(), 1u);
  EXPECT_TRUE(d.titleSets[0].menuPgcs.empty());
}

TEST_F(MenuDisc, LsdvdListsTheTitleInBothVariants) {
  for (bool menu : {true, false}) {
    SCOPED_TRACE(menu ? "menu" : "no menu");
    assemble(root_, Disc(menu));
    outside::LsdvdResult l = outside::Lsdvd(root_);
    ASSERT_EQ(l.exitCode, 0) << l.raw;
    ASSERT_EQ(l.titles.size(), 1u) << l.raw;
    EXPECT_EQ(l.titles[0].chapters, 1);
    EXPECT_EQ(l.titles[0].format, "NTSC");
  }
}

// Playback: which domains the walk passes through before and into title 1.
TEST_F(MenuDisc, PlaybackReachesTitleOneThroughEachMenu) {
  using V = dvdcheck::Visit;
  struct Case {
    const char* name;
    Disc disc;
    std::vector<V::Domain> before;  // cells entered before the title
  };
  const Case cases[] = {
      {"root menu plays the logo", Disc(true), {V::VtsMenu}},
      // JumpSS to the video manager's title menu: its cell, then title 1.
      {"title menu", Disc(true, {0x30, 0x06, 0, 0, 0, 0x42, 0, 0}), {V::VmgMenu}},
      {"no menu", Disc(false), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    assemble(root_, c.disc);
    dvdcheck::WalkResult w = dvdcheck::Walk(root_);
    ASSERT_TRUE(w.ok()) << w.Problems() << w.text;
    EXPECT_TRUE(w.ended) << w.text;
    std::vector<V::Domain> before;
    size_t i = 0;
    for (; i < w.visits.size() && w.visits[i].domain != V::Title; ++i) before.push_back(w.visits[i].domain);
    EXPECT_EQ(before, c.before) << w.text;
    for (size_t k = 0; k < i; ++k) EXPECT_GT(w.visits[k].navPacks, 0) << "the menu cell played\n" << w.text;
    EXPECT_EQ(w.TitleCells(1), std::vector<int>{1}) << w.text;
  }
}

}  // namespace
