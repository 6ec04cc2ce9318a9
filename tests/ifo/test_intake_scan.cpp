// The navigation-pack scan: VOBU sector list, per-cell tables, cell times and
// the checks that refuse a set that is not one well-formed title.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/ifo_writers.h"
#include "ifo/intake.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;
namespace fs = std::filesystem;

namespace {

// Reads VOB_SAD.ifo, the list of VOBU start sectors written by the scan, as four-byte numbers with
// the high byte first. An incomplete entry at the end is dropped, so a test that cares about the
// exact length must check the file size too.
std::vector<uint32_t> SectorList(const std::string& hostPath) {
  std::vector<uint8_t> b = ReadBytes(hostPath);
  std::vector<uint32_t> v;
  for (size_t i = 0; i + 4 <= b.size(); i += 4)
    v.push_back(uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3]);
  return v;
}

// Joins the four texts of cell k into hhmmssff, the form that BcdText also returns.
std::string CellTime(int k) { return CellHours[k] + CellMinutes[k] + CellSeconds[k] + CellFrames[k]; }

// BCD hh mm ss ff of a frame count at 30 (flag 11) or 25 (flag 01) frames a second.
std::string BcdText(int64_t frames, bool pal) {
  int fps = pal ? 25 : 30;
  // Splits whole seconds from the left-over frames; the rate flag is added to the tens digit of
  // the frames. 45 NTSC frames are 1 s and 15 frames, 12 + 1 = 13 prints as D, giving "000001D5".
  // 37 PAL frames are 1 s and 12 frames, 4 + 1 = 5, giving "00000152".
  int64_t s = frames / fps;
  int ff = int(frames % fps);
  char b[16];
  std::snprintf(b, sizeof b, "%02d%02d%02d%X%d", int(s / 3600), int(s / 60 % 60), int(s % 60),
                (pal ? 4 : 12) + ff / 10, ff % 10);
  return b;
}

// Fixture for the scan. Scan() names the set and the output folder on the job form and runs the
// steps in job order; the tests then read the per-cell tables and VOB_SAD.ifo.
class ScanTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    vobs_ = Tmp() + "/vobs";
    out_ = Tmp() + "/out/VIDEO_TS";
    fs::create_directories(vobs_);
    fs::create_directories(out_);
  }
  // Discovery, the writer's first phase and the scan, as the title-set writer runs them.
  bool Scan(const std::string& firstVobHost) {
    IFO_main().Combo1()->SetText(Win(firstVobHost));
    IFO_main().Combo2()->SetText(Win(out_));
    // Cleared for each call because tests scan several sets in a row and check the flag after
    // each.
    JobAbortFlag = vbFalse;
    // The steps depend on each other, so the first failure ends the run. Which step failed shows
    // only in the message and the flags.
    if (!FindVobSet()) return false;
    if (!CheckTitleSetJob()) return false;
    return ScanNavigationPacks();
  }
  std::string SadPath() const { return out_ + "/VOB_SAD.ifo"; }
  std::string vobs_, out_;
};

