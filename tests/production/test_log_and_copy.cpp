// The production-log procedures as the station runs them, and the image copy
// dialog with its image choice.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/DVD_KEL_main.h"
#include "console/production_console.h"
#include "production/UDF_COPY.h"
#include "production/disc_counter.h"
#include "production_fixture.h"

namespace fs = std::filesystem;

namespace {

using LogProcedures = ProductionTest;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(LogProcedures, RecordsTotalsAndPosition) {
  ShowProductionTotals();
  EXPECT_EQ(Console().burned, " 0");
  EXPECT_EQ(Console().images, " 0");

  Advanced_table_state().temp_set_time = "02:45:30";
  LogDiscWritten();
  LogDiscWriteFailed();
  LogImageStopped();
  LogImageCreated();
  LogDiscWritten();
  EXPECT_EQ(Console().burned, " 2");
  EXPECT_EQ(Console().images, " 1");
  auto all = LogRecords();
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(seedRecords_), all.end()),
            (std::vector<std::string>{"01:1", "00:1", "10:1", "11:1", "01:2"}));
  std::string bytes = ReadBytes(LogHost());
  EXPECT_EQ(LogFilePosition, int32_t(bytes.size()) + 1);
  EXPECT_EQ(bytes.substr(bytes.size() - 16, 3), std::string("\x12\x34\x50", 3));
  EXPECT_EQ(bytes.substr(bytes.size() - 7, 3), std::string("\x02\x45\x30", 3));

  // A failed total leaves the labels as they were and never creates the log.
  fs::remove(LogHost());
  Console().burned = Console().images = "kept";
  EXPECT_THROW(ShowProductionTotals(), std::exception);
  EXPECT_EQ(Console().burned, "kept");
  EXPECT_FALSE(fs::exists(LogHost()));

  // The next start seeds a missing log, and an empty one.
  SeedProductionLog();
  EXPECT_EQ(ReadBytes(LogHost()), ReadBytes(Home() + "/DiscCounter"));
  EXPECT_EQ(LogFilePosition, 1);
  std::ofstream(LogHost(), std::ios::trunc).close();
  SeedProductionLog();
  EXPECT_EQ(ReadBytes(LogHost()), ReadBytes(Home() + "/DiscCounter"));
}

