// The main window: its controls and captions, the default job it starts with,
// the one-shot wait, the free-space display, the File menu guard, the About box.
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "console/About.h"
#include "console/help_window.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "formats/keeper_line.h"
#include "platform/win_dll.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

class MainWindow : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    win::SetLibrarySearchFolderForTests(FAKE_DISKTOOL_DIR);
    auto& m = DVD_KEL_main();
    m.OnRunJob = m.OnStopJob = m.ShowWorkDirectory = m.ShowVirtualDrive = m.ShowCopyDialog = nullptr;
    m.ShowProperties = m.ShowInformation = nullptr;
    m.OnShutdown = [this] { ++shutdowns; };
    m.Freeze_exit = vbFalse;
    work_directory().work_directory.clear();
  }
  int shutdowns = 0;
};

TEST_F(MainWindow, ControlsCaptionsAndColours) {
  auto& m = DVD_KEL_main();
  EXPECT_EQ(m.Window()->windowTitle(), "Strell-DVD 1.04 ");
  EXPECT_FALSE(m.Visible());  // loaded, not shown
  struct Case { vb::Label* label; const char* caption; QColor colour; };
  for (const Case& c : {Case{m.Label2(), "Real time encoding:", QColor(192, 192, 255)},
                        Case{m.Label3(), "Create DVD IFO files:", QColor(192, 192, 255)},
                        Case{m.Label4(), "Create DVD Image file:", QColor(192, 192, 255)},
                        Case{m.Label5(), "Write DVD disc:", QColor(192, 192, 255)},
                        Case{m.Label6(), "", QColor(0, 0, 192)}, Case{m.Label9(), "", QColor(0, 0, 192)}}) {
    EXPECT_EQ(c.label->Caption(), c.caption);
    EXPECT_EQ(c.label->palette().color(QPalette::WindowText), c.colour) << c.caption;
  }
  EXPECT_TRUE(m.Label6()->font().bold());
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_EQ(m.Command2()->Caption(), "Stop");
  EXPECT_FALSE(m.Command2()->isEnabled());
  const char* panels[] = {"Encoding time:", "Audio mode:", "Bit rate:", "Disc size:"};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(m.StatusBar1()->PanelText(i), panels[i - 1]);
  EXPECT_TRUE(m.Test_disk()->Enabled());
  EXPECT_EQ(m.Test_disk()->Interval(), 2000);
  EXPECT_FALSE(m.Encoder_Bar()->Enabled());
  EXPECT_EQ(m.Encoder_Bar()->Interval(), 20);
  EXPECT_TRUE(m.Encoder_timer()->Enabled());
  EXPECT_EQ(m.Encoder_timer()->Interval(), 100);

  QStringList menus;
  for (QAction* a : m.Window()->findChild<QMenuBar*>()->actions()) {
    menus << a->text() + ":";
    for (QAction* item : a->menu()->actions()) menus << item->text();
  }
  EXPECT_EQ(menus.join("|").toStdString(),
            "File:|Work Directory|Virtual drive|Copy|Exit|Options:|Properties...|Information...|"
            "Help:|Help topics|About...");
  EXPECT_EQ(m.File_open()->objectName(), "File_open");
}

