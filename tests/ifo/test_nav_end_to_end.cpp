// Both writers end to end on muxed VOB sets, checked by readers we did not
// write: libdvdread (no warning), lsdvd, and a libdvdnav playback walk.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "dvdcheck.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/ifo_writers.h"
#include "ifo/intake.h"
#include "outside_tools.h"
#include "platform/vb_app.h"
#include "platform/win_shell.h"
#include "settings/Logo_choice.h"
#include "strell_test.h"
#include "test_vobsets.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string Read(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One combination of recording and options: cells, TV system, sound and number of files shape the
// muxed set, while menu and loop set the options the writers follow.
struct Job {
  int cells;
  bool pal;
  vobmux::AudioKind audio;
  int files;
  bool menu;
  bool loop;
};

// Gives the test its suffix, which gtest requires to be unique and made of letters, digits and
// underscores. Six PAL cells with LPCM in three files, no menu and looping become
// 6cells_PAL_LPCM_3files_nomenu_loop.
std::string Name(const Job& j) {
  return std::to_string(j.cells) + "cells_" + (j.pal ? "PAL" : "NTSC") + "_" +
         (j.audio == vobmux::AudioKind::Ac3 ? "AC3" : "LPCM") + "_" + std::to_string(j.files) + "files_" +
         (j.menu ? "menu" : "nomenu") + "_" + (j.loop ? "loop" : "stop");
}

// Shared ground for the writer tests: Prepare muxes a recording, sets the options in the forms and
// leaves the job ready for WriteTitleSet.
class NavJobTest : public StrellTest {
protected:
  // A VOB set in Tmp()/in, taken into the job as stage 2 takes the recording.
  vobmux::MuxResult Prepare(const Job& j) {
    TestVobSet s;
    s.cells = j.cells;
    s.pal = j.pal;
    s.audio = j.audio;
    s.files = j.files;
    vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/in", s);
    out_ = Tmp() + "/out/VIDEO_TS";
    fs::create_directories(out_);
    DVD_KEL_main().DVD_Menu_activity = j.menu ? vbTrue : vbFalse;
    // Logo slot 1 is set on every call, so a test that wants another slot must set it after
    // Prepare.
    Logo_choice().Logo_sample_flag = 1;
    IFO_main().Combo1()->SetText(Win(Tmp() + "/in/DVD_kel.vob"));
    IFO_main().Combo2()->SetText(Win(out_));
    IFO_main().end_display_flag = j.loop ? vbTrue : vbFalse;
    IFO_main().processing_vob_ready = vbFalse;
    IFO_main().Counter = 0;
    // FindVobSet comes first because it fills the file list of the job. EXPECT is used because
    // gtest's ASSERT macros need a function returning void, and this one returns the mux result.
    EXPECT_TRUE(FindVobSet());
    EXPECT_TRUE(AcceptMultiVob());
    EXPECT_EQ(VobFileCount, j.files);
    return r;
  }
  std::string out_;
};

class NavEndToEnd : public NavJobTest, public ::testing::WithParamInterface<Job> {};

}  // namespace