TEST_F(ScanTest, OneCellOfThreeVobus) {
  // The fields are sectors, cell id, VOB id, the reserved byte, start and end time, and the
  // elapsed cell time. The first VOBU starts at 1000, not 0, since only the difference of the two
  // times counts: 15 * 3003 ticks are 15 frames.
  auto files = WriteVobus(vobs_, "one", {{200, 1, 1, 0, 1000, 1000 + 15 * 3003, 0x000000C0},
                                         {210, 1, 1, 0, 0, 15 * 3003, 0x000000D5},
                                         {190, 1, 1, 0, 0, 15 * 3003, 0x000001C0}});
  ASSERT_TRUE(Scan(files[0])) << testing::PrintToString(BoxTexts());
  // Each start is the sum of the lengths before it: 0, 200, 200 + 210 = 410. The set has 600
  // sectors, so the cell ends at 599.
  EXPECT_EQ(SectorList(SadPath()), (std::vector<uint32_t>{0, 200, 410}));
  // Exactly three entries of four bytes, which also rules out extra bytes that SectorList would
  // drop.
  EXPECT_EQ(fs::file_size(SadPath()), 12u);
  EXPECT_EQ(CellFirstVobuSector[1], 0);
  EXPECT_EQ(CellLastVobuSector[1], 410);
  EXPECT_EQ(CellLastSector[1], 599);
  EXPECT_EQ(CellVobuCount[1], 3);
  EXPECT_EQ(CellIdCount, 1);
  EXPECT_EQ(VobIdCount, 1);
  EXPECT_EQ(LastCellIdText, "01");
  EXPECT_EQ(LastVobIdText, "0001");
  EXPECT_EQ(CellTime(1), "000001D5");   // 1 s + the last VOBU's 15 frames
  EXPECT_EQ(VobFileLengths[1], 600 * 2048);
  EXPECT_EQ(TotalSeconds, 1);
  EXPECT_EQ(JobAbortFlag, vbFalse);
  EXPECT_TRUE(BoxTexts().empty());
  // The progress text ends on the last NAV pack: the position of its id field.
  EXPECT_EQ(DVD_KEL_main().Label10()->Caption(), "File Name: one.vob  " + std::to_string(410 * 2048 + 1059));
}

TEST_F(ScanTest, CellsCloseAtTheNextCellsFirstNavPack) {
  std::vector<Vobu> v;
  // 25 VOBUs of 200 sectors put the next cell at 5000. Only the last one has an elapsed time, 12 s
  // and 10 frames; with its own 15 frames that makes 12 s and 25 frames, or "000012E5". A time
  // taken from any other VOBU would be wrong.
  for (int i = 0; i < 25; ++i) v.push_back({200, 1, 1, 0, 0, 15 * 3003, uint32_t(i == 24 ? 0x000012D0 : 0)});
  v.push_back({200, 2, 1, 0, 0, 15 * 3003, 0x000000C0});
  v.push_back({100, 2, 1, 0, 0, 15 * 3003, 0x000000CF});
  auto files = WriteVobus(vobs_, "two", v);
  ASSERT_TRUE(Scan(files[0]));
  EXPECT_EQ(CellLastVobuSector[1], 4800);
  // A cell's last sector is the one before the next cell's first NAV pack, 5000 - 1. The last cell
  // has no successor and ends with the set: 5000 + 200 + 100 - 1 = 5299.
  EXPECT_EQ(CellLastSector[1], 4999);
  EXPECT_EQ(CellFirstVobuSector[2], 5000);
  EXPECT_EQ(CellLastSector[2], 5299);
  EXPECT_EQ(CellVobuCount[1], 25);
  EXPECT_EQ(CellVobuCount[2], 2);
  EXPECT_EQ(CellTime(1), "000012E5");   // taken at the NAV pack before sector 5000
  EXPECT_EQ(CellIdCount, 2);
}

TEST_F(ScanTest, SplitFilesContinueTheStream) {
  // Cell 2 starts at the first NAV pack of file 2, which begins with the last
  // three packs of file 1's last VOBU.
  std::vector<Vobu> v = {{100, 1, 1, 0, 0, 15 * 3003, 0x000000C0},
                         {103, 1, 1, 0, 0, 15 * 3003, 0x000001C0},
                         {50, 2, 1, 0, 0, 15 * 3003, 0x000000C0},
                         {50, 2, 1, 0, 0, 15 * 3003, 0x000000CF}};
  // The cut after sector 200 falls inside the second VOBU, which runs from 100 to 202. File 2
  // therefore has 303 - 200 = 103 sectors, and its first NAV pack is three sectors in.
  auto files = WriteVobus(vobs_, "split", v, {200});
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(Scan(files[0])) << testing::PrintToString(BoxTexts());
  EXPECT_EQ(VobFileCount, 2);
  // Sector numbers run on across the file border: the third VOBU is at 203 from the start of the
  // set, not at 3.
  EXPECT_EQ(SectorList(SadPath()), (std::vector<uint32_t>{0, 100, 203, 253}));
  EXPECT_EQ(CellLastVobuSector[1], 100);
  EXPECT_EQ(CellLastSector[1], 202);
  EXPECT_EQ(CellFirstVobuSector[2], 203);   // (length of file 1 + 6144) / 2048
  EXPECT_EQ(CellLastSector[2], 302);
  EXPECT_EQ(CellTime(1), "000001D5");       // kept from file 1, not reread
  EXPECT_EQ(VobFileLengths[1], 200 * 2048);
  EXPECT_EQ(VobFileLengths[2], 103 * 2048);
  // FileLength ends up with the length of the file read last.
  EXPECT_EQ(FileLength, 103 * 2048);
}

