// The placement of the menu VOBs and the VOB set after VIDEO_TS.IFO: copy,
// rename in place, stale menu VOBs, and the refusals that must leave the input
// set and the output folder exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/vob_placement.h"
#include "platform/vb_error.h"
#include "platform/win_shell.h"
#include "settings/Logo_choice.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

// Sizes are given in sectors of 2048 bytes. A different fill character per file lets a content
// comparison tell the files apart.
void Put(const std::string& hostPath, size_t sectors, char fill) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary) << std::string(sectors * 2048, fill);
}

std::string Read(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder with its content.
Tree Snapshot(const std::string& folder) {
  // Keys are paths relative to the folder and keep their letter case, so comparing two trees shows
  // added, removed, renamed and changed files. Empty directories are not recorded, and a missing
  // folder gives an empty tree.
  Tree t;
  if (!fs::exists(folder)) return t;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) t[fs::relative(e.path(), folder).string()] = Read(e.path().string());
  return t;
}

class PlacementTest : public StrellTest {
public:
  void SetUp() override {
    StrellTest::SetUp();
    in_ = Tmp() + "/in";
    out_ = Tmp() + "/out/VIDEO_TS";
    fs::create_directories(in_);
    fs::create_directories(out_);
    Put(out_ + "/VIDEO_TS.IFO", 8, 'I');
    Put(out_ + "/VOB_SAD.ifo", 1, 'S');
    // The menu VOBs of the MenuTemplateSet (logo slot 2 chosen).
    Put(Home() + "/MENU_VOB/VIDEO_TS.VOB", 3, 'M');
    Put(Home() + "/MENU_VOB/Sample2/VTS_01_0.VOB", 5, 'L');
    Logo_choice().Logo_sample_flag = 2;
    DVD_KEL_main().DVD_Menu_activity = vbFalse;
    JobAbortFlag = vbFalse;
    CancelRequest = vbFalse;
    CancelFlag = vbFalse;
    IFO_main().processing_vob_ready = vbTrue;
    // A successful placement is expected to leave Copy_vob at this value of 2.
    IFO_main().Copy_vob_keeper = 2;
  }

  // A VOB set of files named base1.vob, base2.vob ... in `folder`.
  void MakeSet(const std::string& folder, const std::string& base, int files) {
    // The globals and form fields filled here stand in for the scan of the input folder. They must
    // agree with the files on disk, since PlaceVobFiles works from both.
    VobFileCount = static_cast<int16_t>(files);
    VobBaseName = base;
    CopyByteTotal = 0;
    // Names from a longer set of an earlier test would otherwise remain behind the new ones.
    for (int i = 1; i <= kMaxVobFiles; ++i) VobFileNames[i].clear();
    for (int i = 1; i <= files; ++i) {
      VobFileNames[i] = base + std::to_string(i) + ".vob";
      // Every file gets its own size and digit: for three files that is 3, 4 and 5 sectors of '1',
      // '2' and '3', together 12 sectors or 24576 bytes in CopyByteTotal.
      Put(folder + "/" + VobFileNames[i], 2 + i, static_cast<char>('0' + i));
      CopyByteTotal += (2 + i) * 2048;
    }
    IFO_main().VOB_Directory = Win(folder);
    IFO_main().Combo1()->SetText(Win(folder) + "\\" + VobFileNames[1]);
    // The output path ends in a backslash while VOB_Directory has none, so a comparison of the two
    // folders has to allow for that.
    IFO_main().Combo2()->SetText(Win(out_) + "\\");
  }
  // The same set, placed in the output folder itself (rename in place).
  void MakeSetInOutput(const std::string& base, int files) {
    MakeSet(out_, base, files);
  }

  std::string in_, out_;
};

}  // namespace

