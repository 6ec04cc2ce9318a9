// The start-up pages, the work folder's page, dialog and retarget, the main
// window's start-up and the shutdown.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "common/job_members.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "console/automation.h"
#include "console/main_startup.h"
#include "console/shutdown.h"
#include "console/startup_dialogs.h"
#include "formats/halv_project.h"
#include "platform/vb_app.h"
#include "platform/vb_error.h"
#include "platform/win_dll.h"
#include "platform/win_paths.h"
#include "production/UDF_COPY.h"
#include "production/disc_counter.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

// Runs the real forms from the first start-up page to the shutdown, with scripted answers in place
// of a user. A case queues its answers with Answer or AnswerFile, presses controls, then checks
// captions, message boxes, shared state and files. An answer must be queued before the press that
// raises its box, because the press returns only when the box is done. Forms and state structures
// are shared by all cases, so SetUp resets what start-up reads, and a case that opens the window
// repeatedly unloads the forms in between. Drive D: is a host folder, so a path typed in a dialog
// can be checked on disk. The last case parses automation text and opens no form.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class StartUp : public StrellTest {
protected:
  // The base set-up runs first because the steps after it use its home and temporary folders.
  void SetUp() override {
    StrellTest::SetUp();
    // The fake disk tool is found through this folder, so it must be set before a page asks for
    // the free space.
    win::SetLibrarySearchFolderForTests(FAKE_DISKTOOL_DIR);
    // D: is a folder of the test (the fake disk tool gives it 7168 MB).
    d_ = Tmp() + "/d";
    fs::create_directories(d_);
    // Through this link D:\Movies in a dialog and d_/Movies on the host are the same folder.
    fs::create_symlink(d_, Home() + "/dosdevices/d:");
    auto& m = DVD_KEL_main();
    // With no hook the main window opens without starting an encoder. A case that needs one sets
    // its own.
    m.StartEncoder = nullptr;
    // Closing the main window runs the real shutdown, settings files included.
    m.OnShutdown = ShutDownMainWindow;
    m.Freeze_exit = vbFalse;
    work_directory().work_directory.clear();
    // These structures outlive a case. Without the reset, a region or copy choice made in one case
    // would show up in the next.
    Keep_copy_info_state() = {};
    UDF_COPY_state() = {};
    Set_region_code_state() = {};
    Advanced_table().advanced_ok_flag = vbFalse;
  }
  // The hooks may capture a case's local variables by reference. They are dropped before the base
  // tear-down so that nothing can call them after those locals are gone.
  void TearDown() override {
    DVD_KEL_main().StartEncoder = nullptr;
    DVD_KEL_main().OnShutdown = nullptr;
    StrellTest::TearDown();
  }
  // The settings file with `folder` on line 1 and the shipped rest.
  void KeepFolder(const std::string& folder) {
    // The rest comes from the template and not from the current file, so repeated calls do not
    // build on each other. The folder goes in unchecked, which lets a case plant one the program
    // must refuse.
    std::string kept = ReadAll(SourceDir() + "/templates/parameter_keeper");
    WriteAll(Home() + "/parameter_keeper", "\"" + folder + "\",0\r\n" + kept.substr(kept.find("\r\n") + 2));
  }
  // Both files in one string, so that one comparison shows whether either has changed.
  std::string Settings() { return ReadAll(Home() + "/parameter_keeper") + ReadAll(Home() + "/Logo_name_keeper"); }
  std::string d_;
};

TEST_F(StartUp, PagesChainAndKeepTheirChoices) {
  // A value no page would leave here: the 0 expected below proves that opening the pages reset it.
  UDF_COPY_state().Copy_dvd_disc_mum = 5;
  DVD_copy_right().Show();
  EXPECT_FALSE(DVD_copy_right_state().SN_number.empty());
  EXPECT_TRUE(Welcome().Visible());
  // The first page loads the session page without showing it. It appears when the first page is
  // accepted.
  EXPECT_TRUE(Keep_copy_info().IsLoaded());
  EXPECT_FALSE(Keep_copy_info().Visible());
  EXPECT_TRUE(Keep_copy_info().Option1()->Value());
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum, 0);
  EXPECT_EQ(DVD_copy_right().Label(1)->Caption(), "Warning:");
  EXPECT_EQ(DVD_copy_right().Label(5)->Caption(), "have permission to copy from the copyright owner, you may be ");

  DVD_copy_right().Command1()->click();
  EXPECT_FALSE(DVD_copy_right().IsLoaded());
  ASSERT_TRUE(Keep_copy_info().Visible());

  // A copy session whose image dialog is cancelled runs as a new recording.
  Keep_copy_info().Option2()->SetValue(true);
  // The option sets the flag as soon as it is chosen, before the page's button is pressed.
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbTrue);
  // No file name stands for a cancelled file dialog.
  AnswerFile(std::nullopt);
  Keep_copy_info().Command1()->click();
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum, 1);
  // The number and its kept copy must both be 1, or the session would go on as a mix of copy and
  // new recording.
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_keep, 1);
  EXPECT_FALSE(UDF_COPY().IsLoaded());
  EXPECT_FALSE(Keep_copy_info().IsLoaded());
  ASSERT_TRUE(Set_region_code().Visible());
  EXPECT_EQ(Set_region_code().Combo1()->Text(), "ALL");
  EXPECT_EQ(Set_region_code().Combo1()->ListCount(), 7);
  // The list counts from 0, so the last of its seven entries is number 6.
  EXPECT_EQ(Set_region_code().Combo1()->List(6), "ALL");

  // Back loads the page afresh; a second copy choice asks for the image again.
  Set_region_code().Command1()->click();
  ASSERT_TRUE(Keep_copy_info().Visible());
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum, 0);
  Keep_copy_info().Option2()->SetValue(true);
  const std::string image = Tmp() + "/old.dvi";
  WriteAll(image, "image");
  // A file that is no disc image is refused, as a cancel.
  AnswerFile(Win(image));
  Answer(vb::vbOK);
  Keep_copy_info().Command1()->click();
  EXPECT_EQ(BoxTexts().back(), "Please choose an existing DVD image file!");
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
  EXPECT_EQ(UDF_COPY_state().Copy_file_open_flag, vbFalse);
  Set_region_code().Command1()->click();
  Keep_copy_info().Option2()->SetValue(true);
  WriteTinyDiscImage(image);
  AnswerFile(Win(image));
  Keep_copy_info().Command1()->click();
  // Three dialogs so far: the cancelled one, the one answered with a plain text file and the one
  // answered with a real image.
  EXPECT_EQ(script_.fileLog.size(), 3u);
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbTrue);
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_file_name, Win(image));
  EXPECT_EQ(UDF_COPY_state().Copy_file_open_flag, vbTrue);

  // A region the settings file cannot hold is refused where it is typed.
  const std::string kept = Set_region_code_state().keep_region_code1;
  // In the settings file a quote would close the value early, and a line break would split its
  // line in two.
  for (const char* bad : {"A\"LL", "1\n2"}) {
    Answer(vb::vbOK);
    Set_region_code().Combo1()->SetText(bad);
    Set_region_code().Command2()->click();
    EXPECT_EQ(BoxTexts().back(),
              "A region code may not hold a double quote or a line break, please select another region code!");
    EXPECT_EQ(Boxes().back().title, "Message");
    EXPECT_TRUE(Set_region_code().Visible()) << "the page stays";
    EXPECT_EQ(Set_region_code_state().keep_region_code1, kept);
  }

  // Any other region is taken as typed.
  Set_region_code().Combo1()->SetText("9x");
  Set_region_code().Command2()->click();
  EXPECT_EQ(Set_region_code_state().keep_region_code1, "9x");
  EXPECT_FALSE(Set_region_code().IsLoaded());
  EXPECT_TRUE(Set_work_directory().Visible());
  EXPECT_EQ(Set_work_directory().Label1()->Caption(), "C:\\User\\VIDEO_TS\\");
  // The flag is still false because the work folder page has only been shown. It turns true once
  // its Next has gone through.
  EXPECT_EQ(Set_work_directory().First_check, vbFalse);
}

