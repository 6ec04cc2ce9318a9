/*
 * Puts the shared forms and global state back to fixed starting values before each test, so that
 * one test's choices don't leak into the next. Its helpers prepare logo slot folders on disk and
 * feed key presses straight to a widget. Tests change the shared state only after SetUp, which
 * would otherwise overwrite their values.
 */
#include "settings_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <filesystem>

#include "common/job_members.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "settings/Advanced_table.h"
#include "settings/DVD_Menu_form.h"
#include "settings/Logo_choice.h"
#include "settings/bitrate_planner.h"

namespace fs = std::filesystem;

namespace {
// FillSlot and EmptySlot share this list, so a slot is emptied of just what filling put there.
const char* const kSlotFiles[] = {"VTS_01_0.VOB", "VTSM_VOBU.IFO", "VTSM_PGC.IFO"};
}

void SettingsTest::SetUp() {
  StrellTest::SetUp();
  DVD_KEL_mainForm& m = DVD_KEL_main();
  m.Load();
  m.Test_disk()->SetEnabled(false);
  m.Command1()->SetCaption("New job");
  m.Command1()->setEnabled(true);
  m.Encoder_board_type = "KQ-200";
  m.DVD_Menu_activity = vbFalse;
  m.Start_ready = vbFalse;
  m.write_only_flag = vbFalse;
  m.New_job_begin = vbFalse;
  m.Processing_ID_number = 0;

  Advanced_tableForm& a = Advanced_table();
  a.Advanced_Set_time.clear();
  a.temp_set_time.clear();
  a.advanced_ok_flag = vbFalse;
  a.temp_check1 = 0;
  a.temp_check2 = 0;
  a.temp_check3 = 2;
  a.temp_check4 = 1;
  a.temp_check5 = 0;
  a.temp_check5_Enable = false;
  // The loop goes through pointers so that the form's own members are cleared, not copies.
  for (Flag* f : {&a.temp_Option1, &a.temp_Option2, &a.temp_Option3, &a.temp_Option4, &a.temp_Option5,
                  &a.temp_Option6, &a.temp_Option7, &a.temp_Option8})
    *f = vbFalse;
  a.wrong_letter = vbFalse;
  a.DVD_LOOP_Value = vbFalse;
  a.TV_setting = "NTSC";
  a.DVD_write_flag_M = vbFalse;
  EncodingTimeClamped = vbFalse;

  Logo_choiceForm& l = Logo_choice();
  l.Logo_sample_flag = 0;
  // Slots count from 1 to 10; element 0 is left alone.
  for (int n = 1; n <= 10; ++n) {
    l.Temp_option_value[n] = vbFalse;
    LogoSlotCaption[n] = "Sample" + std::to_string(n);
  }
  Set_region_code_state().keep_region_code1 = "ALL";
  Keep_copy_info_state().DVD_copy_flag = vbFalse;
  UDF_COPY_state() = UDF_COPYState{};
  Confirm_message_state() = Confirm_messageState{};
}

std::string SettingsTest::SlotDir(int n) const { return Home() + "/MENU_VOB/Sample" + std::to_string(n); }

// Every slot gets the files of Sample1, whatever `n` is. Overwriting lets a filled slot be filled
// again, where copy_file would otherwise throw.
void SettingsTest::FillSlot(int n) const {
  const std::string shipped = SourceDir() + "/templates/MENU_VOB/Sample1";
  fs::create_directories(SlotDir(n));
  for (const char* f : kSlotFiles)
    fs::copy_file(shipped + "/" + f, SlotDir(n) + "/" + f, fs::copy_options::overwrite_existing);
}

// The folder itself stays, and removing a file that isn't there is no error, so an empty slot is
// accepted.
void SettingsTest::EmptySlot(int n) const {
  for (const char* f : kSlotFiles) fs::remove(SlotDir(n) + "/" + f);
}

void SettingsTest::Type(QWidget* field, const std::string& keys) {
  for (char c : keys) {
    // Qt's letter keys use the uppercase codes: 'c' becomes Key_A + 2, which is Key_C, while '5'
    // keeps its own code. The event's text keeps the original case.
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : static_cast<int>(c);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
    // sendEvent delivers at once and takes no ownership, so a stack event is enough.
    QCoreApplication::sendEvent(field, &press);
  }
}

void SettingsTest::Backspace(QWidget* field) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  QCoreApplication::sendEvent(field, &press);
}