TEST_P(NavEndToEnd, FolderPlaysAsRecorded) {
  const Job j = GetParam();
  vobmux::MuxResult rec = Prepare(j);
  // The title set is written before the video manager, the order used throughout these tests.
  // Going on after a failure would only check an incomplete folder, hence ASSERT.
  ASSERT_TRUE(WriteTitleSet()) << ::testing::PrintToString(BoxTexts());
  ASSERT_TRUE(WriteVideoManager()) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(JobAbortFlag, vbFalse);
  EXPECT_TRUE(BoxTexts().empty());

  // The files of the folder.
  EXPECT_EQ(fs::file_size(out_ + "/VIDEO_TS.IFO"), j.menu ? 16384u : 98304u);
  EXPECT_EQ(Read(out_ + "/VIDEO_TS.IFO"), Read(out_ + "/VIDEO_TS.BUP"));
  EXPECT_EQ(Read(out_ + "/VTS_01_0.IFO"), Read(out_ + "/VTS_01_0.BUP"));
  EXPECT_EQ(fs::exists(out_ + "/VIDEO_TS.VOB"), j.menu);
  EXPECT_EQ(fs::exists(out_ + "/VTS_01_0.VOB"), j.menu);
  EXPECT_FALSE(fs::exists(out_ + "/VOB_SAD.ifo"));
  // The placed files together must hold exactly the sectors that were muxed, however many files
  // the set is split into.
  uint64_t placed = 0;
  for (int i = 1; i <= j.files; ++i) placed += fs::file_size(out_ + "/VTS_01_" + std::to_string(i) + ".VOB");
  EXPECT_EQ(placed, rec.totalSectors * 2048);

  // libdvdread opens it without a single warning.
  dvdcheck::DiscInfo info = dvdcheck::Inspect(out_);
  ASSERT_TRUE(info.ok()) << info.Problems() << info.text;
  ASSERT_EQ(info.titles.size(), 1u);
  // Every recorded cell becomes a chapter of its own, so both counts equal the number of cells.
  EXPECT_EQ(info.titles[0].chapters, j.cells);
  EXPECT_EQ(static_cast<int>(info.titles[0].cells.size()), j.cells);
  ASSERT_EQ(info.titleSets.size(), 1u);
  // The address map needs one entry for each VOBU that the muxer reports.
  EXPECT_EQ(info.titleSets[0].vobuAdmapCount, rec.vobus.size());
  EXPECT_EQ(info.titleSets[0].hasMenuVobs, j.menu);

  // lsdvd: one title of N chapters and cells, the TV system, the audio format
  // and the length within one VOBU of the recording.
  outside::LsdvdResult ls = outside::Lsdvd(out_);
  ASSERT_EQ(ls.exitCode, 0) << ls.raw;
  ASSERT_EQ(ls.titles.size(), 1u) << ls.raw;
  const outside::LsdvdTitle& t = ls.titles[0];
  EXPECT_EQ(t.chapters, j.cells) << ls.raw;
  EXPECT_EQ(t.cells, j.cells) << ls.raw;
  EXPECT_EQ(t.format, j.pal ? "PAL" : "NTSC") << ls.raw;
  ASSERT_EQ(t.audioFormats.size(), 1u) << ls.raw;
  EXPECT_EQ(t.audioFormats[0], j.audio == vobmux::AudioKind::Ac3 ? "ac3" : "lpcm") << ls.raw;
  double longestVobu = 0;
  // The PTM values tick at 90 kHz, so the division gives seconds. The longest VOBU, plus 0.05 s
  // for rounding, is the length error allowed below.
  for (auto& v : rec.vobus) longestVobu = std::max(longestVobu, (v.endPtm - v.startPtm) / 90000.0);
  EXPECT_NEAR(t.seconds, rec.seconds, longestVobu + 0.05) << ls.raw;

  // libdvdnav: from first play (through the logo with the menu) into every
  // cell of the title, then stop or loop as the play mode says.
  dvdcheck::WalkResult w = dvdcheck::Walk(out_);
  ASSERT_TRUE(w.ok()) << w.Problems() << w.text;
  ASSERT_FALSE(w.visits.empty());
  // With the menu, playback starts in the title set's menu and plays the whole
  // logo before the title; without it, the title comes first.
  size_t firstTitle = 0;
  while (firstTitle < w.visits.size() && w.visits[firstTitle].domain != dvdcheck::Visit::Title) ++firstTitle;
  int logoNavPacks = 0;
  bool menuSeen = false;
  // Only visits before the first title cell are counted, so a later return to the menu cannot add
  // to the logo's NAV packs.
  for (size_t i = 0; i < firstTitle; ++i)
    if (w.visits[i].domain == dvdcheck::Visit::VtsMenu) {
      menuSeen = true;
      logoNavPacks += w.visits[i].navPacks;
    }
  EXPECT_EQ(menuSeen, j.menu) << w.text;
  if (j.menu) {
    EXPECT_EQ(logoNavPacks, 7) << "every VOBU of the logo clip\n" << w.text;
  }
  // A title of 6 cells is expected as 1 to 6, and with looping as 1 to 6 and then 1 again.
  std::vector<int> expected;
  for (int c = 1; c <= j.cells; ++c) expected.push_back(c);
  if (j.loop) expected.push_back(1);  // the walk stops where the title starts again
  EXPECT_EQ(w.TitleCells(1), expected) << w.text;
  EXPECT_EQ(w.looped, j.loop) << w.text;
  EXPECT_EQ(w.ended, !j.loop) << w.text;
}