// Every way out of a page ends the program, its own button, Esc and a window
// manager's close box alike: none may leave the splash alone on the screen.
TEST_F(StartUp, ExitAndRefusalEndAtOnceAndSaveNothing) {
  const std::string before = Settings();
  // open shows a page directly, without the pages before it, and press is that page's own way out.
  struct Case { const char* name; vb::Form* page; std::function<void()> open, press; };
  const Case cases[] = {
      {"I don't agree", &DVD_copy_right(), [] { DVD_copy_right().Show(); },
       [] { DVD_copy_right().Command2()->click(); }},
      {"session Exit", &Keep_copy_info(), [] { Keep_copy_info().Show(); }, [] { Keep_copy_info().SessionTypeExit(); }},
      {"region Exit", &Set_region_code(), [] { Set_region_code().Show(); }, [] { Set_region_code().RegionCodeExit(); }},
      {"work folder Exit", &Set_work_directory(), [] { Set_work_directory().Show(); },
       [] { Set_work_directory().WorkDirectoryExit(); }},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"its button", c.press},
        {"Esc",
         [&] {
           // A key reaches a window dependably only when it is active. The wait is bounded and its
           // result ignored, so a platform that never activates windows still gets the key.
           c.page->Window()->activateWindow();
           (void)QTest::qWaitForWindowActive(c.page->Window(), 1000);
           QTest::keyClick(c.page->Window(), Qt::Key_Escape);
         }},
        {"the close box", [&] { c.page->Window()->close(); }},
    };
    for (const auto& [way, act] : ways) {
      SCOPED_TRACE(std::string(c.name) + " by " + way);
      c.open();
      // In the tests the end of the program is an exception. It cuts the handler short there, as a
      // real exit would.
      EXPECT_THROW(act(), EndProcessCalled);
      // The exception can leave the page loaded, so the forms are cleared before the next way out
      // opens it again.
      vb::Form::UnloadAllForTests();
    }
  }
  // One check after all twelve exits: had any of them saved, the text would differ.
  EXPECT_EQ(Settings(), before);
  EXPECT_FALSE(DVD_KEL_main().IsLoaded());

  // The splash has no way out of its own: it stays until the main window's start.
  Welcome().Show();
  Welcome().Window()->close();
  EXPECT_TRUE(Welcome().Visible());
}

// Enter presses a page's default button from wherever the focus is when the
// page opens; the dialog takes Enter for "OK" and Esc for "Cancel".
TEST_F(StartUp, PagesAndTheDirectoryDialogTakeEnterAndEsc) {
  // Sends the key to the control that has the focus, not to the window, since the default button
  // must react from there. A failed assertion in here leaves only the lambda, and the case runs
  // on.
  auto key = [](vb::Form& f, Qt::Key k) {
    f.Window()->activateWindow();
    (void)QTest::qWaitForWindowActive(f.Window(), 1000);
    QWidget* at = f.Window()->focusWidget();
    ASSERT_NE(at, nullptr) << f.FormName() << " opens with no control focused";
    QTest::keyClick(at, k);
  };
  Keep_copy_info().Show();
  EXPECT_EQ(Keep_copy_info().Window()->focusWidget(), Keep_copy_info().Option1());
  key(Keep_copy_info(), Qt::Key_Return);
  ASSERT_TRUE(Set_region_code().Visible());
  EXPECT_FALSE(Keep_copy_info().IsLoaded());
  QWidget* inRegion = Set_region_code().Window()->focusWidget();
  // An editable combo box may hand the focus to the edit field inside it, so a child of the box
  // counts as well.
  EXPECT_TRUE(inRegion == Set_region_code().Combo1() || Set_region_code().Combo1()->isAncestorOf(inRegion));
  key(Set_region_code(), Qt::Key_Return);
  EXPECT_EQ(Set_region_code_state().keep_region_code1, "ALL");
  ASSERT_TRUE(Set_work_directory().Visible());
  EXPECT_EQ(Set_work_directory().Window()->focusWidget(), Set_work_directory().Command2()) << "Next, the default";

  fs::create_directories(d_ + "/Movies");
  Set_work_directory().Command4()->click();
  ASSERT_TRUE(work_directory().Visible());
  // The typed folder exists and would be accepted, so the unchanged label below can only come from
  // Esc.
  work_directory().Text1()->SetText("D:\\Movies");
  key(work_directory(), Qt::Key_Escape);
  EXPECT_FALSE(work_directory().IsLoaded());
  EXPECT_EQ(Set_work_directory().Label1()->Caption(), "C:\\User\\VIDEO_TS\\") << "Cancel changes nothing";
  Set_work_directory().Command4()->click();
  work_directory().Text1()->SetText("D:\\Movies");
  // The focus goes into the text field, so that Enter is proved to work from there and not only
  // from the button.
  work_directory().Text1()->setFocus();
  key(work_directory(), Qt::Key_Return);
  EXPECT_FALSE(work_directory().IsLoaded());
  EXPECT_EQ(Set_work_directory().Label1()->Caption(), "D:\\Movies\\VIDEO_TS\\");
}

// The splash stays behind every start-up page and the encoder notice: no
// page's top or bottom edge may cut through its white texts.
TEST_F(StartUp, NoPageEdgeCutsTheSplashTexts) {
  Welcome().Show();
  const QRect splash = Welcome().Window()->geometry();
  // The picture is taken before a page opens, so it holds the splash alone.
  const QImage picture = Welcome().Window()->grab().toImage();
  vb::Form* pages[] = {&DVD_copy_right(), &Keep_copy_info(), &Set_region_code(), &Set_work_directory(),
                       &first_init_show()};
  for (vb::Form* page : pages) {
    page->Show();
    // The page's place is turned from screen to splash coordinates, the ones the picture uses.
    const QRect at = page->Window()->geometry().translated(-splash.topLeft());
    int white = 0;
    // Four rows are searched around each edge, from two above to one below: an edge at 100 covers
    // rows 98 to 101. Rows and columns outside the picture are skipped.
    for (int edge : {at.top(), at.bottom()})
      for (int y = edge - 2; y <= edge + 1; ++y)
        for (int x = std::max(at.left(), 0); y >= 0 && y < picture.height() && x <= at.right() && x < picture.width();
             ++x) {
          QColor c = picture.pixelColor(x, y);
          // The limit lies a little below full white so that the softened rims of letters count
          // too.
          if (c.red() >= 245 && c.green() >= 245 && c.blue() >= 245) ++white;
        }
    EXPECT_EQ(white, 0) << page->FormName() << " at " << at.top() << ".." << at.bottom();
    page->Unload();
  }
}