TEST_F(MainWindow, LoadSetsTheDefaultJob) {
  struct Case { const char* line7; double audio; const char* summary; };
  for (const Case& c : {Case{"\"1\",6", 0, "Audio mode: PCM      Bit rate:  3.0 MPBS"},
                        Case{"\"0\",6", 1, "Audio mode: AC-3      Bit rate:  4.3 MPBS"},
                        Case{"\"x\",6", 1, "Audio mode: AC-3      Bit rate:  4.3 MPBS"}}) {
    std::string file = keeper::Text("D:\\User\\VIDEO_TS\\", 0);
    for (const char* l : {"\"\",1", "\"ALL\",2", "\"0\",3", "\"1\",4", "\"1\",5", c.line7}) file += std::string(l) + "\r\n";
    std::ofstream(Home() + "/parameter_keeper", std::ios::binary | std::ios::trunc) << file;
    vb::Form::UnloadAllForTests();
    auto& m = DVD_KEL_main();
    m.Load();
    EXPECT_EQ(Set_work_directory().First_check, vbTrue);
    EXPECT_EQ(m.Directory_Encoding_vob_files, "D:\\User\\VIDEO_TS\\");
    EXPECT_EQ(m.Encoding_vob_files, "D:\\User\\VIDEO_TS\\DVD_kel.vob");
    EXPECT_EQ(m.AudioFormat, c.audio) << c.line7;
    EXPECT_EQ(m.Duration_H * 10000 + m.Duration_M * 100 + m.Duration_S, 20000);
    EXPECT_EQ(m.Preview_flag, vbTrue);
    EXPECT_EQ(m.Write_number_keeper, "1");
    EXPECT_EQ(m.copy_logo_file_default, "C:");
    EXPECT_EQ(m.StatusBar1()->SimpleText(),
              std::string(" Encoding time: 02:00:00      ") + c.summary + "      Disc size: 4.7GB");
    EXPECT_EQ(Set_work_directory().Check_Disk_free_space, 7168);  // the fake's D:
  }
}

TEST_F(MainWindow, DelayTimerIsAOneShotWaitOnTimer10) {
  auto& m = DVD_KEL_main();
  vb::SetTimeScale(100);
  bool sawArmed = false, ranDuringWait = false;
  QTimer::singleShot(2, [&] {
    sawArmed = m.Timer10()->Enabled() && m.Timer10()->Interval() == 2000 && m.time_out == vbFalse;
  });
  QTimer::singleShot(6, [&] { ranDuringWait = true; });
  DelayTimer(2000);  // 20 ms under this clock
  EXPECT_TRUE(sawArmed);
  EXPECT_TRUE(ranDuringWait);
  EXPECT_EQ(m.time_out, vbFalse);
  EXPECT_FALSE(m.Timer10()->Enabled());
}

TEST_F(MainWindow, NestedDelayTimersEachEnd) {
  auto& m = DVD_KEL_main();
  vb::SetTimeScale(100);
  std::vector<std::string> order;
  // A handler that waits while another wait runs re-arms Timer10; both waits
  // still end, and a later wait is not cut short by a stale tick.
  QTimer::singleShot(3, [&] {
    DelayTimer(1000);
    order.push_back("inner");
  });
  DelayTimer(4000);
  order.push_back("outer");
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
  bool later = false;
  QTimer::singleShot(8, [&] { later = true; });
  DelayTimer(2000);
  EXPECT_TRUE(later);
  EXPECT_EQ(m.time_out, vbFalse);
}

TEST_F(MainWindow, UpdateDiskFreeSpace) {
  auto& m = DVD_KEL_main();
  m.Load();
  // The work folder on D: with 3,500,000 free blocks.
  m.Directory_Encoding_vob_files = "D:\\User\\VIDEO_TS\\";
  Set_work_directory().First_check = vbTrue;
  UpdateDiskFreeSpace();
  EXPECT_EQ(Set_work_directory().Check_Disk_free_space, 7168);
  EXPECT_EQ(m.Label14()->Caption(), "Disk D: Free Space: 7168 MB");

  // Before the wizard is done the default folder is measured and the label stays.
  Set_work_directory().First_check = vbFalse;
  Set_work_directory().Default_work_directory = "C:\\Work\\";
  UpdateDiskFreeSpace();
  EXPECT_EQ(Set_work_directory().Check_Disk_free_space, 2);  // 1000 blocks: 2.048 MB
  EXPECT_EQ(m.Label14()->Caption(), "Disk D: Free Space: 7168 MB");

  // A failing measurement counts as no space, never as a crash.
  Set_work_directory().First_check = vbTrue;
  m.Directory_Encoding_vob_files = "Q:\\";
  UpdateDiskFreeSpace();
  EXPECT_EQ(Set_work_directory().Check_Disk_free_space, 0);
  EXPECT_EQ(m.Label14()->Caption(), "Disk Q: Free Space: 0 MB");
}