TEST_F(PlacementTest, CopyModeCopiesTheSetUnderItsDvdNamesAndKeepsTheInputs) {
  MakeSet(in_, "movie", 3);
  // Taken before the call, this serves both as proof that the inputs stay untouched and as the
  // expected content of the copies.
  Tree inputs = Snapshot(in_);
  ASSERT_TRUE(PlaceVobFiles());
  EXPECT_EQ(JobAbortFlag, vbFalse);
  EXPECT_EQ(Snapshot(in_), inputs);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Read(out_ + "/VTS_01_" + std::to_string(i) + ".VOB"), inputs["movie" + std::to_string(i) + ".vob"]);
  EXPECT_FALSE(fs::exists(out_ + "/VOB_SAD.ifo"));
  EXPECT_EQ(IFO_main().Copy_vob, 2);
  EXPECT_EQ(IFO_main().processing_stop, vbTrue);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PlacementTest, SameFolderRenamesInPlace) {
  MakeSetInOutput("movie", 3);
  // The folders match without regard to letter case.
  std::string out = IFO_main().Combo2()->Text();
  // Only the text in the box is lowered; the folder on disk keeps its name. The cast to unsigned
  // char is needed because tolower is undefined for negative values.
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  IFO_main().Combo2()->SetText(out);
  Tree before = Snapshot(out_);
  ASSERT_TRUE(PlaceVobFiles());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(fs::exists(out_ + "/movie" + std::to_string(i) + ".vob"));
    EXPECT_EQ(Read(out_ + "/VTS_01_" + std::to_string(i) + ".VOB"), before["movie" + std::to_string(i) + ".vob"]);
  }
  EXPECT_EQ(IFO_main().Copy_vob, 2);
}

TEST_F(PlacementTest, SetAlreadyUnderItsDvdNamesKeepsThem) {
  // The files are called VTS_01_1.vob and VTS_01_2.vob, which differ from the DVD names only in
  // the case of the extension. The tree comparison is case-sensitive, so it also shows that the
  // extension is left as it was.
  MakeSetInOutput("VTS_01_", 2);
  Tree before = Snapshot(out_);
  ASSERT_TRUE(PlaceVobFiles());
  before.erase("VOB_SAD.ifo");
  EXPECT_EQ(Snapshot(out_), before);
}

TEST_F(PlacementTest, MenuVariantCopiesTheMenuVobsOverStaleCopies) {
  DVD_KEL_main().DVD_Menu_activity = vbTrue;
  MakeSet(in_, "movie", 1);
  // One sector of 'x' differs from the five sectors of 'L' in the chosen slot, so a stale file
  // that was kept would fail the comparison.
  Put(out_ + "/VTS_01_0.VOB", 1, 'x');
  ASSERT_TRUE(PlaceVobFiles());
  EXPECT_EQ(Read(out_ + "/VIDEO_TS.VOB"), Read(Home() + "/MENU_VOB/VIDEO_TS.VOB"));
  EXPECT_EQ(Read(out_ + "/VTS_01_0.VOB"), Read(Home() + "/MENU_VOB/Sample2/VTS_01_0.VOB"));
  EXPECT_TRUE(fs::exists(out_ + "/VTS_01_1.VOB"));
}

TEST_F(PlacementTest, NoMenuVariantRemovesStaleMenuVobsOfExactlyThatName) {
  MakeSet(in_, "movie", 1);
  Put(out_ + "/VIDEO_TS.VOB", 1, 'x');
  // The same name in lower case is a different file on the case-sensitive host, and it must
  // survive the removal.
  Put(out_ + "/vts_01_0.vob", 1, 'y');
  ASSERT_TRUE(PlaceVobFiles());
  EXPECT_FALSE(fs::exists(out_ + "/VIDEO_TS.VOB"));
  EXPECT_TRUE(fs::exists(out_ + "/vts_01_0.vob"));
}