// Both TV systems, both sound formats, one and three files, menu and loop on and off all occur,
// though not in every combination. 61 cells is the largest count the title-set writer accepts; the
// refusal of 62 is tested below.
INSTANTIATE_TEST_SUITE_P(
    Jobs, NavEndToEnd,
    ::testing::Values(Job{1, false, vobmux::AudioKind::Ac3, 1, true, false},
                      Job{1, true, vobmux::AudioKind::Ac3, 1, false, false},
                      Job{6, true, vobmux::AudioKind::Lpcm, 3, false, true},
                      Job{6, false, vobmux::AudioKind::Ac3, 3, true, true},
                      Job{61, false, vobmux::AudioKind::Lpcm, 1, true, true},
                      Job{61, true, vobmux::AudioKind::Ac3, 3, false, false}),
    [](const ::testing::TestParamInfo<Job>& i) { return Name(i.param); });

namespace {
class NavWriters : public NavJobTest {};
}  // namespace

TEST_F(NavWriters, MoreThan61CellsIsRefused) {
  // 62 cells is one above the limit. The refusal must come before either copy of the title set's
  // navigation file is left behind.
  Prepare({62, false, vobmux::AudioKind::Ac3, 1, true, false});
  Answer(vb::vbOK);
  EXPECT_FALSE(WriteTitleSet());
  EXPECT_EQ(JobAbortFlag, vbTrue);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"There are errors during processing, Please see help menu."});
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_0.IFO"));
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_0.BUP"));
}