// A second start is told so before it reaches the encoder board.
TEST_F(StartUp, SecondInstanceIsRefusedBeforeTheBoardIsRead) {
  // A flock lock belongs to the opened file and not to the process. The lock held through this
  // descriptor therefore looks like another station's, although it is taken in the same process.
  const int fd = ::open((Home() + "/.instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  // A marker: reading the board would replace it, so finding it again shows that the refusal came
  // first.
  DVD_copy_right_state().SN_number = "untouched";
  Answer(vb::vbOK);
  // Caught by hand because the exit code has to be looked at as well.
  try {
    DVD_copy_right().Show();
    ADD_FAILURE() << "a second station must end";
  } catch (const EndProcessCalled& e) {
    EXPECT_EQ(e.code, 1) << "refused: a script must be able to tell";
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Strell-DVD has been run!!!"});
  EXPECT_EQ(Boxes()[0].title, "Message");
  EXPECT_EQ(DVD_copy_right_state().SN_number, "untouched");
  EXPECT_FALSE(Welcome().IsLoaded());
  ::close(fd);
}

// A file dialog whose kept folder is gone opens on the work folder's drive:
// the one kept at start-up, then the main window's.
TEST_F(StartUp, FileDialogsFallBackOnTheWorkFoldersDrive) {
  vb::FileDialogRequest req;
  req.initialDir = "C:\\Gone\\";
  KeepFolder("D:\\Old\\VIDEO_TS\\");
  // The two are compared as folders on disk, not as text, since D: is a link and one folder has
  // two names.
  EXPECT_TRUE(fs::equivalent(vb::FileDialogFolder(req), d_));
  // There is no drive Q: here, so the kept folder gives no drive and the main window's folder
  // decides.
  KeepFolder("Q:\\Old\\VIDEO_TS\\");
  DVD_KEL_main().Directory_Encoding_vob_files = "D:\\Jobs\\VIDEO_TS";
  EXPECT_TRUE(fs::equivalent(vb::FileDialogFolder(req), d_));
  DVD_KEL_main().Directory_Encoding_vob_files.clear();
  // With neither folder usable, drive C: is the last resort.
  EXPECT_TRUE(fs::equivalent(vb::FileDialogFolder(req), Home() + "/drive_c"));
}

TEST_F(StartUp, WorkFolderRules) {
  struct Rule { const char* p; const char* w; std::vector<std::string> create; };
  // A VIDEO_TS right on the drive root counts as an ordinary folder and gets another one below it.
  // Deeper down the name is accepted in either case and kept as typed, with nothing to create. The
  // list names a parent before its child, because the child cannot be made first.
  for (const Rule& r : {Rule{"D:\\VIDEO_TS", "D:\\VIDEO_TS\\VIDEO_TS\\", {"D:\\VIDEO_TS\\VIDEO_TS\\"}},
                        Rule{"D:\\Movies\\video_ts", "D:\\Movies\\video_ts\\", {}},
                        Rule{"D:\\Movies", "D:\\Movies\\VIDEO_TS\\", {"D:\\Movies\\VIDEO_TS\\"}},
                        Rule{"D:\\", "D:\\User\\VIDEO_TS\\", {"D:\\User\\", "D:\\User\\VIDEO_TS\\"}}}) {
    WorkFolderRule got = WorkFolderFor(r.p);
    EXPECT_EQ(got.folder, r.w) << r.p;
    EXPECT_EQ(got.create, r.create) << r.p;
  }
  struct Path { const char* path; bool root, drive, refused; };
  // Being a drive path and being refused are separate answers: D:\a"b starts with a proper drive
  // and is still refused for its quote. "D:" without a backslash is no drive path at all.
  for (const Path& p : {Path{"D:\\", true, true, false}, Path{"d:\\Jobs", false, true, false},
                        Path{"D:", false, false, true}, Path{"1:\\", false, false, true},
                        Path{"Jobs\\VIDEO_TS", false, false, true}, Path{"\\\\server\\share", false, false, true},
                        Path{"D:\\a\"b", false, true, true}, Path{"D:\\a\r\nb", false, true, true},
                        Path{"", false, false, true}}) {
    EXPECT_EQ(IsDriveRoot(p.path), p.root) << p.path;
    EXPECT_EQ(IsDrivePath(p.path), p.drive) << p.path;
    // The refusal is a text for the user, and an empty one means the folder is accepted.
    EXPECT_EQ(!WorkFolderRefusal(p.path).empty(), p.refused) << p.path;
  }
  // The start-up page's rule: only a drive root changes, and it is created.
  EXPECT_EQ(DriveRootRule("E:\\Jobs\\VIDEO_TS\\"), "E:\\Jobs\\VIDEO_TS\\");
  EXPECT_EQ(DriveRootRule("D:\\"), "D:\\User\\VIDEO_TS\\");
  EXPECT_TRUE(fs::is_directory(d_ + "/User/VIDEO_TS"));
}

TEST_F(StartUp, WorkFolderPageNextAsksOnASmallDiskAndRefusesBadFolders) {
  KeepFolder("D:\\");
  Set_work_directory().Show();
  // 7168 MB is 7 times 1024, so below the 8 GB the page asks for. "No" keeps the page open and
  // puts the advice in its label.
  Answer(vb::vbNo);  // 7168 MB free
  Set_work_directory().Command2()->click();
  EXPECT_EQ(BoxTexts().back(), "Your hard disk less than 8GB, do you want continue");
  EXPECT_EQ(Boxes().back().style, vb::vbYesNo);
  EXPECT_EQ(Set_work_directory().Label4()->Caption(), "Your hard disk less than 8GB, Please change hard disk!");
  EXPECT_TRUE(Set_work_directory().Visible());
  // The kept folder was a bare drive root. The page shows and stores it with User\VIDEO_TS added.
  EXPECT_EQ(Set_work_directory().Label1()->Caption(), "D:\\User\\VIDEO_TS\\");
  EXPECT_EQ(Set_work_directory().Default_work_directory, "D:\\User\\VIDEO_TS\\");
  EXPECT_EQ(Set_work_directory().Check_Disk_free_space, 7168);

  // The question comes again on each press of Next while the disk is small, and "Yes" goes on to
  // the main window.
  Answer(vb::vbYes);
  Set_work_directory().Command2()->click();
  EXPECT_FALSE(Set_work_directory().IsLoaded());
  EXPECT_TRUE(DVD_KEL_main().Visible());
  EXPECT_EQ(work_directory().work_directory, "D:\\User\\VIDEO_TS\\");
  EXPECT_EQ(DVD_KEL_main().Encoding_vob_files, "D:\\User\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(Set_work_directory().First_check, vbTrue);
  vb::Form::UnloadAllForTests();

  // A kept folder that is no drive path is refused where it enters.
  work_directory().work_directory.clear();
  KeepFolder("Jobs\\VIDEO_TS\\");
  Set_work_directory().Show();
  Answer(vb::vbOK);
  Set_work_directory().Command2()->click();
  EXPECT_NE(BoxTexts().back().find("not a full path on a drive"), std::string::npos);
  EXPECT_TRUE(Set_work_directory().Visible());
  EXPECT_TRUE(work_directory().work_directory.empty());
}

TEST_F(StartUp, ChangeDirectoryDialogAppliesTheRules) {
  fs::create_directories(d_ + "/Movies");
  fs::create_directories(d_ + "/Clips/video_ts");
  fs::create_directories(d_ + "/VIDEO_TS");
  KeepFolder("D:\\Movies\\");
  // typed goes into the text field, work is the folder the program should take, and made is where
  // that folder lies below d_ on the host.
  struct Case { const char* typed; const char* work; const char* made; };
  // For D:\Clips\VIDEO_TS the folder on disk is written in lower case, and its spelling wins over
  // the typed one. D:\Fresh does not exist, but its parent does, so it is created together with
  // its VIDEO_TS.
  for (const Case& c : {Case{"D:\\Movies", "D:\\Movies\\VIDEO_TS\\", "Movies/VIDEO_TS"},
                        Case{"D:\\Clips\\VIDEO_TS", "D:\\Clips\\video_ts\\", "Clips/video_ts"},
                        Case{"D:\\VIDEO_TS", "D:\\VIDEO_TS\\VIDEO_TS\\", "VIDEO_TS/VIDEO_TS"},
                        Case{"D:\\", "D:\\User\\VIDEO_TS\\", "User/VIDEO_TS"},
                        Case{"D:\\Fresh", "D:\\Fresh\\VIDEO_TS\\", "Fresh/VIDEO_TS"},
                        // A parent that is not there: the listed folder takes the rules.
                        Case{"D:\\no\\such", "D:\\Movies\\VIDEO_TS\\", "Movies/VIDEO_TS"}}) {
    SCOPED_TRACE(c.typed);
    Set_work_directory().Show();
    Set_work_directory().Command4()->click();
    ASSERT_TRUE(work_directory().Visible());
    // Puts the folder list on D:\Movies, the folder that has to step in for the typed path.
    if (std::string(c.typed) == "D:\\no\\such") work_directory().Dir1()->SetPath("D:\\Movies");
    work_directory().Text1()->SetText(c.typed);
    work_directory().Command1()->click();
    EXPECT_FALSE(work_directory().IsLoaded());
    EXPECT_EQ(work_directory().work_directory, c.work);
    EXPECT_EQ(Set_work_directory().Label1()->Caption(), c.work);
    EXPECT_EQ(Set_work_directory().directory_ok_flag, vbTrue);
    EXPECT_TRUE(fs::is_directory(d_ + "/" + c.made));
    Set_work_directory().Unload();
  }
  // The failed path must not be created halfway.
  EXPECT_FALSE(fs::exists(d_ + "/no"));

  // A folder holding a double quote is refused; the dialog stays.
  Set_work_directory().Show();
  Set_work_directory().Command4()->click();
  work_directory().Text1()->SetText("D:\\a\"b");
  // Queued before the press, because the refusal shows its box while the click is still running.
  Answer(vb::vbOK);
  work_directory().Command1()->click();
  EXPECT_NE(BoxTexts().back().find("double quote"), std::string::npos);
  EXPECT_TRUE(work_directory().Visible());
  // Leaving the step closes the dialog with it.
  Set_work_directory().Command1()->click();
  EXPECT_FALSE(work_directory().IsLoaded());
  EXPECT_TRUE(Set_region_code().Visible());

  // A folder gone since: the lists fall back to C:\, and so does the folder.
  work_directory().work_directory = "D:\\Gone\\VIDEO_TS\\";
  work_directory().Show();
  EXPECT_EQ(work_directory().Dir1()->Path(), "C:\\");
  EXPECT_EQ(work_directory().work_directory, "C:\\");
  work_directory().Command2()->click();
  // Cancel does not bring the lost folder back: the fallback already happened when the dialog
  // opened.
  EXPECT_EQ(work_directory().work_directory, "C:\\");
}

TEST_F(StartUp, RetargetFromTheMainWindowCommitsOnlyWhenEveryStepSucceeds) {
  // Both spellings of the extension are in the new folder, beside two files that are no VOBs. The
  // one in the old folder shows that the erase stays within the new one.
  for (const char* f : {"Old/VIDEO_TS/a.vob", "New/VIDEO_TS/A.vob", "New/VIDEO_TS/B.VOB", "New/VIDEO_TS/C.IFO",
                        "New/VIDEO_TS/x.dvi"}) {
    fs::create_directories(fs::path(d_ + "/" + f).parent_path());
    WriteAll(d_ + "/" + f, "x");
  }
  // The change of folder writes the new path into this project file, so a usable one has to be
  // there first.
  fs::copy_file(Home() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv", Home() + "/Encoder.halv",
                fs::copy_options::overwrite_existing);
  work_directory().work_directory = "D:\\Old\\VIDEO_TS\\";
  auto& m = DVD_KEL_main();
  m.Show();
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\Old\\VIDEO_TS\\");
  // Opens the dialog from the menu and presses its OK. An answer to any box this raises must be
  // queued before the call.
  auto choose = [&](const std::string& folder) {
    m.File_open()->trigger();
    ASSERT_TRUE(work_directory().Visible());
    work_directory().Text1()->SetText(folder);
    work_directory().Command1()->click();
  };
  // The new folder holds VOBs the station did not record: the job's erase
  // question first; No keeps them and the old folder.
  Answer(vb::vbNo);
  choose("D:\\New\\VIDEO_TS");
  EXPECT_EQ(BoxTexts().back(), "All your files will be erased under work directory: (D:\\New\\VIDEO_TS\\) !?");
  EXPECT_TRUE(fs::exists(d_ + "/New/VIDEO_TS/A.vob"));
  EXPECT_TRUE(fs::exists(d_ + "/New/VIDEO_TS/B.VOB"));
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\Old\\VIDEO_TS\\");
  EXPECT_EQ(work_directory().work_directory, "D:\\Old\\VIDEO_TS\\");
  // After "No" the dialog stays open, so it is closed before the next attempt.
  work_directory().Command2()->click();

  Answer(vb::vbYes);
  choose("D:\\New\\VIDEO_TS");
  // The main window keeps the folder without a closing backslash, while the dialog's value below
  // has one. The recording's path must still have exactly one between folder and name.
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\New\\VIDEO_TS");
  EXPECT_EQ(m.Encoding_vob_files, "D:\\New\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(work_directory().work_directory, "D:\\New\\VIDEO_TS\\");
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(d_ + "/New/VIDEO_TS")) left.push_back(e.path().filename().string());
  // A folder is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"C.IFO", "x.dvi"}));
  EXPECT_TRUE(fs::exists(d_ + "/Old/VIDEO_TS/a.vob"));
  std::string bytes = ReadAll(Home() + "/Encoder.halv");
  halv::Image image{};
  // The copy stops at the shorter of the two lengths, so a short or long file cannot run past
  // either end.
  std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), image.size()), image.begin());
  EXPECT_EQ(halv::VobFilePath(image), "D:\\New\\VIDEO_TS\\DVD_kel.vob");

  // The project file cannot take the new path: nothing moves, and it is said.
  fs::remove(Home() + "/Encoder.halv");
  fs::create_directories(d_ + "/Other");
  Answer(vb::vbOK);
  choose("D:\\Other");
  EXPECT_NE(BoxTexts().back().find("The work directory cannot be changed to D:\\Other\\VIDEO_TS\\"),
            std::string::npos);
  EXPECT_NE(BoxTexts().back().find("stays D:\\New\\VIDEO_TS"), std::string::npos);
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\New\\VIDEO_TS");
  EXPECT_EQ(m.Encoding_vob_files, "D:\\New\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(work_directory().work_directory, "D:\\New\\VIDEO_TS\\");
  // Copied without leave to overwrite: this throws if the failed attempt has left a project file
  // behind.
  fs::copy_file(Home() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv", Home() + "/Encoder.halv");

  // Only the station's own recordings there: nothing to ask.
  fs::create_directories(d_ + "/Own/VIDEO_TS");
  // The name is one of the station's own recordings, so the file is erased without a question, as
  // the unchanged number of boxes shows.
  WriteAll(d_ + "/Own/VIDEO_TS/DVD_kel2.vob", "x");
  const size_t shown = BoxTexts().size();
  choose("D:\\Own\\VIDEO_TS");
  EXPECT_EQ(BoxTexts().size(), shown);
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\Own\\VIDEO_TS");
  EXPECT_FALSE(fs::exists(d_ + "/Own/VIDEO_TS/DVD_kel2.vob"));
}

// A folder another station records into (its recording's name held) keeps its
// VOBs: the change is refused from the main window and from the start-up page.
TEST_F(StartUp, AFolderAnotherStationRecordsIntoKeepsItsVobs) {
  const std::string shared = d_ + "/Shared/VIDEO_TS";
  fs::create_directories(shared);
  // The content is compared after each refusal, so an erased, emptied or replaced file would be
  // noticed.
  WriteAll(shared + "/DVD_kel.vob", "being recorded");
  fs::create_directories(d_ + "/Old/VIDEO_TS");
  fs::copy_file(Home() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv", Home() + "/Encoder.halv",
                fs::copy_options::overwrite_existing);
  // Holds the recording's name until the end of the case, so both attempts below meet it.
  NameHeldElsewhere other("D:\\Shared\\VIDEO_TS\\DVD_kel.vob");
  work_directory().work_directory = "D:\\Old\\VIDEO_TS\\";
  auto& m = DVD_KEL_main();
  m.Show();
  // The start-up page says this sentence alone. The main window gives the reason in brackets
  // inside its own message.
  const std::string busy = "D:\\Shared\\VIDEO_TS\\ is being used by another job, please try again later!";
  m.File_open()->trigger();
  work_directory().Text1()->SetText("D:\\Shared\\VIDEO_TS");
  Answer(vb::vbOK);
  work_directory().Command1()->click();
  // The whole list is compared, which also shows that no erase question came before the refusal.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The work directory cannot be changed to D:\\Shared\\VIDEO_TS\\ "
                                                 "(it is being used by another job). The work directory stays "
                                                 "D:\\Old\\VIDEO_TS\\."});
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\Old\\VIDEO_TS\\");
  EXPECT_EQ(work_directory().work_directory, "D:\\Old\\VIDEO_TS\\");
  EXPECT_EQ(ReadAll(shared + "/DVD_kel.vob"), "being recorded");
  if (work_directory().IsLoaded()) work_directory().Command2()->click();
  // The main window has to go before the start-up page is tried on its own.
  vb::Form::UnloadAllForTests();

  // With the operator's own VOBs there too, the page refuses before its question.
  WriteAll(shared + "/B.vob", "the operator's");

  KeepFolder("D:\\Kept\\VIDEO_TS\\");
  Set_work_directory().Show();
  Set_work_directory().Command4()->click();
  work_directory().Text1()->SetText("D:\\Shared\\VIDEO_TS");
  Answer(vb::vbOK);
  work_directory().Command1()->click();
  EXPECT_EQ(BoxTexts().back(), busy);
  EXPECT_EQ(Set_work_directory().Label1()->Caption(), "D:\\Kept\\VIDEO_TS\\");
  EXPECT_EQ(ReadAll(shared + "/DVD_kel.vob"), "being recorded");
  EXPECT_EQ(ReadAll(shared + "/B.vob"), "the operator's");
}

// A folder refused takes away the folders its attempt made; a name that is no
// folder to open is refused in words, and the old folder stays.
TEST_F(StartUp, RefusedWorkFolderLeavesNothingBehind) {
  fs::create_directories(d_ + "/Old/VIDEO_TS");
  fs::copy_file(Home() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv", Home() + "/Encoder.halv",
                fs::copy_options::overwrite_existing);
  WriteAll(d_ + "/plain", "x");
  // A link to itself: the name exists, but following it never reaches a folder.
  fs::create_symlink(d_ + "/loop", d_ + "/loop");
  work_directory().work_directory = "D:\\Old\\VIDEO_TS\\";
  auto& m = DVD_KEL_main();
  m.Show();
  const std::string tooLong(240, 'L');
  struct Case { std::string typed, said; };
  for (const Case& c : {Case{"D:\\" + tooLong, "too long"}, Case{"D:\\plain", "is not a folder that can be opened"},
                        Case{"D:\\loop", "is not a folder that can be opened"}}) {
    SCOPED_TRACE(c.typed.substr(0, 12));
    m.File_open()->trigger();
    work_directory().Text1()->SetText(c.typed);
    Answer(vb::vbOK);
    work_directory().Command1()->click();
    EXPECT_NE(BoxTexts().back().find(c.said), std::string::npos) << BoxTexts().back();
    EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\Old\\VIDEO_TS\\");
    EXPECT_EQ(work_directory().work_directory, "D:\\Old\\VIDEO_TS\\");
    // Whether the dialog stays open depends on the refusal, so it is closed only if it is still
    // there.
    if (work_directory().IsLoaded()) work_directory().Command2()->click();
  }
  // The outer folder is checked too, since an attempt may have made it before the length was
  // refused.
  EXPECT_FALSE(fs::exists(d_ + "/" + tooLong));
  EXPECT_TRUE(fs::is_regular_file(d_ + "/plain"));

  // A folder that was there and is refused as too long keeps its recording.
  const std::string kept = d_ + "/" + std::string(240, 'M') + "/VIDEO_TS";
  // The folder exists before the attempt. Taking back what an attempt made must not reach it or
  // the recording inside.
  fs::create_directories(kept);
  WriteAll(kept + "/DVD_kel.vob", "recorded");
  m.File_open()->trigger();
  work_directory().Text1()->SetText("D:\\" + std::string(240, 'M') + "\\VIDEO_TS");
  Answer(vb::vbOK);
  work_directory().Command1()->click();
  EXPECT_NE(BoxTexts().back().find("too long"), std::string::npos) << BoxTexts().back();
  EXPECT_EQ(ReadAll(kept + "/DVD_kel.vob"), "recorded");
  EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\Old\\VIDEO_TS\\");
}

// On the start-up page too, a disc's VOBs go only after the question.
TEST_F(StartUp, WorkFolderPageAsksBeforeAFoldersVobsGo) {
  fs::create_directories(d_ + "/MyDVD/VIDEO_TS");
  WriteAll(d_ + "/MyDVD/VIDEO_TS/VTS_01_1.VOB", "disc");
  // An IFO beside the VOB shows that "Yes" erases the VOBs and not the whole folder, despite the
  // wording of the question.
  WriteAll(d_ + "/MyDVD/VIDEO_TS/VTS_01_0.IFO", "disc");
  KeepFolder("D:\\Kept\\VIDEO_TS\\");
  Set_work_directory().Show();
  // "No" comes first because it leaves the VOB in place for the second round.
  for (int answer : {vb::vbNo, vb::vbYes}) {
    SCOPED_TRACE(answer);
    Set_work_directory().Command4()->click();
    work_directory().Text1()->SetText("D:\\MyDVD\\VIDEO_TS");
    Answer(answer);
    work_directory().Command1()->click();
    EXPECT_EQ(BoxTexts().back(), "All your files will be erased under work directory: (D:\\MyDVD\\VIDEO_TS\\) !?");
    const bool yes = answer == vb::vbYes;
    EXPECT_EQ(fs::exists(d_ + "/MyDVD/VIDEO_TS/VTS_01_1.VOB"), !yes);
    EXPECT_TRUE(fs::exists(d_ + "/MyDVD/VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_EQ(Set_work_directory().Label1()->Caption(), yes ? "D:\\MyDVD\\VIDEO_TS\\" : "D:\\Kept\\VIDEO_TS\\");
    EXPECT_EQ(Set_work_directory().directory_ok_flag, yes ? vbTrue : vbFalse);
    EXPECT_EQ(work_directory().IsLoaded(), !yes);
    // After "No" the dialog stays, and Cancel closes it for the next round. After "Yes" it has
    // closed by itself.
    if (!yes) work_directory().Command2()->click();
  }
}

TEST_F(StartUp, MainWindowStartUpRestoresTheStation) {
  auto& m = DVD_KEL_main();
  int encoderStarts = 0;
  // Runs in the middle of the window's start, the one moment when the notice and the first status
  // text can be seen. The flag tells the start that the encoder is ready.
  m.StartEncoder = [&] {
    ++encoderStarts;
    EXPECT_TRUE(first_init_show().Visible());
    EXPECT_EQ(m.StatusBar2()->SimpleText(), "Encoder is initializing... ");
    m.Encoder_init_first = vbTrue;
  };
  std::string logos;
  for (int n = 1; n <= 10; ++n)
    logos += n == 3 ? std::string("Da\"maged,2\r\n")
                    : "\"" + std::string(n == 2 ? "Alpha" : "") + "\"," + std::to_string(n - 1) + "\r\n";
  // The line numbers run from 11 to 20 and the indices from 10 to 19, so n == 12 is index 11, the
  // selection of slot 2.
  for (int n = 11; n <= 20; ++n) logos += std::string(n == 12 ? "\"1\"" : "\"0\"") + "," + std::to_string(n - 1) + "\r\n";
  logos += "\"1\",20\r\n";
  WriteAll(Home() + "/Logo_name_keeper", logos);
  // No valid project file, so the checks at the end can pass only if the installed one has
  // replaced it.
  WriteAll(Home() + "/Encoder.halv", "an earlier run's file");
  Welcome().Show();
  // Given without a closing backslash: the start must add one before the recording's name.
  work_directory().work_directory = "D:\\Job\\VIDEO_TS";
  Answer(vb::vbOK);
  m.Show();
  // The damaged caption is dropped and said, naming the file and the value.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Strell-DVD has dropped logo names that its settings file cannot "
                                                 "hold\n" + win::AppPath() + "\\Logo_name_keeper\nSample3: Da\"maged\n"
                                                 "The file is written anew when Strell-DVD closes."});
  EXPECT_EQ(LogoSlotCaption[3], "");
  // Counted to show that one start of the window runs the hook once.
  EXPECT_EQ(encoderStarts, 1);
  EXPECT_TRUE(m.Visible());
  EXPECT_FALSE(Welcome().IsLoaded());
  EXPECT_FALSE(first_init_show().IsLoaded());
  // Both dialogs are unloaded again, yet the values read into them are still there for the checks
  // below.
  EXPECT_FALSE(Advanced_table().IsLoaded());
  EXPECT_FALSE(Logo_choice().IsLoaded());
  EXPECT_EQ(m.StatusBar2()->SimpleText(), "Encoder has been initialized");
  EXPECT_EQ(m.Encoding_vob_files, "D:\\Job\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(LogoSlotCaption[2], "Alpha");
  EXPECT_EQ(Logo_choice().Temp_option_value[2], vbTrue);
  EXPECT_EQ(Logo_choice().Temp_option_value[1], vbFalse);
  EXPECT_EQ(Advanced_table().temp_check5, 1);
  EXPECT_EQ(m.DVD_Menu_activity, vbTrue) << "slot 1 holds the shipped sample";
  EXPECT_EQ(Confirm_message_state().region_code_message, "ALL");
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_FALSE(m.Command2()->isEnabled());
  // The working project file is the installed one, patched for the default job.
  std::string bytes = ReadAll(Home() + "/Encoder.halv");
  // The size is asserted first because the copy below writes into an array of fixed length.
  ASSERT_EQ(bytes.size(), halv::Image{}.size());
  halv::Image image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  EXPECT_EQ(halv::VobFilePath(image), "D:\\Job\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(halv::Validate(image), 0);

  // The next close saves both files, the dropped caption as an empty one.
  m.Window()->close();
  EXPECT_FALSE(m.IsLoaded());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the file begins with this text.
  EXPECT_EQ(ReadAll(Home() + "/Logo_name_keeper").rfind("\"\",0\r\n\"Alpha\",1\r\n\"\",2\r\n", 0), 0u);
  EXPECT_EQ(ReadAll(Home() + "/parameter_keeper").rfind("\"D:\\Job\\VIDEO_TS\",0\r\n", 0), 0u);
}

TEST_F(StartUp, MainWindowStartUpFailures) {
  auto& m = DVD_KEL_main();
  const std::string keeper = Home() + "/parameter_keeper", logos = Home() + "/Logo_name_keeper";
  // Makes the settings differ from the shipped ones, so a shutdown that wrote defaults would be
  // noticed.
  WriteAll(keeper, ReadAll(keeper).replace(ReadAll(keeper).find("\"0\",3"), 5, "\"1\",3"));
  const std::string settings = Settings();

  // The installed project file is missing: said, the working one stays, and
  // the start goes on.
  fs::remove(Home() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv");
  WriteAll(Home() + "/Encoder.halv", "kept");
  // The hook starts nothing and leaves the ready flag alone; the window must still open.
  m.StartEncoder = [] {};
  Answer(vb::vbOK);
  m.Show();
  EXPECT_EQ(BoxTexts()[0], "Strell_DVD can not find HvVencCtrl.halv,you will use default HALV file.");
  EXPECT_EQ(ReadAll(Home() + "/Encoder.halv"), "kept");
  EXPECT_TRUE(m.Visible());
  vb::Form::UnloadAllForTests();

  // The encoder program cannot be started: the trap closes the window and the
  // shutdown keeps the settings files as they are.
  m.StartEncoder = [] { throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: Not Found\\HvVencCtrl.exe"); };
  // Two boxes are due: the installed project file is still missing, and then the encoder cannot be
  // started.
  Answer(vb::vbOK);
  Answer(vb::vbOK);
  m.Show();
  EXPECT_EQ(BoxTexts().back(), "Strell_DVD can not find HvVencCtrl.halv,Please create default HALV file.");
  EXPECT_FALSE(m.IsLoaded());
  EXPECT_FALSE(Welcome().IsLoaded());
  EXPECT_TRUE(Strell_Exit().Visible());
  // The notice carries the exit code, and 1 marks a start that failed.
  EXPECT_EQ(Strell_Exit().exitCode, 1);
  EXPECT_EQ(m.Strell_DVD_init, vbFalse);
  // The failed start still went through the shutdown, which must not save values from a window
  // that never finished loading.
  EXPECT_EQ(Settings(), settings);
  vb::Form::UnloadAllForTests();

  // The earlier recordings cannot be cleared (a work folder that cannot be
  // listed): the same trap, not a start that passes for cleared.
  const std::string loop = Tmp() + "/loop/VIDEO_TS";
  fs::create_directories(Tmp() + "/loop");
  // A link to itself cannot be listed, so the clearing fails instead of finding an empty folder.
  fs::create_symlink(loop, loop);
  work_directory().work_directory = Win(loop) + "\\";
  // The real clearing runs inside the hook, so its error takes the same way out as an encoder that
  // cannot start.
  m.StartEncoder = [] { ClearEarlierRecordings(DVD_KEL_main().Directory_Encoding_vob_files); };
  Answer(vb::vbOK);
  Answer(vb::vbOK);
  m.Show();
  EXPECT_EQ(BoxTexts().back(), "Strell_DVD can not find HvVencCtrl.halv,Please create default HALV file.");
  EXPECT_FALSE(m.IsLoaded());
  work_directory().work_directory.clear();
  vb::Form::UnloadAllForTests();

  // A damaged settings file: named in the message, and left as it is.
  WriteAll(keeper, "\r");
  Answer(vb::vbOK);
  Answer(vb::vbOK);
  m.Show();
  EXPECT_EQ(BoxTexts().back(), "Strell-DVD can not read its settings file\n" + win::AppPath() +
                                   "\\parameter_keeper\nPlease restore it or put the shipped one in its place!");
  // Writing defaults here would destroy what the user has been asked to restore.
  EXPECT_EQ(ReadAll(keeper), "\r");
  EXPECT_FALSE(m.IsLoaded());
}

// A damaged installed project file never replaces the working one: the start
// says which file is damaged and goes on with the working file, patched.
TEST_F(StartUp, DamagedInstalledProjectFileLeavesTheWorkingOne) {
  const std::string installed = Home() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv";
  const std::string good = ReadAll(installed);
  ASSERT_EQ(good.size(), halv::kFileSize);
  std::string wrongSum = good;
  // One byte is raised by 1 while the length stays right, so the checksum alone gives the damage
  // away.
  wrongSum[100] = char(wrongSum[100] + 1);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"truncated", good.substr(0, 2000)}, {"empty", ""}, {"checksum", wrongSum}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The working file of an earlier run, marked in a byte no check reads.
    std::string working = good;
    working[27] = 'K';
    // The marked file is itself valid, so the start can go on with it once the installed one is
    // refused.
    WriteAll(Home() + "/Encoder.halv", working);
    WriteAll(installed, c.bytes);
    auto& m = DVD_KEL_main();
    m.StartEncoder = [&m] { m.Encoder_init_first = vbTrue; };
    Answer(vb::vbOK);
    m.Show();
    EXPECT_EQ(BoxTexts().back(), "Strell-DVD can not use the damaged project file\nC:\\Quorm\\KQ-200\\HvVencCtrl.halv"
                                 "\nIt will use its default HALV file.");
    EXPECT_TRUE(m.Visible());
    const std::string now = ReadAll(Home() + "/Encoder.halv");
    ASSERT_EQ(now.size(), halv::kFileSize);
    // The mark shows that the file was patched in place. A fresh copy of the installed one would
    // not carry it.
    EXPECT_EQ(now[27], 'K') << "the working file was replaced";
    halv::Image image{};
    std::copy(now.begin(), now.end(), image.begin());
    EXPECT_EQ(halv::Validate(image), 0);
    // The damaged file is left as it was, so it can still be examined or replaced.
    EXPECT_EQ(ReadAll(installed), c.bytes);
    vb::Form::UnloadAllForTests();
  }
}

// A production log that cannot be opened is said at start-up, once, by name;
// the start goes on with blank totals.
TEST_F(StartUp, AProductionLogThatCannotBeOpenedIsSaidOnce) {
  const std::string log = Home() + "/drive_c/SDSCT104";
  const std::string said =
      "Strell-DVD can not open its production log\nC:\\SDSCT104\nNo disc will be written until it can be opened!";
  fs::remove(log);
  // A folder under the log's name cannot be opened as a log, whatever rights the test runs with.
  fs::create_directory(log);
  auto& m = DVD_KEL_main();
  m.StartEncoder = [&m] { m.Encoder_init_first = vbTrue; };
  Answer(vb::vbOK);
  m.Show();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{said});
  EXPECT_TRUE(m.Visible());
  EXPECT_EQ(m.Label16()->Caption(), "");
  EXPECT_EQ(m.Label18()->Caption(), "");
  // The error itself is raised on each use. Only the message to the user is held back once it has
  // been shown.
  EXPECT_THROW(LogImageCreated(), ProductionLogUnusable);
  ReportUnusableProductionLog();
  EXPECT_EQ(BoxTexts().size(), 1u) << "said once";

  // Mended, then lost again: said again.
  fs::remove(log);
  // The seed file serves as a good log.
  fs::copy_file(Home() + "/DiscCounter", log);
  // A successful opening ends the silence, so a later failure is announced again.
  ShowProductionTotals();
  EXPECT_NE(m.Label18()->Caption(), "");
  fs::remove(log);
  fs::create_directory(log);
  // The failure has to be met first; the report after it then shows the second box.
  EXPECT_THROW(ShowProductionTotals(), ProductionLogUnusable);
  Answer(vb::vbOK);
  ReportUnusableProductionLog();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{said, said}));
}