TEST_F(ScanTest, CellIdsAboveNine) {
  std::vector<Vobu> v;
  // Ids from 10 up need a hex letter, so the text is "0C" while the count is 12. With 20 sectors
  // per cell, cell 12 starts at 11 * 20 = 220.
  for (int c = 1; c <= 12; ++c) v.push_back({20, c, 1, 0, 0, 15 * 3003, 0x000000C0});
  auto twelve = WriteVobus(vobs_, "twelve", v);
  ASSERT_TRUE(Scan(twelve[0]));
  EXPECT_EQ(CellIdCount, 12);
  EXPECT_EQ(LastCellIdText, "0C");
  EXPECT_EQ(CellFirstVobuSector[12], 220);
  EXPECT_EQ(CellLastSector[12], 239);
}

// Whole sets through the intake's size check and the title-set writer: the
// recorder's files just below 1 GiB make a title; a file the image cannot hold
// and a title of more cells than fit are each refused in their own words.
TEST_F(ScanTest, SetShapesAreTakenOrRefusedInTheirOwnWords) {
  const uint32_t d = 15 * 3003;
  // Builds n cells of one VOBU each, all with the same duration, so that only the number of cells
  // and their size vary.
  auto cells = [d](int n, uint32_t sectors) {
    std::vector<Vobu> v;
    for (int c = 1; c <= n; ++c) v.push_back({sectors, c, 1, 0, 0, d, 0x000000C0});
    return v;
  };
  const std::string writerErrors = "There are errors during processing, Please see help menu.";
  const std::string tooLarge = "VTS_01_1.VOB is 1 GB or larger, a DVD image cannot hold it!";
  // 2^19 sectors of 2048 bytes are 2^30 bytes.
  const uint64_t gib = uint64_t{1} << 19;   // sectors
  struct Case {
    const char* what;
    std::vector<Vobu> vobus;
    std::vector<uint64_t> fileSectors;
    std::string refusal;   // empty: taken
  };
  // A file of 524000 sectors has 1,073,152,000 bytes, just under the 1,073,741,824 of a GiB. The
  // set of 67 large cells breaks both limits, and its expected text shows that the size is checked
  // before the writer counts cells.
  const Case cases[] = {
      // 1000-sector VOBUs, 524 to a file: each file ends on a whole VOBU below 1 GiB.
      {"four files below 1 GiB, about 4 GB", std::vector<Vobu>(2072, Vobu{1000, 1, 1, 0, 0, d, 0}),
       {524000, 524000, 524000}, ""},
      {"four files of 1 GiB", std::vector<Vobu>(1955, Vobu{1000, 1, 1, 0, 0, d, 0}), {gib, gib, gib}, tooLarge},
      {"one file of 1.9 GB, 67 cells", cells(67, 13864), {}, tooLarge},
      {"61 cells", cells(61, 20), {}, ""},
      {"67 cells", cells(67, 20), {}, writerErrors},
      {"101 cells", cells(101, 20), {}, writerErrors},
  };
  DVD_KEL_main().DVD_Menu_activity = vbFalse;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The index comes from the address of `c` within the array, which works only because the loop
    // variable is a reference.
    const std::string in = vobs_ + "/" + std::to_string(&c - cases);
    auto files = WriteSparseVobus(in, "DVD_kel", c.vobus, c.fileSectors);
    // An empty output folder makes the file checks below speak for this case alone.
    fs::remove_all(out_);
    fs::create_directories(out_);
    IFO_main().Combo1()->SetText(Win(files[0]));
    IFO_main().Combo2()->SetText(Win(out_));
    script_.log.clear();
    if (!c.refusal.empty()) Answer(vb::vbOK);
    // The chain stops at the first refusal, so a set that is too large never reaches the writer.
    const bool taken = FindVobSet() && VobSetFitsTheImage() && WriteTitleSet();
    // Holds for refused sets too, since discovery has already counted the files by then.
    EXPECT_EQ(VobFileCount, int(files.size()));
    if (c.refusal.empty()) {
      EXPECT_TRUE(taken);
      EXPECT_TRUE(BoxTexts().empty()) << testing::PrintToString(BoxTexts());
      // One four-byte entry per VOBU, so the size gives the count without reading the list.
      EXPECT_EQ(fs::file_size(SadPath()) / 4, c.vobus.size());
      EXPECT_TRUE(fs::exists(out_ + "/VTS_01_0.IFO"));
    } else {
      EXPECT_FALSE(taken);
      EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{c.refusal});
      EXPECT_EQ(JobAbortFlag, vbTrue);
      // A refusal must leave neither the IFO nor the sector list behind, also when it is the
      // writer that refuses.
      EXPECT_FALSE(fs::exists(out_ + "/VTS_01_0.IFO"));
      EXPECT_FALSE(fs::exists(SadPath()));
    }
    // The input of a case can reach about 4 GB in nominal size, so it is removed before the next
    // one is written.
    fs::remove_all(in);
  }
}