// Each row arranges one conflict and names the single message it must raise. The obstacle often
// concerns a later file or a later step, so a check made only when that step is reached would
// already have changed the folders.
TEST_F(PlacementTest, RefusalsLeaveInputAndOutputAsTheyWere) {
  struct Case {
    const char* name;
    bool menu;
    std::function<void(PlacementTest&)> arrange;
    const char* message;
  } cases[] = {
      {"copy target exists", false,
       [](PlacementTest& t) {
         t.MakeSet(t.in_, "movie", 3);
         Put(t.out_ + "/VTS_01_2.VOB", 1, 'o');
       },
       "VTS_01_2.VOB already exists in the output directory, please remove it or choose another output "
       "directory !!!"},
      {"rename target exists", false,
       [](PlacementTest& t) {
         // Here the last target is blocked. Renaming as it goes would have moved movie1.vob and
         // movie2.vob before the conflict was found.
         t.MakeSetInOutput("movie", 3);
         Put(t.out_ + "/VTS_01_3.VOB", 1, 'o');
       },
       "VTS_01_3.VOB already exists in the output directory, please remove it or choose another output "
       "directory !!!"},
      {"menu VOB copy over an input", true,
       [](PlacementTest& t) {
         // With the menu on, the template's VTS_01_0.VOB would be copied over the user's only
         // input file.
         t.MakeSetInOutput("VTS_01_", 1);
         VobFileNames[1] = "VTS_01_0.VOB";  // a set found from VTS_01_0.VOB alone
         fs::rename(t.out_ + "/VTS_01_1.vob", t.out_ + "/VTS_01_0.VOB");
       },
       "VTS_01_0.VOB in the output directory is one of your VOB files, it can not be replaced !!!"},
      {"stale menu VOB delete of an input", false,
       [](PlacementTest& t) {
         // MakeSet always appends a number and an extension, so the file starts as
         // VIDEO_TS.VOB1.vob and is then renamed. With the menu off, it would look like a stale
         // menu VOB and be deleted.
         t.MakeSetInOutput("VIDEO_TS.VOB", 1);
         VobFileNames[1] = "VIDEO_TS.VOB";
         fs::rename(t.out_ + "/VIDEO_TS.VOB1.vob", t.out_ + "/VIDEO_TS.VOB");
       },
       "VIDEO_TS.VOB in the output directory is one of your VOB files, it can not be replaced !!!"},
      {"no room for the copy", true,
       [](PlacementTest& t) {
         t.MakeSet(t.in_, "movie", 2);
         // The LL suffix makes the product 64-bit; it is about 4.4 TB and would overflow a 32-bit
         // int. The menu is on in this case, so the space test must also come before the menu VOBs
         // are copied.
         CopyByteTotal = 0x7FFFFFFFLL * 2048;  // as many blocks as a drive can report
       },
       "Disk space is not enough !!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log gathers messages across cases, and each case expects exactly one.
    script_.log.clear();
    fs::remove_all(in_);
    fs::remove_all(out_);
    fs::create_directories(in_);
    fs::create_directories(out_);
    Put(out_ + "/VIDEO_TS.IFO", 8, 'I');
    JobAbortFlag = vbFalse;
    DVD_KEL_main().DVD_Menu_activity = c.menu ? vbTrue : vbFalse;
    c.arrange(*this);
    Answer(vb::vbOK);
    // Taken after the arrangement and right before the call, so the conflicting files count as
    // part of the state to preserve.
    Tree in = Snapshot(in_), out = Snapshot(out_);
    EXPECT_FALSE(PlaceVobFiles());
    EXPECT_EQ(JobAbortFlag, vbTrue);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Snapshot(in_), in);
    EXPECT_EQ(Snapshot(out_), out);
  }
}

TEST_F(PlacementTest, MissingMenuVobEndsBeforeAnythingIsPlaced) {
  DVD_KEL_main().DVD_Menu_activity = vbTrue;
  Logo_choice().Logo_sample_flag = 7;  // a slot without a menu VOB
  MakeSet(in_, "movie", 2);
  // The template's VIDEO_TS.VOB does exist, yet it must not be copied either: both menu sources
  // have to be found before the first file is written.
  EXPECT_THROW(PlaceVobFiles(), vb::RuntimeError);
  EXPECT_FALSE(fs::exists(out_ + "/VIDEO_TS.VOB"));
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_1.VOB"));
}