TEST_F(StartUp, ShutdownRefusedDuringAJobElseSavesAndEndsThroughTheNotice) {
  auto& m = DVD_KEL_main();
  // The call takes the lock as well as asking for it, and false means that no other station held
  // it. The checks on the lock below depend on this.
  ASSERT_FALSE(vb::PrevInstance());  // this station's lock
  // Opens the lock file afresh and tries to lock it. A failure means that someone holds it. If the
  // try succeeds, the close that follows gives the lock up again, so asking changes nothing.
  auto lockTaken = [this] {
    const int fd = ::open((Home() + "/.instance.lock").c_str(), O_RDWR | O_CLOEXEC);
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
  };
  ASSERT_TRUE(lockTaken());
  const std::string keeper = Home() + "/parameter_keeper";
  std::string kept = ReadAll(keeper);
  kept.replace(kept.find("\"0\",3"), 5, "\"1\",3");  // Single play, PCM as kept
  WriteAll(keeper, kept);
  m.Show();
  // Emptied after the start has read it, so anything found in it later was written by a shutdown.
  WriteAll(Home() + "/Logo_name_keeper", "");
  // The confirmation and the erase question disable the main button.
  m.Command1()->setEnabled(false);
  m.Window()->close();
  m.Exit_main()->trigger();
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_FALSE(Strell_Exit().IsLoaded());
  EXPECT_EQ(ReadAll(Home() + "/Logo_name_keeper"), "");

  m.Command1()->setEnabled(true);
  work_directory().work_directory = "D:\\Kept\\VIDEO_TS\\";
  Set_region_code_state().keep_region_code1 = "3";
  m.Window()->close();
  EXPECT_FALSE(m.IsLoaded());
  const std::string written = ReadAll(keeper);
  // The folder and region come from the shared state set above. "1" at index 3 is the value
  // planted before the start, which a save of defaults would have lost.
  EXPECT_EQ(written.rfind("\"D:\\Kept\\VIDEO_TS\\\",0\r\n\"\",1\r\n\"3\",2\r\n\"1\",3\r\n\"0\",4\r\n\"1\",5\r\n\"1\",6\r\n", 0), 0u)
      << written << " -- play mode and audio stay as read while OK was never used";
  // The first line with an empty caption is six bytes long: two quotes, the comma, the 0, CR and
  // LF.
  EXPECT_EQ(ReadAll(Home() + "/Logo_name_keeper").substr(0, 6), "\"\",0\r\n") << "rewritten whole";
  ASSERT_TRUE(Strell_Exit().Visible());
  EXPECT_EQ(Strell_Exit().Window()->windowTitle(), "Strell-DVD Exit");
  EXPECT_EQ(Strell_Exit().Label1()->Caption(), "Please wait, Strell-DVD is unloading!");
  EXPECT_TRUE(Strell_Exit().Timer1()->Enabled());
  EXPECT_EQ(Strell_Exit().Timer1()->Interval(), 5000);
  try {
    // Called directly, so the case need not wait the five seconds of the timer.
    Strell_Exit().EndAfterUnloadNotice();
    ADD_FAILURE() << "the notice must end the program";
  } catch (const EndProcessCalled& e) {
    EXPECT_EQ(e.code, 0);
  }
  // The lock is given up before the program ends, so a new start in that short gap finds it free.
  EXPECT_FALSE(lockTaken()) << "a station started as the notice closes is not refused";

  // One file that cannot be written does not cost the other its save, and the
  // failure names the file.
  work_directory().work_directory = "D:\\a\"b\\";
  // Slot 4 is written at index 3. Finding it there shows that the second file was saved although
  // the first had failed.
  LogoSlotCaption[4] = "Kept";
  try {
    WriteSettingsFiles();
    ADD_FAILURE() << "a work folder with a double quote cannot be written";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind(win::AppPath() + "\\parameter_keeper: ", 0), 0u) << e.what();
  }
  EXPECT_NE(ReadAll(Home() + "/Logo_name_keeper").find("\"Kept\",3\r\n"), std::string::npos);
  // The refused folder must not have reached the file, not even in part.
  EXPECT_EQ(ReadAll(keeper).find("a\"b"), std::string::npos);
  // A folder the line form can hold again, or the next save would fail as well.
  work_directory().work_directory = "D:\\Kept\\VIDEO_TS\\";

  // After an OK the dialog's choices are written.
  Advanced_table().advanced_ok_flag = vbTrue;
  Advanced_table().temp_Option5 = vbFalse;
  Advanced_table().temp_Option3 = vbFalse;
  WriteSettingsFiles();
  EXPECT_NE(ReadAll(keeper).find("\"0\",3\r\n\"0\",4\r\n\"1\",5\r\n\"0\",6\r\n"), std::string::npos);
}