TEST_F(NavWriters, OverLongTemplateIsRefusedWithTheWritersMessage) {
  // A template file to be made too long, the writer that has to refuse it, and the message that
  // writer shows.
  struct Case {
    const char* file;   // below the program folder
    bool titleSet;      // refused by WriteTitleSet, else by WriteVideoManager
    const char* message;
  } cases[] = {
      {"MENU_VOB/Sample1/VTSM_PGC.IFO", true, "There are errors during processing, Please see help menu."},
      {"MENU_VOB/Sample1/VTSM_VOBU.IFO", true, "There are errors during processing, Please see help menu."},
      {"MENU_VOB/VMGM_PGC.ifo", false, "There are system errors, please check your system!!!"},
      {"MENU_VOB/VMGM_VOBU.ifo", false, "There are system errors, please check your system!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = Home() + "/" + c.file;
    // The original bytes are kept and written back at the end of the round, because later rounds
    // need this template intact.
    std::string kept = Read(path);
    std::ofstream(path, std::ios::binary) << std::string(7000, '\x11');  // an operator's file
    // The input and output of the round before are removed, otherwise the checks for absent files
    // would see its results.
    fs::remove_all(Tmp() + "/in");
    fs::remove_all(Tmp() + "/out");
    script_.log.clear();
    Prepare({1, false, vobmux::AudioKind::Ac3, 1, true, false});
    Answer(vb::vbOK);
    if (c.titleSet) {
      EXPECT_FALSE(WriteTitleSet());
      EXPECT_FALSE(fs::exists(out_ + "/VTS_01_0.IFO"));
    } else {
      // A bad manager template does not trouble the title-set writer, so that one must succeed
      // first. The recording must still be under its own name after the manager is refused.
      ASSERT_TRUE(WriteTitleSet());
      EXPECT_FALSE(WriteVideoManager());
      EXPECT_FALSE(fs::exists(out_ + "/VIDEO_TS.IFO"));
      EXPECT_TRUE(fs::exists(Tmp() + "/in/DVD_kel.vob"));
    }
    EXPECT_EQ(JobAbortFlag, vbTrue);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    std::ofstream(path, std::ios::binary) << kept;
  }
}

TEST_F(NavWriters, EarlierLongerFilesAreReplacedWhole) {
  Prepare({6, false, vobmux::AudioKind::Ac3, 1, true, false});
  // 98304 bytes is the size without a menu and 16384 the size with one. Writing over the old file
  // without cutting it would leave the longer size.
  std::ofstream(out_ + "/VIDEO_TS.IFO", std::ios::binary) << std::string(98304, 'x');
  std::ofstream(out_ + "/VTS_01_0.BUP", std::ios::binary) << std::string(300000, 'x');
  ASSERT_TRUE(WriteTitleSet());
  ASSERT_TRUE(WriteVideoManager());
  EXPECT_EQ(fs::file_size(out_ + "/VIDEO_TS.IFO"), 16384u);
  EXPECT_EQ(Read(out_ + "/VTS_01_0.IFO"), Read(out_ + "/VTS_01_0.BUP"));
  // Navigation files are made of whole 2048-byte sectors.
  EXPECT_EQ(fs::file_size(out_ + "/VTS_01_0.IFO") % 2048, 0u);
}

TEST_F(NavWriters, WriterCalledAgainWhileOneRunsIsRefused) {
  Prepare({6, false, vobmux::AudioKind::Ac3, 1, false, false});
  // -1 means the nested call never ran, which would make the test prove nothing; 0 means it ran
  // and was refused.
  int nested = -1;
  // Runs from the events the scan lets run.
  QTimer::singleShot(0, [&] { nested = WriteTitleSet() ? 1 : 0; });
  ASSERT_TRUE(WriteTitleSet());
  EXPECT_EQ(nested, 0);
  // The refused call must not raise the abort flag, which belongs to the job still running.
  EXPECT_EQ(JobAbortFlag, vbFalse);
  // Runs from the events the placement's wait lets run.
  nested = -1;
  // The two results are added as 1 and 2, so 0 can only mean that both nested calls were refused.
  QTimer::singleShot(0, [&] { nested = (WriteTitleSet() ? 1 : 0) + (WriteVideoManager() ? 2 : 0); });
  ASSERT_TRUE(WriteVideoManager());
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(JobAbortFlag, vbFalse);
  EXPECT_TRUE(dvdcheck::Inspect(out_).ok());
}

TEST_F(NavWriters, CopyByteTotalIsTheSetPlusTheMenuVob) {
  vobmux::MuxResult rec = Prepare({6, false, vobmux::AudioKind::Ac3, 3, true, false});
  ASSERT_TRUE(WriteTitleSet());
  // The total covers the menu VOB of the chosen logo slot as well, here slot 1, as set by Prepare.
  int64_t menuVob = static_cast<int64_t>(fs::file_size(Home() + "/MENU_VOB/Sample1/VTS_01_0.VOB"));
  EXPECT_EQ(CopyByteTotal, static_cast<int64_t>(rec.totalSectors) * 2048 + menuVob);
}

TEST_F(NavWriters, RecordingInTheWorkFolderIsRenamedInPlaceAndPlays) {
  // Stage 2's usual case: the work folder is the output VIDEO_TS folder.
  TestVobSet s;
  s.cells = 6;
  s.files = 3;
  // Prepare is not used, since it keeps input and output apart. Here the recording is muxed
  // straight into the output folder, so both combo boxes name the same place.
  out_ = Tmp() + "/work/VIDEO_TS";
  vobmux::MuxResult rec = MakeTestVobSet(out_, s);
  DVD_KEL_main().DVD_Menu_activity = vbTrue;
  Logo_choice().Logo_sample_flag = 1;
  IFO_main().Combo1()->SetText(Win(out_ + "/DVD_kel.vob"));
  IFO_main().Combo2()->SetText(Win(out_) + "\\");
  IFO_main().end_display_flag = vbFalse;
  ASSERT_TRUE(FindVobSet());
  ASSERT_TRUE(AcceptMultiVob());
  ASSERT_TRUE(WriteTitleSet());
  ASSERT_TRUE(WriteVideoManager());
  // The old names must be gone: a copy in place of a rename would leave the recording in the
  // folder twice.
  for (const char* gone : {"DVD_kel.vob", "DVD_kel2.vob", "DVD_kel3.vob"}) EXPECT_FALSE(fs::exists(out_ + "/" + gone));
  // fileBytes counts from 0 and the VTS names from 1, so entry 0 belongs to VTS_01_1.VOB.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fs::file_size(out_ + "/VTS_01_" + std::to_string(i + 1) + ".VOB"), rec.fileBytes[i]);
  EXPECT_EQ(IFO_main().Copy_vob, 2);
  dvdcheck::DiscInfo info = dvdcheck::Inspect(out_);
  EXPECT_TRUE(info.ok()) << info.Problems();
  dvdcheck::WalkResult w = dvdcheck::Walk(out_);
  EXPECT_TRUE(w.ok()) << w.Problems();
  EXPECT_EQ(w.TitleCells(1), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(w.ended);
}

TEST_F(NavWriters, ChosenLogoSlotGivesBothMenuTemplatesAndTheMenuVob) {
  // Slot 10 holds the only logo sample: nothing may come from slot 1.
  const std::string slot1 = Home() + "/MENU_VOB/Sample1", slot10 = Home() + "/MENU_VOB/Sample10";
  // The sample is moved, not just copied, so a writer that still read slot 1 would find nothing
  // and fail.
  for (const char* f : {"VTSM_PGC.IFO", "VTSM_VOBU.IFO", "VTS_01_0.VOB"}) {
    fs::copy_file(slot1 + "/" + f, slot10 + "/" + f);
    fs::remove(slot1 + "/" + f);
  }
  Prepare({6, false, vobmux::AudioKind::Ac3, 1, true, false});
  // This must follow Prepare, which puts the slot back to 1.
  Logo_choice().Logo_sample_flag = 10;
  ASSERT_TRUE(WriteTitleSet()) << ::testing::PrintToString(BoxTexts());
  ASSERT_TRUE(WriteVideoManager()) << ::testing::PrintToString(BoxTexts());
  std::string ifo = Read(out_ + "/VTS_01_0.IFO");
  std::string pgc = Read(slot10 + "/VTSM_PGC.IFO"), vobu = Read(slot10 + "/VTSM_VOBU.IFO");
  // The menu's PGC template goes in unchanged at 0x1800, which is sector 3 of the file (6144 /
  // 2048), and the VOBU template at 0x4000, sector 8.
  EXPECT_EQ(ifo.substr(0x1800, pgc.size()), pgc);
  EXPECT_EQ(ifo.substr(0x4000, vobu.size()), vobu);
  EXPECT_EQ(Read(out_ + "/VTS_01_0.VOB"), Read(slot10 + "/VTS_01_0.VOB"));
  EXPECT_TRUE(dvdcheck::Inspect(out_).ok());
}

TEST_F(NavWriters, MissingOrUnchosenTemplateEndsItsWriter) {
  const char* kTitleSetTrap = "There are errors during processing, Please see help menu.";
  const char* kManagerTrap = "There are system errors, please check your system!!!";
  // Either a template is removed or the logo slot is out of range. Slots 0 and 11 lie just outside
  // 1 to 10 and remove nothing, so their removed is a null pointer.
  struct Case {
    const char* removed;  // below the program folder, or nullptr
    double logoSlot;
    bool menu;
    bool titleSet;  // refused by WriteTitleSet, else by WriteVideoManager
  } cases[] = {
      {"MENU_VOB/VTS_TMAPT.ifo", 1, false, true},
      {nullptr, 0, true, true},   // no logo slot ever selected
      {nullptr, 11, true, true},
      {"MENU_VOB/Sample1/VTS_01_0.VOB", 1, true, true},
      {"MENU_VOB/VMGM_VOBU.ifo", 1, true, false},
      {"MENU_VOB/VIDEO_TS.VOB", 1, true, false},
      {"MENU_VOB/VMGM_PGC3.ifo", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed ? c.removed : "logo slot " + std::to_string(c.logoSlot));
    // The null pointer must not reach the string addition, so path and kept stay empty for the
    // slot cases.
    std::string path = c.removed ? Home() + "/" + c.removed : std::string();
    std::string kept = c.removed ? Read(path) : std::string();
    if (c.removed) fs::remove(path);
    fs::remove_all(Tmp() + "/in");
    fs::remove_all(Tmp() + "/out");
    script_.log.clear();
    Prepare({1, false, vobmux::AudioKind::Ac3, 1, c.menu, false});
    // Set after Prepare, which would otherwise overwrite the slot under test with 1.
    Logo_choice().Logo_sample_flag = c.logoSlot;
    Answer(vb::vbOK);
    if (c.titleSet) {
      EXPECT_FALSE(WriteTitleSet());
      EXPECT_FALSE(fs::exists(out_ + "/VTS_01_0.IFO"));
      EXPECT_FALSE(fs::exists(out_ + "/VTS_01_0.BUP"));
    } else {
      ASSERT_TRUE(WriteTitleSet());
      EXPECT_FALSE(WriteVideoManager());
      EXPECT_FALSE(fs::exists(out_ + "/VIDEO_TS.IFO"));
      EXPECT_FALSE(fs::exists(out_ + "/VIDEO_TS.BUP"));
      // The manager fails before the recording is placed: it is still in the input folder and has
      // no VTS name in the output.
      EXPECT_TRUE(fs::exists(Tmp() + "/in/DVD_kel.vob"));
      EXPECT_FALSE(fs::exists(out_ + "/VTS_01_1.VOB"));
    }
    EXPECT_EQ(JobAbortFlag, vbTrue);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.titleSet ? kTitleSetTrap : kManagerTrap});
    if (c.removed) {
      EXPECT_FALSE(fs::exists(path));  // never created in its place
      std::ofstream(path, std::ios::binary) << kept;
    }
  }
}