TEST_F(MainWindow, FileMenuGuard) {
  auto& m = DVD_KEL_main();
  int work = 0, drive = 0, copy = 0, props = 0;
  m.ShowWorkDirectory = [&] { ++work; };
  m.ShowVirtualDrive = [&] { ++drive; };
  m.ShowCopyDialog = [&] { ++copy; };
  m.ShowProperties = [&] { ++props; };
  struct Case { const char* caption; bool enabled; Flag freeze; bool fileItems; bool exits; };
  for (const Case& c : {Case{"New job", true, vbFalse, true, true}, Case{"Start", true, vbFalse, false, false},
                        Case{"Start", false, vbFalse, false, false}, Case{"New job", false, vbFalse, true, false},
                        Case{"Record", false, vbTrue, false, false}, Case{"Record", true, vbFalse, true, true},
                        Case{"New job", true, vbTrue, true, false}, Case{"Copy", true, vbFalse, true, true}}) {
    m.Command1()->SetCaption(c.caption);
    m.Command1()->setEnabled(c.enabled);
    m.Freeze_exit = c.freeze;
    work = drive = copy = props = shutdowns = 0;
    Set_work_directory().Inside_open = vbFalse;
    m.File_open()->trigger();
    m.Virtual_drive_show()->trigger();
    m.Copy_UDF_File()->trigger();
    m.Properties_main()->trigger();
    m.Exit_main()->trigger();
    const int n = c.fileItems ? 1 : 0;
    EXPECT_EQ(work + drive + copy, 3 * n) << c.caption << " " << c.enabled;
    EXPECT_EQ(Set_work_directory().Inside_open, c.fileItems ? vbTrue : vbFalse) << c.caption;
    EXPECT_EQ(props, 1) << "Properties is always available";
    EXPECT_EQ(shutdowns, c.exits ? 1 : 0) << c.caption << " " << c.enabled << " " << c.freeze;
    EXPECT_EQ(m.IsLoaded(), !c.exits);
    m.Load();
  }
}

TEST_F(MainWindow, ClosingIsRefusedWhileAJobRuns) {
  auto& m = DVD_KEL_main();
  m.Show();
  m.Freeze_exit = vbTrue;
  m.Window()->close();
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_EQ(shutdowns, 0);
  m.Freeze_exit = vbFalse;
  m.Window()->close();
  EXPECT_FALSE(m.IsLoaded());
  EXPECT_EQ(shutdowns, 1);
}

TEST_F(MainWindow, ButtonsRunTheJobHooks) {
  auto& m = DVD_KEL_main();
  m.Command1()->click();  // nothing connected: nothing happens
  int runs = 0, stops = 0;
  m.OnRunJob = [&] { ++runs; };
  m.OnStopJob = [&] { ++stops; };
  m.Command1()->click();
  m.Command2()->setEnabled(true);
  m.Command2()->click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(stops, 1);
}

TEST_F(MainWindow, AboutBoxIsModalAndClosesWithOK) {
  auto& m = DVD_KEL_main();
  m.Show();
  bool shown = false;
  QTimer::singleShot(5, [&] {
    shown = About().Visible() && About().Window()->isModal();
    About().Command1()->click();
  });
  m.About_main()->trigger();  // returns once the box is closed
  EXPECT_TRUE(shown);
  EXPECT_FALSE(About().IsLoaded());
  EXPECT_EQ(About().Command1()->Caption(), "OK");
}