TEST_F(LogProcedures, BoardSerial) {
  const std::string boards = Home() + "/drive_c/Quorm/KQ-200/HvVencMan.txt";
  struct Case {
    const char* what;
    const char* boardFile;  // nullptr: no file
    std::string serial;
  } cases[] = {
      {"five digits", "board=12345,0\n", "12345"},
      {"short serial gets zeros", "board=7,0\n", "00007"},
      {"six digits stay", "board=123456,0\n", "123456"},
      {"no board file", nullptr, "00001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(fs::path(boards).parent_path());
    if (c.boardFile) std::ofstream(boards) << c.boardFile;
    else fs::remove(boards);
    ReadBoardSerial();
    EXPECT_EQ(DVD_copy_right_state().SN_number, c.serial);
  }
}

class CopyDialog : public ProductionTest {
protected:
  void SetUp() override {
    ProductionTest::SetUp();
    fs::create_directories(Tmp() + "/old");
    image_ = Tmp() + "/old/earlier.dvi";
    WriteTinyDiscImage(image_);
    fs::resize_file(image_, 2500000000);
    DVD_KEL_main_state().Copy_number_keeper = "1";
  }
  std::vector<std::string> NewRecordsOfLog() const {
    auto all = LogRecords();
    return {all.begin() + long(seedRecords_), all.end()};
  }
  std::string image_;
};

TEST_F(CopyDialog, BrowseAndOkArmACopySession) {
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  DVD_KEL_main().Load();  // the dialog is opened from the main window's menu
  UDF_COPYForm& dlg = UDF_COPY();
  dlg.Load();
  EXPECT_EQ(dlg.Text1()->Text(), "1");

  AnswerFile(std::nullopt);
  dlg.Browse_Click();
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(dlg.Label2()->Caption(), "");
  EXPECT_EQ(script_.fileLog.back().title, " Select your dvi file !");

  // Browse alone arms nothing: the pick stays in the dialog.
  AnswerFile(Win(image_));
  dlg.Browse_Click();
  EXPECT_EQ(dlg.Label2()->Caption(), "earlier.dvi");
  EXPECT_EQ(dlg.Label4()->Caption(), Win(Tmp() + "/old"));
  EXPECT_EQ(dlg.Label6()->Caption(), " 2500 MB");
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(session.DVD_copy_file_name, "\\") << "as the dialog's load left it";
  EXPECT_EQ(copies.Copy_file_open_flag, vbFalse);
  EXPECT_EQ(Console().lastImage, "");
  EXPECT_EQ(DVD_KEL_main().Command1()->Caption(), "New job");

  // Nothing valid: a copy count out of range changes nothing.
  for (const char* count : {"", "0", "1001", "abc"}) {
    dlg.Text1()->SetText(count);
    Answer(1);
    dlg.OK_Click();
    EXPECT_TRUE(dlg.IsLoaded()) << count;
    EXPECT_EQ(copies.Copy_dvd_disc_mum, 0) << count;
    EXPECT_EQ(session.DVD_copy_flag, vbFalse) << count;
    EXPECT_EQ(DVD_KEL_main().Command1()->Caption(), "New job") << count;
  }
  // Nor a file that is no disc image: a text file under an image's name, a
  // folder, a file that is gone.
  const std::string text = Tmp() + "/old/notes.dvi", folder = Tmp() + "/old/folder.dvi";
  std::ofstream(text) << std::string(300 * 2048, 't');
  fs::create_directories(folder);
  dlg.Text1()->SetText("2");
  for (const std::string& bad : {text, folder, Tmp() + "/old/gone.dvi"}) {
    AnswerFile(Win(bad));
    dlg.Browse_Click();
    Answer(1);
    dlg.OK_Click();
    EXPECT_EQ(BoxTexts().back(), "Please choose an existing DVD image file and 1 to 1000 disc copies!") << bad;
    EXPECT_TRUE(dlg.IsLoaded()) << bad;
    EXPECT_EQ(session.DVD_copy_flag, vbFalse) << bad;
    EXPECT_EQ(DVD_KEL_main().Command1()->Caption(), "New job") << bad;
  }
  EXPECT_TRUE(NewRecordsOfLog().empty());
  AnswerFile(Win(image_));
  dlg.Browse_Click();
  Advanced_table_state().temp_check1 = Advanced_table_state().temp_check2 = 1;
  dlg.UpDown1()->setValue(-3);
  EXPECT_EQ(dlg.Text1()->Text(), "3");
  dlg.OK_Click();
  EXPECT_FALSE(dlg.IsLoaded());
  EXPECT_EQ(session.DVD_copy_flag, vbTrue);
  EXPECT_EQ(session.DVD_copy_file_name, Win(image_));
  EXPECT_EQ(copies.Copy_dvd_disc_mum, 3);
  EXPECT_EQ(copies.Copy_dvd_disc_mum_keep, 3);
  EXPECT_EQ(copies.real_copy_num, 0);
  EXPECT_EQ(DVD_KEL_main().Command1()->Caption(), "Copy");
  EXPECT_TRUE(DVD_KEL_main().Command2()->isEnabled());
  EXPECT_EQ(Advanced_table_state().temp_check1, 0);
  EXPECT_EQ(Advanced_table_state().temp_check2, 0);
  EXPECT_EQ(Advanced_table_state().temp_check3, 2);
  EXPECT_EQ(DVD_KEL_main_state().Copy_number_keeper, "3");
  EXPECT_EQ(Console().lastImage, Win(image_)) << "the image window's empty name takes the choice";

  // Opened again: the stored texts, and the image rebuilt from them.
  session.DVD_copy_file_name.clear();
  dlg.Load();
  EXPECT_EQ(dlg.Label2()->Caption(), "earlier.dvi");
  EXPECT_EQ(dlg.Label6()->Caption(), " 2500 MB");
  EXPECT_EQ(dlg.Text1()->Text(), "3");
  EXPECT_EQ(session.DVD_copy_file_name, Win(image_));
  // Cancel, even after a Browse, leaves the armed session as it was.
  AnswerFile(Win(text));
  dlg.Browse_Click();
  dlg.Cancel_Click();
  EXPECT_FALSE(dlg.IsLoaded());
  EXPECT_EQ(session.DVD_copy_flag, vbTrue);
  EXPECT_EQ(session.DVD_copy_file_name, Win(image_));
  EXPECT_EQ(copies.Copy_dvd_disc_mum, 3);
  EXPECT_EQ(DVD_KEL_main().Command1()->Caption(), "Copy");
}

TEST_F(CopyDialog, TheSessionWritesTheImageShown) {
  auto& session = Keep_copy_info_state();
  std::string built = Tmp() + "/old/built.dvi";
  WriteTinyDiscImage(built);
  // The wizard picked one image, the window built another: the dialog shows
  // the built one, and that is the one the session writes.
  UDF_COPY_state().Copy_file_open_flag = vbTrue;
  session.DVD_copy_file_name = Win(image_);
  Console().lastImage = Win(built);
  UDF_COPYForm& dlg = UDF_COPY();
  dlg.Load();
  EXPECT_EQ(dlg.Label2()->Caption(), "built.dvi");
  dlg.OK_Click();
  EXPECT_EQ(session.DVD_copy_file_name, Win(built));

  // An image that is gone arms nothing.
  UDF_COPY_state().Copy_file_open_flag = vbTrue;
  session.DVD_copy_flag = vbFalse;
  fs::remove(built);
  dlg.Load();
  Answer(1);
  dlg.OK_Click();
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(script_.log.back().style, 48);
}

// A folder that "parameter_keeper" cannot carry would make the close save
// nothing: the session-type page's choice and the dialog's OK refuse it.
TEST_F(CopyDialog, AnImageInAFolderTheSettingsCannotHoldIsRefused) {
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  const std::string bad = Tmp() + "/say \"old\"/earlier.dvi";
  fs::create_directories(fs::path(bad).parent_path());
  WriteTinyDiscImage(bad);
  const std::string refused =
      "The folder name of this image holds a double quote or a line break, please rename the folder!";
  copies.Copy_temp_text_name = "kept";

  AnswerFile(Win(bad));
  Answer(1);
  SelectImageToCopy();
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), refused);
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(session.DVD_copy_file_name, "");
  EXPECT_EQ(copies.Copy_temp_text_name, "kept");
  EXPECT_EQ(Console().lastImage, "");

  DVD_KEL_main().Load();
  UDF_COPYForm& dlg = UDF_COPY();
  dlg.Load();
  AnswerFile(Win(bad));
  dlg.Browse_Click();
  Answer(1);
  dlg.OK_Click();
  EXPECT_EQ(BoxTexts().back(), refused);
  EXPECT_TRUE(dlg.IsLoaded());
  EXPECT_EQ(session.DVD_copy_flag, vbFalse);
  EXPECT_EQ(copies.Copy_temp_text_name, "kept");
  EXPECT_EQ(DVD_KEL_main().Command1()->Caption(), "New job");

  // The same image in a plain folder is taken.
  AnswerFile(Win(image_));
  dlg.Browse_Click();
  dlg.OK_Click();
  EXPECT_EQ(session.DVD_copy_flag, vbTrue);
  EXPECT_EQ(copies.Copy_temp_text_name, Win(Tmp() + "/old"));
}