TEST_F(ScanTest, RefusesASetThatIsNotOneWellFormedTitle) {
  const uint32_t d = 15 * 3003;
  struct Case {
    const char* what;
    std::vector<Vobu> vobus;
  };
  // Each row breaks one rule and must give the same message. The optional last field replaces the
  // VOBU's end address, which counts from its NAV pack: 9 is right for 10 sectors, 12 points into
  // the next VOBU and 8 falls short.
  const Case cases[] = {
      {"cell gap", {{10, 1, 1, 0, 0, d, 0}, {10, 3, 1, 0, 0, d, 0}}},
      {"first cell not 1", {{10, 2, 1, 0, 0, d, 0}, {10, 2, 1, 0, 0, d, 0}}},
      {"cell id 0", {{10, 0, 1, 0, 0, d, 0}}},
      {"cell reopened", {{10, 1, 1, 0, 0, d, 0}, {10, 2, 1, 0, 0, d, 0}, {10, 1, 1, 0, 0, d, 0}}},
      {"VOB id 2 later", {{10, 1, 1, 0, 0, d, 0}, {10, 1, 2, 0, 0, d, 0}}},
      {"VOB id 2 at a cell start", {{10, 1, 1, 0, 0, d, 0}, {10, 2, 2, 0, 0, d, 0}}},
      {"reserved byte at a cell start", {{10, 1, 1, 0, 0, d, 0}, {10, 2, 1, 5, 0, d, 0}}},
      {"VOBU_EA into the next VOBU", {{10, 1, 1, 0, 0, d, 0, 12}, {10, 1, 1, 0, 0, d, 0}, {10, 1, 1, 0, 0, d, 0}}},
      {"VOBU_EA short", {{10, 1, 1, 0, 0, d, 0, 8}, {10, 1, 1, 0, 0, d, 0}}},
  };
  for (const Case& c : cases) {
    auto files = WriteVobus(vobs_, "bad", c.vobus);
    script_.log.clear();
    Answer(vb::vbOK);
    EXPECT_FALSE(Scan(files[0])) << c.what;
    EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There is a bad VOB file !!!"}) << c.what;
    EXPECT_EQ(JobAbortFlag, vbTrue) << c.what;
    // The name is used again by the next row, so the file is removed first.
    fs::remove(files[0]);
  }
}