TEST_F(PlacementTest, FailedCopyStopsTheLoopAndFailsTheJob) {
  MakeSet(in_, "movie", 3);
  fs::remove(in_ + "/movie2.vob");  // gone since the scan
  // All three marks start set, so finding them cleared below proves that the failing path resets
  // them.
  IFO_main().key_pressing_flay1 = IFO_main().key_press_Entry = IFO_main().key_pressing_flay2 = vbTrue;
  Answer(vb::vbOK);
  EXPECT_FALSE(PlaceVobFiles());
  EXPECT_EQ(JobAbortFlag, vbTrue);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Operation is cancelled ! "});
  // The first file was copied before the failure and stays in the output; there is no rollback.
  // The third is never tried.
  EXPECT_TRUE(fs::exists(out_ + "/VTS_01_1.VOB"));
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_2.VOB"));
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_3.VOB"));
  // The typing marks are cleared for the next run after a failed copy too.
  EXPECT_EQ(IFO_main().key_pressing_flay1, vbFalse);
  EXPECT_EQ(IFO_main().key_press_Entry, vbFalse);
  EXPECT_EQ(IFO_main().key_pressing_flay2, vbFalse);
}

TEST_F(PlacementTest, CancelledCopyShowsBothMessagesAndFailsTheJob) {
  MakeSet(in_, "movie", 2);
  // The setting outlasts the call, so -1 is put back before the expectations.
  win::SetShellCopyCancelAfterForTests(1);
  Answer(vb::vbOK);
  Answer(vb::vbOK);
  EXPECT_FALSE(PlaceVobFiles());
  win::SetShellCopyCancelAfterForTests(-1);
  EXPECT_EQ(JobAbortFlag, vbTrue);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Operation is cancelled ! ", "Operation Failed"}));
  // A copy cancelled during the first file must not leave a partial target behind.
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_1.VOB"));
}

TEST_F(PlacementTest, CancelWhileTheProgressEndsPlacesNothing) {
  MakeSet(in_, "movie", 2);
  DVD_KEL_main().DVD_Menu_activity = vbTrue;
  // Together with the running timer, this puts the call in the progress stage that precedes
  // placement. The cancel is already pending, so the call has to return from there without copying
  // anything, and no message box is expected.
  IFO_main().processing_vob_ready = vbFalse;
  IFO_main().Counter = 1;
  IFO_main().Timer2()->SetEnabled(true);
  CancelFlag = vbTrue;  // as the cancel bridge leaves it after Stop
  EXPECT_FALSE(PlaceVobFiles());
  EXPECT_EQ(JobAbortFlag, vbTrue);
  EXPECT_FALSE(IFO_main().Timer1()->Enabled());
  EXPECT_FALSE(IFO_main().Timer2()->Enabled());
  // The cancelled run still removes VOB_SAD.ifo, although none of the VOBs were placed.
  EXPECT_FALSE(fs::exists(out_ + "/VOB_SAD.ifo"));
  EXPECT_FALSE(fs::exists(out_ + "/VIDEO_TS.VOB"));
  EXPECT_FALSE(fs::exists(out_ + "/VTS_01_1.VOB"));
}

TEST_F(PlacementTest, FreeSpaceTestIsStrict) {
  // A drive on a file system without free blocks: a set of as many blocks as
  // are free (none) does not fit; one block on the test's own drive does.
  fs::create_directory_symlink("/proc", Home() + "/dosdevices/p:");
  struct Case {
    std::string output;
    int64_t bytes;
    int64_t blocks;
    Flag fits;
  } cases[] = {
      {"P:\\VIDEO_TS\\", 0, 0, vbFalse},
      {Win(out_) + "\\", 1, 1, vbTrue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    IFO_main().Combo2()->SetText(c.output);
    CopyByteTotal = c.bytes;
    // The flag starts as the opposite of the expected result, so a call that never sets it fails
    // the test.
    FitsOnDisk = c.fits == vbTrue ? vbFalse : vbTrue;
    CheckOutputDiskSpace();
    // The call turns CopyByteTotal from bytes into blocks in place, rounding up: 1 byte becomes 1
    // block and 0 stays 0. It must therefore run only once per total.
    EXPECT_EQ(CopyByteTotal, c.blocks);
    EXPECT_EQ(FitsOnDisk, c.fits);
    EXPECT_TRUE(BoxTexts().empty());
  }
  EXPECT_GT(FreeBlocks, 0);  // the last case measured a real drive
}
