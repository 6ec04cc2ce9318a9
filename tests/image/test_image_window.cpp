// The "Create DVD image file" window: a dropped folder is listed, Save builds
// its image (with descriptor CRCs), the progress sweep and the countdown run.
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "image/folder_intake.h"
#include "outside_tools.h"
#include "platform/vb_events.h"
#include "platform/win_paths.h"
#include "strell_test.h"
#include "video_ts_folders.h"

namespace fs = std::filesystem;
using testfolders::Kind;

class ImageWindow : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    fs::create_directories(Home() + "/Tessid1.02/UDF_INIT_File");
    DVD_KEL_main().Load();
    DVD_KEL_main().Test_disk()->SetEnabled(false);
    Main_Menu().Drop_dir_name.clear();
    Main_Menu().remain_play_time = 0;
    Main_Menu().Opertion_Stop = vbFalse;
    JobAbortFlag = 0;
  }
  // Loads the window on a folder (the job form has none), as after a drop.
  void LoadOn(const std::string& hostFolder) {
    Main_Menu().Drop_dir_name = Win(hostFolder);
    Main_Menu().Load();
  }
  // Loads the window with no folder: the intake says so.
  void LoadEmpty() {
    Answer(vb::vbOK);
    Main_Menu().Load();
  }
  // A folder dropped on the list.
  void DropOnList(const std::string& hostFolder) { Main_Menu().DropVideoTsFolder({Win(hostFolder)}); }
  // Lets the window's timers run until it has unloaded (or `ms` have passed).
  void RunUntilUnloaded(int ms = 5000) {
    for (int i = 0; i < ms / 10 && Main_Menu().IsLoaded(); ++i) vb::WaitWithEvents(10 * 1000);
  }
};

TEST_F(ImageWindow, DroppedFolderIsListedAndSaveBuildsItsImage) {
  std::string folder = testfolders::Folder(Kind::WithMenus);
  ASSERT_FALSE(folder.empty());
  LoadEmpty();
  DropOnList(folder);
  EXPECT_EQ(Main_Menu().Drop_dir_name, Win(folder));
  std::vector<std::string> lines;
  for (int i = 0; i < Main_Menu().ListCount(); ++i) lines.push_back(Main_Menu().ListLine(i));
  for (const char* f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VIDEO_TS.VOB",
                        "VTS_01_0.VOB", "VTS_01_1.VOB"}) {
    bool listed = false;
    for (auto& l : lines) listed = listed || l.find(f) != std::string::npos;
    EXPECT_TRUE(listed) << f;
  }

  // "movie" becomes movie.dvi; the build runs with the sweep and ends by unloading.
  AnswerFile(Win(Tmp()) + "\\movie");
  Main_Menu().Command1()->click();
  EXPECT_EQ(Main_Menu().Save_UDF_File_Name, Win(Tmp()) + "\\movie.dvi");
  EXPECT_EQ(script_.fileLog.back().title, " Save your Image file !");
  EXPECT_EQ(Main_Menu().processing_stop, vbTrue);
  EXPECT_TRUE(Main_Menu().Timer11()->Enabled()) << "the next tick completes the display";
  EXPECT_FALSE(Main_Menu().Timer12()->Enabled());
  if (Main_Menu().Counter == 500) Answer(vb::vbOK);  // the completion box of a full sweep
  RunUntilUnloaded();
  EXPECT_FALSE(Main_Menu().IsLoaded());
  EXPECT_EQ(DVD_KEL_main().ProgressBar1()->Value(), 500);

  // A window build carries descriptor CRCs: 7z refuses an image without them.
  const std::string image = Tmp() + "/movie.dvi";
  auto z = outside::SevenZip(image);
  EXPECT_EQ(z.exitCode, 0) << z.raw;
  auto udf = outside::UdfInfo(image);
  EXPECT_EQ(udf.exitCode, 0) << udf.raw;
}

