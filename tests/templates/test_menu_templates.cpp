// The shipped MENU_VOB tree: the generator's output, files and sizes the
// navigation-file writers rely on, the menu program chains and their commands,
// and the cell address tables and VOBU maps against the navigation packs of the
// VOBs they describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "outside_tools.h"
#include "template_files.h"

namespace fs = std::filesystem;
using namespace menutest;

namespace {

std::string T(const std::string& rel) { return MenuVobDir() + "/" + rel; }

TEST(MenuTemplateTree, FilesFitTheRoomTheWritersGiveThem) {
  // room: the bytes up to the next region the writer fills (0: a VOB, whole packs).
  struct Case { const char* file; size_t minBytes, room; };
  const Case cases[] = {
      {"VMGM_PGC.ifo", 1, 4096},        // VIDEO_TS.IFO 0x1000-0x1FFF
      {"VMGM_PGC3.ifo", 1, 92160},      // 0x1000-0x177FF
      {"VMGM_VOBU.ifo", 2049, 4096},    // 0x3000-0x3FFF, the map from its second sector
      {"VTS_TMAPT.ifo", 1, 4096},       // VTS_01_0.IFO 0x3000-0x3FFF (menu variant)
      {"VIDEO_TS.VOB", 2048, 0},
      {"Sample1/VTSM_PGC.IFO", 1, 6144},   // 0x1800-0x2FFF
      {"Sample1/VTSM_VOBU.IFO", 2049, 4096},  // 0x4000-0x4FFF
      {"Sample1/VTS_01_0.VOB", 2048, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(fs::is_regular_file(T(c.file)));
    size_t n = fs::file_size(T(c.file));
    EXPECT_GE(n, c.minBytes);
    if (c.room) {
      EXPECT_LE(n, c.room);
    } else {
      EXPECT_EQ(n % 2048, 0u);
    }
  }
  // The writers never use the Root variant; it is not shipped.
  EXPECT_FALSE(fs::exists(T("Root")));
}

// The committed tree is what the generator in tools/ writes from the committed clips.
TEST(MenuTemplateTree, IsWhatMenugenWrites) {
  const fs::path out = fs::temp_directory_path() / ("strell-menugen-" + std::to_string(::getpid()));
  fs::remove_all(out);
  std::string log;
  ASSERT_EQ(outside::Run(outside::Quote(STRELL_MENUGEN) + " --source " + outside::Quote(STRELL_SOURCE_DIR) +
                             " --out " + outside::Quote(out.string()),
                         &log),
            0)
      << log;
  auto files = [](const fs::path& root) {
    std::vector<std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) v.push_back(fs::relative(e.path(), root).string());
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(files(out), files(MenuVobDir()));
  for (const std::string& f : files(MenuVobDir())) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(ReadFile(T(f)) == ReadFile((out / f).string())) << "regenerate with tools/menugen";
  }
  fs::remove_all(out);
}

TEST(MenuTemplateTree, SlotsTwoToTenStartEmpty) {
  for (int n = 2; n <= 10; ++n) {
    fs::path slot = T("Sample" + std::to_string(n));
    SCOPED_TRACE(slot.string());
    ASSERT_TRUE(fs::is_directory(slot));
    for (const auto& e : fs::directory_iterator(slot))
      EXPECT_EQ(e.path().filename().string()[0], '.') << "a fresh slot holds no logo file";
  }
}

// The menus' program chains: entry, commands, and the one cell each plays.
TEST(MenuProgramChains, EntriesAndCommands) {
  const Bytes jumpTT1 = {0x30, 0x02, 0, 0, 0, 0x01, 0, 0};
  const Bytes jumpVtsTT1 = {0x30, 0x03, 0, 0, 0, 0x01, 0, 0};
  struct Case {
    const char* file;
    uint8_t entryId;
    int cells;
    bool audio;
    std::vector<Bytes> pre, post;
  };
  const Case cases[] = {
      {"Sample1/VTSM_PGC.IFO", 0x83, 1, true, {}, {jumpVtsTT1}},  // root menu: logo, then title 1
      {"VMGM_PGC.ifo", 0x82, 1, false, {}, {jumpTT1}},            // title menu: menu clip, then title 1
      {"VMGM_PGC3.ifo", 0x82, 0, false, {jumpTT1}, {}},           // no menu VOB: title 1 at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes b = ReadFile(T(c.file));
    MenuPgc m = ReadMenuPgc(b);
    EXPECT_EQ(m.languageUnits, 1);
    EXPECT_EQ(m.langCode, ('e' << 8) | 'n');  // players look the menus up by language, "en" by default
    EXPECT_EQ(m.menuMask, 0x80);
    EXPECT_EQ(Be32(b, 4) + 1, m.offset + 0xEC + 8 + 8 * (c.pre.size() + c.post.size()) +
                                  (c.cells ? 2 + 24 + 4 : 0))
        << "PGCI_UT end address is its last byte";
    EXPECT_EQ(m.pgcs, 1);
    EXPECT_EQ(m.entryId, c.entryId);
    EXPECT_EQ(m.programs, c.cells);
    EXPECT_EQ(m.cells, c.cells);
    EXPECT_EQ(m.audioControl0, c.audio ? 0x8000 : 0);
    EXPECT_EQ(m.pre, c.pre);
    EXPECT_EQ(m.post, c.post);
    if (c.cells == 0) {
      EXPECT_EQ(m.programMapOffset, 0);
      EXPECT_EQ(m.cellPlaybackOffset, 0);
      EXPECT_EQ(m.cellPositionOffset, 0);
    }
  }
}

// Each menu VOB against the tables made for it.
struct VobCase {
  const char* vob;
  const char* pgc;
  const char* addresses;  // C_ADT at 0, VOBU_ADMAP at 2048
  bool audio;
  double seconds;
};
const VobCase kVobs[] = {
    {"Sample1/VTS_01_0.VOB", "Sample1/VTSM_PGC.IFO", "Sample1/VTSM_VOBU.IFO", true, 3.0},
    {"VIDEO_TS.VOB", "VMGM_PGC.ifo", "VMGM_VOBU.ifo", false, 1.0},
};

void PrintTo(const VobCase& c, std::ostream* os) { *os << c.vob; }

class MenuVob : public ::testing::TestWithParam<VobCase> {};

TEST_P(MenuVob, NavigationPacksChainOverOneCell) {
  VobWalk w = WalkVob(T(GetParam().vob));
  ASSERT_FALSE(w.vobus.empty());
  EXPECT_TRUE(w.everyPackHasHeader);
  EXPECT_EQ(w.vobus.front().sector, 0u);
  for (size_t i = 0; i < w.vobus.size(); ++i) {
    const NavVobu& v = w.vobus[i];
    SCOPED_TRACE("VOBU at sector " + std::to_string(v.sector));
    EXPECT_EQ(v.lbn, v.sector);
    EXPECT_EQ(v.vobId, 1);
    EXPECT_EQ(v.cellId, 1);
    uint32_t end = i + 1 < w.vobus.size() ? w.vobus[i + 1].sector - 1 : w.sectors - 1;
    EXPECT_EQ(v.sector + v.vobuEa, end) << "VOBU_EA is the VOBU's last sector";
    if (i + 1 < w.vobus.size()) {
      EXPECT_EQ(v.nextVobu & 0x3FFFFFFF, w.vobus[i + 1].sector - v.sector);
    }
    if (i > 0) {
      EXPECT_EQ(v.prevVobu & 0x3FFFFFFF, v.sector - w.vobus[i - 1].sector);
    }
  }
}

TEST_P(MenuVob, CellAddressTableAndVobuMapDescribeIt) {
  VobWalk w = WalkVob(T(GetParam().vob));
  Bytes a = ReadFile(T(GetParam().addresses));
  // C_ADT: one VOB, one cell spanning the whole file.
  EXPECT_EQ(Be16(a, 0), 1u);
  EXPECT_EQ(Be32(a, 4), 8u + 12 - 1);
  EXPECT_EQ(Be16(a, 8), 1u);
  EXPECT_EQ(a[10], 1);
  EXPECT_EQ(a[11], 0);
  EXPECT_EQ(Be32(a, 12), 0u);
  EXPECT_EQ(Be32(a, 16), w.sectors - 1);
  for (size_t i = 20; i < 2048; ++i) ASSERT_EQ(a[i], 0) << "C_ADT sector tail at " << i;
  // VOBU_ADMAP from the second sector: every NAV pack, in order.
  ASSERT_EQ(Be32(a, 2048), 4 * w.vobus.size() + 3);
  for (size_t i = 0; i < w.vobus.size(); ++i) EXPECT_EQ(Be32(a, 2048 + 4 + 4 * i), w.vobus[i].sector);
  for (size_t i = 2048 + 4 + 4 * w.vobus.size(); i < a.size(); ++i) ASSERT_EQ(a[i], 0) << "map tail at " << i;
}

TEST_P(MenuVob, CellPlaybackMatchesIt) {
  VobWalk w = WalkVob(T(GetParam().vob));
  MenuPgc m = ReadMenuPgc(ReadFile(T(GetParam().pgc)));
  EXPECT_EQ(m.firstSector, 0u);
  EXPECT_EQ(m.lastVobuStart, w.vobus.back().sector);
  EXPECT_EQ(m.lastSector, w.sectors - 1);
  EXPECT_EQ(m.cellVobId, 1);
  EXPECT_EQ(m.cellId, 1);
  int64_t ticks = int64_t(w.vobus.back().endPtm) - w.vobus.front().startPtm;
  EXPECT_EQ(m.cellTime, NtscTime(ticks / 3003));
  EXPECT_EQ(m.playbackTime, m.cellTime);
}

TEST_P(MenuVob, FfprobeReadsItsStreams) {
  outside::ProbeResult p = outside::Ffprobe(T(GetParam().vob), true);
  ASSERT_EQ(p.exitCode, 0) << p.raw;
  EXPECT_EQ(p.errors, "");
  const outside::ProbeStream* v = p.Find("video");
  ASSERT_NE(v, nullptr) << p.raw;
  EXPECT_EQ(v->codec, "mpeg2video");
  EXPECT_EQ(v->width, 720);
  EXPECT_EQ(v->height, 480);
  EXPECT_EQ(v->frameRate, "30000/1001");
  EXPECT_NEAR(p.duration, GetParam().seconds, 0.5) << "within one VOBU";
  const outside::ProbeStream* a = p.Find("audio");
  if (GetParam().audio) {
    ASSERT_NE(a, nullptr) << p.raw;
    EXPECT_EQ(a->codec, "ac3");
    EXPECT_EQ(a->sampleRate, 48000);
    EXPECT_EQ(a->channels, 2);
  } else {
    EXPECT_EQ(a, nullptr) << "the video manager's menu is declared without audio";
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, MenuVob, ::testing::ValuesIn(kVobs),
                         [](const auto& info) { return std::string(info.param.audio ? "Logo" : "VideoManagerMenu"); });

TEST(TimeMapTemplate, IsAValidEmptyTitleTimeMap) {
  Bytes b = ReadFile(T("VTS_TMAPT.ifo"));
  EXPECT_EQ(Be16(b, 0), 1u);           // one map
  EXPECT_EQ(Be16(b, 2), 0u);
  uint32_t last = Be32(b, 4);
  uint32_t map = Be32(b, 8);
  EXPECT_EQ(map, 12u);
  EXPECT_GE(b[map], 1) << "time unit";
  EXPECT_EQ(b[map + 1], 0);
  uint32_t entries = Be16(b, map + 2);
  EXPECT_EQ(last, map + 4 + 4 * entries - 1);
}

}  // namespace