TEST(Automation, StepsParse) {
  std::string error;
  // Blanks before a step are dropped, as before the second click, while those after an equals sign
  // are kept.
  auto steps = ParseAutomation(
      "click:Virtual_drive_show; click:Set_work_directory.Command2;wait:300;answer:6;file:Z:\\tmp\\a.dvi;file:;"
      "set:Set_region_code.Combo1=3;until:DVD_KEL_main.StatusBar2= DVD image file has been created!",
      &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].control, "Virtual_drive_show");
  // A dot separates the form from the control. A colon inside a value does no harm, as the drive
  // path in the fifth step shows.
  EXPECT_EQ(steps[1].form + "|" + steps[1].control, "Set_work_directory|Command2");
  EXPECT_EQ(steps[4].value, "Z:\\tmp\\a.dvi");
  // An empty name after "file:" is a valid step and not an error.
  EXPECT_EQ(steps[5].value, "");
  EXPECT_EQ(steps[6].form + "|" + steps[6].control + "|" + steps[6].value, "Set_region_code|Combo1|3");
  EXPECT_EQ(steps[7].value, " DVD image file has been created!") << "leading blanks are part of the text";
  // Among these are a word where a number belongs, a control without its form, an "until" without
  // a text and an unknown verb.
  for (const char* bad : {"answer:3", "wait:soon", "set:Combo1=3", "until:DVD_KEL_main.Label6", "press:OK"}) {
    error.clear();
    // Parsing stops at the first bad step: click:A before it is kept and click:B after it is not,
    // so one step is left.
    EXPECT_TRUE(ParseAutomation(std::string("click:A;") + bad + ";click:B", &error).size() == 1) << bad;
    EXPECT_NE(error, "") << bad;
  }
}

}  // namespace