TEST_F(ImageWindow, ChosenNamesEndInDvi) {
  std::string folder = testfolders::Folder(Kind::OneTitleVob);
  ASSERT_FALSE(folder.empty());
  struct Case { std::string chosen, image; };
  const std::string dir = Win(Tmp());
  const Case cases[] = {{dir + "\\a", dir + "\\a.dvi"},
                        {dir + "\\b.DVI", dir + "\\b.dvi"},
                        {dir + "\\c.vob", dir + "\\c.dvi"},
                        {dir + "\\d.mpeg", dir + "\\d.mpeg.dvi"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    LoadOn(folder);
    AnswerFile(c.chosen);
    Main_Menu().CreateImageFromWindow();
    EXPECT_EQ(Main_Menu().Save_UDF_File_Name, c.image);
    EXPECT_TRUE(fs::exists(*win::TryToHost(c.image)));
    Main_Menu().Timer11()->SetEnabled(false);
    Main_Menu().Unload();
  }
}

TEST_F(ImageWindow, ExistingImageIsReplacedOnlyAfterYes) {
  std::string folder = testfolders::Folder(Kind::OneTitleVob);
  ASSERT_FALSE(folder.empty());
  const std::string image = Tmp() + "/old.dvi";
  std::ofstream(image) << "an earlier image";
  LoadOn(folder);
  AnswerFile(Win(image));
  Answer(vb::vbNo);
  Main_Menu().CreateImageFromWindow();
  EXPECT_EQ(BoxTexts().back(), Win(image) + " already exists,do you want to replace it?");
  EXPECT_EQ(Boxes().back().title, "MsgBox Demonstration");
  EXPECT_EQ(Boxes().back().style, vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2);
  EXPECT_EQ(Boxes().back().help, "image_window") << "its help opens the image window's page";
  EXPECT_EQ(fs::file_size(image), 16u);
  EXPECT_EQ(Main_Menu().StatusBar1()->SimpleText(), Win(image));

  AnswerFile(Win(image));
  Answer(vb::vbYes);
  Main_Menu().CreateImageFromWindow();
  EXPECT_GT(fs::file_size(image), 300u * 2048);

  // An empty file of that name is taken without a question.
  const std::string empty = Tmp() + "/empty.dvi";
  std::ofstream{empty};
  Main_Menu().Timer11()->SetEnabled(false);
  Main_Menu().Unload();
  LoadOn(folder);
  AnswerFile(Win(empty));
  size_t boxes = Boxes().size();
  Main_Menu().CreateImageFromWindow();
  EXPECT_EQ(Boxes().size(), boxes);
  EXPECT_GT(fs::file_size(empty), 300u * 2048);
}

TEST_F(ImageWindow, FailedBuildEndsTheDisplayWithoutAnnouncingAnImage) {
  const std::string src = Tmp() + "/dvd/VIDEO_TS";
  std::string source = testfolders::Folder(Kind::OneTitleVob);
  ASSERT_FALSE(source.empty());
  testfolders::CopyFolder(source, src);
  LoadOn(src);
  AnswerFile(Win(Tmp()) + "\\failed");
  Answer(vb::vbOK);
  // Runs when the build first lets events run, after it has listed the folder.
  QTimer::singleShot(0, [&] { fs::remove(src + "/VTS_01_0.BUP"); });
  Main_Menu().CreateImageFromWindow();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Interal error UDF-001."});
  EXPECT_FALSE(Main_Menu().Timer11()->Enabled());
  EXPECT_FALSE(Main_Menu().Timer12()->Enabled());
  // No later tick completes the sweep, says "Finished" or announces an image.
  vb::WaitWithEvents(200 * 1000);
  EXPECT_EQ(Boxes().size(), 1u);
  // Neither "  Finished !!!" nor "  Please waiting...": nothing is in progress.
  EXPECT_EQ(Main_Menu().StatusBar1()->SimpleText(), "");
  EXPECT_FALSE(fs::exists(Tmp() + "/failed.dvi"));
}

TEST_F(ImageWindow, BlankOrRefusedListDoesNotBuild) {
  // A folder that is no VIDEO_TS folder: the intake refuses it and blanks the list.
  fs::create_directories(Tmp() + "/notdvd");
  std::ofstream(Tmp() + "/notdvd/readme.txt") << "x";
  // The navigation files without a title VOB: listed, but the intake refuses them.
  const std::string noTitle = Tmp() + "/notitle/VIDEO_TS";
  std::string source = testfolders::Folder(Kind::OneTitleVob);
  ASSERT_FALSE(source.empty());
  testfolders::CopyFolder(source, noTitle);
  ASSERT_TRUE(fs::remove(noTitle + "/VTS_01_1.VOB"));
  struct Case {
    const char* what;
    std::string folder;  // dropped; empty: nothing dropped
    bool listed;         // the list shows files all the same
  };
  const Case cases[] = {
      {"nothing dropped", "", false},
      {"not a VIDEO_TS folder", Tmp() + "/notdvd", false},
      {"no title VOB", noTitle, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadEmpty();
    for (int i = 0; i < 8; ++i) Answer(vb::vbOK);  // the intake's own messages
    if (!c.folder.empty()) DropOnList(c.folder);
    EXPECT_EQ(Main_Menu().ListLine(0).find_first_not_of(' ') != std::string::npos, c.listed);
    size_t files = script_.fileLog.size();
    Main_Menu().CreateImageFromWindow();
    EXPECT_EQ(Main_Menu().StatusBar1()->SimpleText(), " It is empty in your box, Please put your files into the box!");
    EXPECT_EQ(script_.fileLog.size(), files) << "no Save dialog";
    script_.answers.clear();
    Main_Menu().Unload();
  }
}

TEST_F(ImageWindow, CountdownOfTheRemainingMinutes) {
  struct Case { int before; Flag stop; std::string caption; int after; bool running; bool loaded; };
  const Case cases[] = {
      {12, vbFalse, "Time remaining: 11  Min", 11, true, true},
      {12, vbTrue, "Time remaining: 11  Min", 11, true, false},
      {1, vbFalse, "Time remaining: 1 Min", 0, false, true},
      {0, vbFalse, "Time remaining: 1  Min", 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    LoadEmpty();
    Main_Menu().remain_play_time = c.before;
    Main_Menu().Opertion_Stop = c.stop;
    Main_Menu().CountDownImageTime();
    EXPECT_EQ(DVD_KEL_main().Label10()->Caption(), c.caption);
    EXPECT_EQ(Main_Menu().remain_play_time, c.after);
    EXPECT_EQ(Main_Menu().IsLoaded(), c.loaded);
    if (c.loaded) {
      EXPECT_EQ(Main_Menu().Timer12()->Enabled(), c.running);
    }
    Main_Menu().Unload();
    Main_Menu().Opertion_Stop = vbFalse;
  }
}

TEST_F(ImageWindow, SweepRunsWhileTheBuildRunsAndCompletesAfterIt) {
  LoadEmpty();
  auto* bar = DVD_KEL_main().ProgressBar1();
  bar->SetMin(0);
  bar->SetMax(500);
  Main_Menu().Processing_Stop_value = 500;
  Main_Menu().processing_stop = vbFalse;
  Main_Menu().Counter = 499;
  Main_Menu().AnimateImageProgress();
  EXPECT_EQ(bar->Value(), 500);
  Main_Menu().AnimateImageProgress();
  EXPECT_EQ(Main_Menu().Counter, 1);
  EXPECT_EQ(bar->Value(), 0);

  Main_Menu().Counter = 120;
  Main_Menu().processing_stop = vbTrue;
  Main_Menu().AnimateImageProgress();
  EXPECT_EQ(bar->Value(), 500);
  EXPECT_FALSE(Main_Menu().IsLoaded());
}