TEST_F(ScanTest, FileWithoutNavPackOrPackHeaderIsBad) {
  // These packs get through discovery, so it is the scan that finds no NAV pack and reports it.
  WritePacks(vobs_ + "/plain.vob", {PesPack(0xE0, {}, {}), PesPack(0xBD, {}, {0x80})});
  Answer(vb::vbOK);
  EXPECT_FALSE(Scan(vobs_ + "/plain.vob"));
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There is a bad VOB file !!!"});

  // Discovery refuses a file without pack header; the scan says so too when
  // such a file reaches it.
  WriteBytes(vobs_ + "/plain.vob", std::vector<uint8_t>(8192, 0));
  script_.log.clear();
  Answer(vb::vbOK);
  // Called without discovery: the globals still name the same path from the call above, and the
  // file behind it now holds only zeros.
  EXPECT_FALSE(ScanNavigationPacks());
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There is a bad VOB file !!!"});
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

TEST_F(ScanTest, TruncatedLastVobuEndsAtTheEndOfTheSet) {
  auto files = WriteVobus(vobs_, "cut", {{100, 1, 1, 0, 0, 15 * 3003, 0}, {100, 1, 1, 0, 0, 15 * 3003, 0}});
  // The cut leaves half of the second VOBU, so its end address points past the end of the file.
  // That is accepted for the last VOBU of a set, and the cell ends at the last sector present, 149
  // instead of 199.
  fs::resize_file(files[0], 150 * 2048);
  ASSERT_TRUE(Scan(files[0]));
  EXPECT_EQ(CellLastVobuSector[1], 100);
  EXPECT_EQ(CellLastSector[1], 149);
}

TEST_F(ScanTest, AFileOfAnotherRecordingBreaksTheSet) {
  WriteVobus(vobs_, "rec", {{100, 1, 1, 0, 0, 15 * 3003, 0}, {100, 1, 1, 0, 0, 15 * 3003, 0}});
  // A second file that starts a recording of its own: no pointer back.
  auto other = WriteVobus(Tmp() + "/other", "x", {{100, 1, 1, 0, 0, 15 * 3003, 0}});
  // The copy is named rec2.vob so that discovery takes it as the second file of the set. Its
  // content starts at a NAV pack of its own and does not continue rec.vob.
  fs::copy_file(other[0], vobs_ + "/rec2.vob");
  Answer(vb::vbOK);
  EXPECT_FALSE(Scan(vobs_ + "/rec.vob"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "rec2.vob doesn't match first VOB file or it is a bad VOB file !!!");
  EXPECT_EQ(Boxes()[0].title, "MsgBox Demonstration");
  EXPECT_EQ(Boxes()[0].style, 272);
  // The mismatch must be found without leaving a sector list behind.
  EXPECT_FALSE(fs::exists(SadPath()));
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

TEST_F(ScanTest, FilesAndSetsBeyond2And4Gigabytes) {
  // VOBUs of 1 GiB: a first file of 3 GiB and a second one that takes the set
  // beyond 4 GiB, written sparse.
  const uint32_t big = 1u << 19;   // sectors
  std::vector<Vobu> v(5, Vobu{big, 1, 1, 0, 0, 15 * 3003, 0});
  v[3].cellId = v[4].cellId = 2;
  // The border lies 100 sectors into the fourth VOBU, so the NAV pack that opens cell 2 is still
  // in file 1, more than 2 GiB from its start.
  auto files = WriteSparseVobus(vobs_, "huge", v, {3ull * big + 100});
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(Scan(files[0])) << testing::PrintToString(BoxTexts());
  // The last entry stands at byte 2^32 of the set. A byte position kept in 32 bits would wrap to 0
  // there.
  EXPECT_EQ(SectorList(SadPath()), (std::vector<uint32_t>{0, big, 2 * big, 3 * big, 4 * big}));
  // The product is formed in 64 bits, as the length is more than 3 GiB.
  EXPECT_EQ(VobFileLengths[1], int64_t(3ull * big + 100) * 2048);
  EXPECT_EQ(VobFileLengths[2], int64_t(2ull * big - 100) * 2048);
  EXPECT_EQ(CellLastSector[1], 3 * int64_t(big) - 1);
  EXPECT_EQ(CellFirstVobuSector[2], 3 * int64_t(big));
  EXPECT_EQ(CellLastSector[2], 5 * int64_t(big) - 1);
}

TEST_F(ScanTest, CancelStopsTheScanWithoutMessage) {
  std::vector<Vobu> v(50, Vobu{10, 1, 1, 0, 0, 15 * 3003, 0});
  auto files = WriteVobus(vobs_, "long", v);
  // The steps of Scan() are written out here so that the stop request can be placed right before
  // the scan itself.
  IFO_main().Combo1()->SetText(Win(files[0]));
  IFO_main().Combo2()->SetText(Win(out_));
  ASSERT_TRUE(FindVobSet());
  ASSERT_TRUE(CheckTitleSetJob());
  // Stop pressed while the scan lets events run: the cancel bridge turns the
  // request into CancelFlag at a later NAV pack.
  QTimer::singleShot(0, [] {
    // The request alone does nothing until Timer1 ticks. The sleep gives its interval time to run
    // out, so that it is due when the scan next lets events run.
    CancelRequest = vbTrue;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  });
  // The queued request cannot run before this call, because it waits for events and the scan is
  // what lets them run.
  EXPECT_FALSE(ScanNavigationPacks());
  EXPECT_EQ(CancelFlag, vbTrue);
  EXPECT_EQ(JobAbortFlag, vbTrue);
  // A cancelled scan switches off both the cancel bridge and the progress animation.
  EXPECT_FALSE(IFO_main().Timer1()->Enabled());
  EXPECT_FALSE(IFO_main().Timer2()->Enabled());
  EXPECT_TRUE(BoxTexts().empty());
  // Fewer entries than the 50 VOBUs prove that the scan stopped on the way and did not merely
  // report a cancel at the end.
  EXPECT_LT(SectorList(SadPath()).size(), v.size());
}

// The media kit's sets, read against what the muxer laid out.
struct MediaCase {
  const char* name;
  SetRecipe recipe;
};

// Adds a media set as parameter to ScanTest, so its tests use the same folders and the same
// Scan().
class MediaScanTest : public ScanTest, public testing::WithParamInterface<MediaCase> {};

TEST_P(MediaScanTest, TablesMatchTheMuxersLayout) {
  const SetRecipe& recipe = GetParam().recipe;
  vobmux::MuxResult mux = MakeSet(vobs_, recipe);
  ASSERT_TRUE(Scan(mux.files[0])) << testing::PrintToString(BoxTexts());
  EXPECT_EQ(VobFileCount, recipe.files);
  // The expected list comes from the muxer's own records, not from reading the files back.
  std::vector<uint32_t> sectors;
  for (const auto& r : mux.vobus) sectors.push_back(r.sector);
  EXPECT_EQ(SectorList(SadPath()), sectors);
  ASSERT_EQ(CellIdCount, mux.cellCount);
  EXPECT_EQ(VobIdCount, 1);
  for (int c = 1; c <= mux.cellCount; ++c) {
    // Pointers into mux.vobus, which stay good because that list is not changed after muxing.
    std::vector<const vobmux::VobuRecord*> in;
    int64_t frames = 0;
    for (const auto& r : mux.vobus)
      if (r.cellId == c) {
        in.push_back(&r);
        frames += r.frames;
      }
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(CellFirstVobuSector[c], in.front()->sector) << "cell " << c;
    EXPECT_EQ(CellLastVobuSector[c], in.back()->sector) << "cell " << c;
    // The last cell is measured by the sectors really written. In the truncated sets the record of
    // the last VOBU may reach past the end of the file.
    int64_t lastSector = c < mux.cellCount ? int64_t(in.back()->sector + in.back()->sectors) - 1
                                           : int64_t(mux.totalSectors) - 1;
    EXPECT_EQ(CellLastSector[c], lastSector) << "cell " << c;
    EXPECT_EQ(CellVobuCount[c], int64_t(in.size())) << "cell " << c;
    // The expected time is the sum of all frames in the cell. The scan gets there another way,
    // from the last VOBU's elapsed time plus its duration, so the two check each other.
    EXPECT_EQ(CellTime(c), BcdText(frames, recipe.pal)) << "cell " << c;
  }
  // VobFileLengths counts from 1, the muxer's list from 0.
  for (int i = 1; i <= recipe.files; ++i) EXPECT_EQ(VobFileLengths[i], int64_t(mux.fileBytes[size_t(i - 1)]));
}

using vobmux::AudioKind;
using vobmux::Fault;
// The two truncated sets belong here and not with the faults below, because a cut last VOBU is
// accepted and its tables must still be right.
INSTANTIATE_TEST_SUITE_P(
    Sets, MediaScanTest,
    testing::Values(MediaCase{"NtscAc3OneFileOneCell", {false, AudioKind::Ac3, 1, 1}},
                    MediaCase{"NtscLpcmThreeFilesSixCells", {false, AudioKind::Lpcm, 3, 6}},
                    MediaCase{"NtscAc3ThreeFiles61Cells", {false, AudioKind::Ac3, 3, 61}},
                    MediaCase{"PalAc3OneFileOneCell", {true, AudioKind::Ac3, 1, 1}},
                    MediaCase{"PalLpcmOneFileSixCells", {true, AudioKind::Lpcm, 1, 6}},
                    MediaCase{"PalAc3ThreeFiles61Cells", {true, AudioKind::Ac3, 3, 61}},
                    MediaCase{"TruncatedLastVobu", {false, AudioKind::Ac3, 1, 6, Fault::TruncatedLastVobu}},
                    MediaCase{"TruncatedLastVobuSplit", {true, AudioKind::Lpcm, 3, 6, Fault::TruncatedLastVobu}}),
    [](const testing::TestParamInfo<MediaCase>& i) { return std::string(i.param.name); });

// A class of its own, because gtest runs each parameter of a suite through all tests of that
// suite, and these sets must be refused.
class MediaFaultTest : public ScanTest, public testing::WithParamInterface<MediaCase> {};

TEST_P(MediaFaultTest, RefusesTheSetAsABadVob) {
  vobmux::MuxResult mux = MakeSet(vobs_, GetParam().recipe);
  // One answer is enough: the scan must stop at the first fault and show a single message.
  Answer(vb::vbOK);
  EXPECT_FALSE(Scan(mux.files[0]));
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There is a bad VOB file !!!"});
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

// The faults appear in single files and in split sets, since a split set also takes the scan
// across file borders. With one cell there is no later cell start at which a changed VOB id could
// be noticed.
INSTANTIATE_TEST_SUITE_P(
    Faults, MediaFaultTest,
    testing::Values(MediaCase{"CellIdGap", {false, AudioKind::Ac3, 1, 6, Fault::CellIdGap}},
                    MediaCase{"CellIdGapSplit", {true, AudioKind::Ac3, 3, 6, Fault::CellIdGap}},
                    MediaCase{"VobId2", {false, AudioKind::Lpcm, 1, 6, Fault::VobId2}},
                    MediaCase{"VobId2OneCell", {true, AudioKind::Ac3, 3, 1, Fault::VobId2}},
                    MediaCase{"CorruptVobuEndAddress", {false, AudioKind::Ac3, 1, 6, Fault::CorruptVobuEndAddress}},
                    MediaCase{"CorruptVobuEndAddressSplit",
                              {true, AudioKind::Lpcm, 3, 6, Fault::CorruptVobuEndAddress}}),
    [](const testing::TestParamInfo<MediaCase>& i) { return std::string(i.param.name); });

TEST_F(ScanTest, SetWithoutPackHeaderStopsAtDiscovery) {
  vobmux::MuxResult mux = MakeSet(vobs_, {false, AudioKind::Ac3, 3, 1, Fault::NoPackHeader});
  IFO_main().Combo1()->SetText(Win(mux.files[0]));
  IFO_main().Combo2()->SetText(Win(out_) + "\\");
  JobAbortFlag = vbFalse;
  // No answer is set up yet, because discovery refuses the set through its result and two flags,
  // without a message.
  EXPECT_FALSE(FindVobSet());
  EXPECT_EQ(BadVobFlag, vbTrue);
  EXPECT_EQ(JobAbortFlag, vbTrue);
  Answer(vb::vbOK);
  // The scan is run although discovery failed. It must refuse the set by itself, and its message
  // is the only one in the log.
  EXPECT_FALSE(ScanNavigationPacks());
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There is a bad VOB file !!!"});
}

}  // namespace