// Navigation files without their VOBs are no DVD: a writer or a placement that
// fails takes back what the job made in the output folder, and only that.
TEST_F(NavWriters, AFailedWriteOrPlacementLeavesNoNavigationFiles) {
  // fault brings about the failure just before the writers run. messages holds the expected boxes
  // and also sets how many OK answers are queued; the two interrupted cases show none.
  struct Case {
    const char* what;
    std::function<void(const std::string& out)> fault;  // before the writers
    bool titleSetFails;
    std::vector<std::string> messages;
    bool smallDisk = false;
  };
  // A folder at the backup's name blocks the writing of that file. The Stop is raised from a
  // timer, because a request set beforehand would be cleared by the title-set writer and the job
  // would go through.
  const Case cases[] = {
      {"the backup of the title set cannot be written",
       [](const std::string& out) { fs::create_directories(out + "/VTS_01_0.BUP"); }, true,
       {"There are errors during processing, Please see help menu."}},
      {"the copy of the set fails", [](const std::string&) { win::SetShellCopyCancelAfterForTests(0); }, false,
       {"Operation is cancelled ! ", "Operation Failed"}},
      {"a Stop during the stage",  // the title-set writer clears an earlier request
       [](const std::string&) { QTimer::singleShot(0, [] { CancelRequest = vbTrue; }); }, false, {}},
      {"a termination signal during the stage",
       [](const std::string&) { QTimer::singleShot(0, [] { vb::SetTerminationRequestedForTests(true); }); }, false,
       {}},
      {"the output disk cannot hold the set", [](const std::string&) {}, false, {"Disk space is not enough !!!"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Tmp() + "/in");
    fs::remove_all(Tmp() + "/out");
    script_.log.clear();
    vobmux::MuxResult rec = Prepare({6, false, vobmux::AudioKind::Ac3, 2, true, false});
    // Declared inside the loop, so the disk lives until the end of its round, after the checks
    // have read the folder on it.
    std::unique_ptr<SmallDisk> disk;
    if (c.smallDisk) {
      // Room for the navigation files, not for the copies.
      disk = std::make_unique<SmallDisk>(Tmp() + "/small", 1 << 20);
      if (!disk->Mounted()) {
        std::cout << "skipped without root: " << c.what << "\n";
        continue;
      }
      ASSERT_LT(rec.totalSectors * 2048, uint64_t(16) << 20);
      out_ = Tmp() + "/small/VIDEO_TS";
      fs::create_directories(out_);
      IFO_main().Combo2()->SetText(Win(out_));
    }
    // A file the job did not make, to show that the clean-up leaves it alone.
    std::ofstream(out_ + "/keep.txt") << "the operator's";
    const std::string input = Read(Tmp() + "/in/DVD_kel.vob");
    // Listed before the fault is planted, so the folder planted by the first case is not in the
    // list and has to be added further down.
    std::vector<std::string> before;
    for (auto& e : fs::directory_iterator(out_)) before.push_back(e.path().filename().string());
    c.fault(out_);
    for (size_t i = 0; i < c.messages.size(); ++i) Answer(vb::vbOK);
    // When the title set fails, the && keeps the video manager from starting.
    bool ok = WriteTitleSet() && WriteVideoManager();
    // The test hooks and the cancel request outlive the round, so they are put back at once,
    // before the checks; otherwise the next case would fail for the wrong reason.
    win::SetShellCopyCancelAfterForTests(-1);
    vb::SetTerminationRequestedForTests(false);
    CancelRequest = vbFalse;
    EXPECT_FALSE(ok);
    EXPECT_EQ(JobAbortFlag, vbTrue);
    EXPECT_EQ(BoxTexts(), c.messages);
    std::vector<std::string> after;
    for (auto& e : fs::directory_iterator(out_)) after.push_back(e.path().filename().string());
    if (c.titleSetFails) before.push_back("VTS_01_0.BUP");  // the planted folder stays
    // A directory iterator gives no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(Read(Tmp() + "/in/DVD_kel.vob"), input);
  }
}

// Links planted at the names the writers make are replaced, never written through.
TEST_F(NavWriters, LinksPlantedInTheOutputFolderAreNotFollowed) {
  Prepare({6, false, vobmux::AudioKind::Ac3, 1, true, false});
  const std::string victim = Tmp() + "/victim";
  std::ofstream(victim) << "precious";
  // The names cover the work file, a navigation file, a backup and a copied VOB. Writing through a
  // link would change the victim's text, which is compared below.
  for (const char* name : {"VOB_SAD.ifo", "VTS_01_0.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB"})
    fs::create_symlink(victim, out_ + "/" + name);
  ASSERT_TRUE(WriteTitleSet()) << ::testing::PrintToString(BoxTexts());
  ASSERT_TRUE(WriteVideoManager()) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(Read(victim), "precious");
  // symlink_status looks at the entry itself. Plain status would follow a link and report on its
  // target, so no link would ever be seen.
  for (auto& e : fs::directory_iterator(out_)) EXPECT_FALSE(fs::is_symlink(e.symlink_status())) << e.path();
  dvdcheck::DiscInfo info = dvdcheck::Inspect(out_);
  EXPECT_TRUE(info.ok()) << info.Problems();
}