TEST_F(CopyDialog, SizeTextAndCopyCount) {
  fs::resize_file(image_, 4500000000);
  EXPECT_EQ(ImageSizeText(Win(image_)), " 4500 MB");
  EXPECT_EQ(ImageSizeText(Win(Tmp() + "/old/none.dvi")), "");
  struct Case {
    const char* text;
    double n;
  } cases[] = {{"3", 3}, {"", 0}, {" 7 discs", 7}, {"2.5", 2}, {"3.5", 4}, {"-2", -2}, {"x1", 0}};
  for (const auto& c : cases) EXPECT_EQ(CopyCount(c.text), c.n) << c.text;
}

}  // namespace

namespace {

// The main window's side: its load seeds the log and shows the totals, the
// writers update them, File > Copy opens the copy dialog.
TEST_F(CopyDialog, MainWindowTotalsAndCopyMenu) {
  Link<ProductionConsole>::Connect(Main_window_production);
  fs::remove(LogHost());
  DVD_KEL_main().Load();
  EXPECT_TRUE(fs::exists(LogHost()));
  EXPECT_EQ(DVD_KEL_main().Label16()->Caption(), " 0");
  EXPECT_EQ(DVD_KEL_main().Label18()->Caption(), " 0");
  LogDiscWritten();
  LogImageCreated();
  LogImageCreated();
  EXPECT_EQ(DVD_KEL_main().Label16()->Caption(), " 1");
  EXPECT_EQ(DVD_KEL_main().Label18()->Caption(), " 2");

  DVD_KEL_main().Copy_UDF_File_Click();
  EXPECT_TRUE(UDF_COPY().Visible());
  EXPECT_EQ(UDF_COPY().Window()->windowTitle(), "Copy DVD image file");
}

}  // namespace