TEST_F(MainWindow, HelpTopicsOpensTheContentsWhoseLinksReachEveryPage) {
  DVD_KEL_main().Help_topics_main()->trigger();
  QTextBrowser* b = Help_window().Browser1();
  EXPECT_TRUE(Help_window().Visible());
  EXPECT_EQ(b->documentTitle(), "Contents");
  // Every page the contents name is shipped, has a title, and leads back.
  const QStringList links = b->toHtml().split("href=\"");
  int pages = 0;
  for (int i = 1; i < links.size(); ++i) {
    const std::string page = links[i].section('"', 0, 0).toStdString();
    ASSERT_TRUE(fs::exists(Home() + "/help/" + page)) << page;
    b->setSource(QUrl::fromLocalFile(QString::fromStdString(Home() + "/help/" + page)));
    EXPECT_FALSE(b->documentTitle().isEmpty()) << page;
    EXPECT_TRUE(b->toHtml().contains("index.html")) << page;
    ++pages;
  }
  EXPECT_GE(pages, 17);
  // A question that offers help opens its page there.
  Answer(vb::vbNo);
  vb::MsgBoxWithHelp("replace?", vb::vbYesNo, "t", "image_window");
  EXPECT_EQ(Boxes().back().help, "image_window");
  ShowHelpPage("image_window");
  EXPECT_EQ(b->documentTitle(), "Create DVD image file");
  ShowHelpPage("../secret");
  EXPECT_EQ(b->documentTitle(), "Contents");
}

// The help window opens nothing outside the help folder: such a link, taken
// by the keyboard as an operator would, leaves the page as it is, and its
// "Contents" link still leads back.
TEST_F(MainWindow, HelpLinksStayInsideTheHelpFolder) {
  fs::create_symlink("/etc/hostname", Home() + "/help/outside.html");
  auto follow = [](int anchor) {
    QTextBrowser* b = Help_window().Browser1();
    b->setFocus();
    for (int i = 0; i < anchor; ++i) QTest::keyClick(b, Qt::Key_Tab);
    QTest::keyClick(b, Qt::Key_Return);
  };
  struct Case { const char* link; const char* title; };
  for (const Case& c : {Case{"file:///etc/passwd", "Links"}, Case{"../parameter_keeper", "Links"},
                        Case{"../../../../etc/hostname", "Links"}, Case{"http://example.com/", "Links"},
                        Case{"javascript:alert(1)", "Links"}, Case{"outside.html", "Links"},
                        Case{"missing.html", "Links"}, Case{"main_window.html", "The main window"},
                        Case{"main_window.html#top", "The main window"}}) {
    SCOPED_TRACE(c.link);
    std::ofstream(Home() + "/help/links.html", std::ios::trunc)
        << "<html><head><title>Links</title></head><body><p><a href=\"" << c.link
        << "\">there</a></p><p><a href=\"index.html\">Contents</a></p></body></html>";
    ShowHelpPage("links");
    follow(1);
    EXPECT_EQ(Help_window().Browser1()->documentTitle(), c.title);
    EXPECT_FALSE(Help_window().Browser1()->toPlainText().contains("root:")) << "a file outside was shown";
    if (std::string(c.title) == "Links") {
      follow(2);
      EXPECT_EQ(Help_window().Browser1()->documentTitle(), "Contents");
    }
  }
  HelpBrowser* b = Help_window().Browser1();
  EXPECT_TRUE(
      b->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(QString::fromStdString(Home() + "/parameter_keeper")))
          .isNull());
}

// "Close" and Esc close it; it opens beside the main window, not over all of it.
TEST_F(MainWindow, HelpWindowClosesAndLeavesTheMainWindowInReach) {
  DVD_KEL_main().Show();
  DVD_KEL_main().Test_disk()->SetEnabled(false);
  const QRect main = DVD_KEL_main().Window()->frameGeometry();
  ShowHelpTopics();
  EXPECT_EQ(Help_window().Window()->size(), QSize(640, 520));
  EXPECT_FALSE(Help_window().Window()->frameGeometry().contains(main));
  EXPECT_EQ(Help_window().Command1()->Caption(), "Close");
  Help_window().Command1()->click();
  EXPECT_FALSE(Help_window().IsLoaded());
  ShowHelpTopics();
  Help_window().Window()->activateWindow();
  (void)QTest::qWaitForWindowActive(Help_window().Window(), 1000);
  QTest::keyClick(Help_window().Browser1(), Qt::Key_Escape);
  EXPECT_FALSE(Help_window().IsLoaded());
}

}  // namespace
