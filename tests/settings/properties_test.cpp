// The Properties dialog offscreen: what its load shows, the limits of its
// fields, the handler cascade of its boxes, its lock while a job runs and its OK.
#include <QCoreApplication>
#include <QLabel>
#include <QAbstractButton>
#include <filesystem>
#include <fstream>

#include "common/job_members.h"
#include "console/DVD_KEL_main.h"
#include "formats/halv_project.h"
#include "platform/win_dll.h"
#include "platform/win_paths.h"
#include "settings/Advanced_table.h"
#include "platform/vb_events.h"
#include "settings/bitrate_planner.h"
#include "settings_fixture.h"

namespace fs = std::filesystem;

namespace {

using Properties = SettingsTest;

// Sets up the settings file and the forms' members, works the Properties form by clicks, typed
// keys and direct calls, and compares what its handlers wrote into the form, the main form and the
// shared states. Before the first OK a load takes the settings file, afterwards the temp_ members
// that OK stored, so a test must prepare the right source before Load or Show. ApplyProperties
// acts as OK and CancelProperties as Cancel. Both can open message boxes, whose replies are queued
// with Answer beforehand.
void WriteParameterKeeper(const std::string& home, const char* line3, const char* line4, const char* line5,
                          const char* line6, const char* line7) {
  std::ofstream f(home + "/parameter_keeper", std::ios::binary | std::ios::trunc);
  f << "\"C:\\User\\VIDEO_TS\\\",0\r\n\"\",1\r\n\"" << line3 << "\",2\r\n\"" << line4 << "\",3\r\n\"" << line5
    << "\",4\r\n\"" << line6 << "\",5\r\n\"" << line7 << "\",6\r\n0,7\r\n2,8\r\n1,9\r\n0,10\r\n"
    << "\"02\",11\r\n\"00\",12\r\n\"00\",13\r\n";
}

// Joins the raw texts without padding, so an empty field stays visible: only the hours filled
// reads "02::".
std::string Time(Advanced_tableForm& a) {
  return a.Text1()->Text() + ":" + a.Text2()->Text() + ":" + a.Text3()->Text();
}

int Values(Advanced_tableForm& a) {  // the five boxes as five digits, Test first
  int v = 0;
  // Each box adds one decimal digit and 2 is the greyed state. Verify greyed and Preview ticked
  // give 00210, read as 210; Write alone with Verify clear gives 1000.
  for (int n = 1; n <= 5; ++n) v = v * 10 + a.Check(n)->Value();
  return v;
}

TEST_F(Properties, LoadTakesTheSettingsFileBeforeTheFirstOk) {
  struct Case {
    const char* line3; const char* line4; const char* line5; const char* line6; const char* line7;
    int selected[4];       // of the pairs NTSC/PAL, PCM/Dolby, Single/Loop, 3.9/4.7
    const char* resolution; const char* tv; double audioFormat; Flag loop;
    const char* play; const char* disc; const char* audio; const char* region;
  };
  // The third row holds texts other than a plain 0 or 1: each pair ends on its second option, and
  // the region 9 comes back as ALL.
  const Case cases[] = {
      {"ALL", "0", "0", "1", "1", {1, 3, 6, 8}, "720 x 480", "NTSC", 0, vbFalse, "Loop", "4.7", "PCM", "ALL"},
      {"2", "1", "1", "0", "0", {2, 4, 5, 7}, "720 x 576", "PAL ", 1, vbTrue, "Single play", "3.9", "AC-3", "2"},
      {"9", "-1", "1 ", "x", "", {2, 4, 6, 8}, "720 x 576", "PAL ", 1, vbFalse, "Loop", "4.7", "AC-3", "ALL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line4) + c.line6 + c.line7);
    WriteParameterKeeper(Home(), c.line3, c.line4, c.line5, c.line6, c.line7);
    // The copies field is filled from this member; the settings file written above has no part in
    // it.
    DVD_KEL_main().Write_number_keeper = "3";
    Advanced_tableForm& a = Advanced_table();
    a.Load();
    for (int n : c.selected) EXPECT_TRUE(a.Option(n)->Value()) << "Option" << n;
    EXPECT_FALSE(a.Option(2)->isEnabled());  // PAL is shown, never selectable
    EXPECT_EQ(a.Label4()->Caption(), c.resolution);
    EXPECT_EQ(a.TV_setting, c.tv);
    EXPECT_EQ(DVD_KEL_main().AudioFormat, c.audioFormat);
    EXPECT_EQ(a.DVD_LOOP_Value, c.loop);
    EXPECT_EQ(Confirm_message_state().Play_mode_message, c.play);
    EXPECT_EQ(Confirm_message_state().Disc_size_message, c.disc);
    EXPECT_EQ(Confirm_message_state().Audio_mode_message, c.audio);
    EXPECT_EQ(a.Combo3()->Text(), c.region);
    EXPECT_EQ(Time(a), "02:00:00");
    EXPECT_EQ(a.Advanced_Set_time, "02:00:00");
    EXPECT_EQ(Values(a), 210);
    EXPECT_EQ(a.Text4()->Text(), "3");
    EXPECT_EQ(a.Label11()->Caption(), "KQ-200");
    // Unloading makes the next round load the form afresh from its own file.
    a.Unload();
  }
}

TEST_F(Properties, PropertiesMenuOpensTheDialogModeless) {
  DVD_KEL_mainForm& m = DVD_KEL_main();
  // With this hook null the menu entry opens the real dialog.
  m.ShowProperties = nullptr;
  m.Properties_main()->trigger();
  EXPECT_TRUE(Advanced_table().Visible());
  EXPECT_EQ(Advanced_table().Window()->windowTitle(), "Properties");
  EXPECT_FALSE(Advanced_table().Window()->isModal());
}

TEST_F(Properties, MissingSettingsFileKeepsTheDesignState) {
  fs::remove(Home() + "/parameter_keeper");
  // The design state selects PCM, whose handler would write 0, so a 1 that survives the load
  // proves that the handler did not run.
  DVD_KEL_main().AudioFormat = 1;
  Advanced_tableForm& a = Advanced_table();
  a.Load();
  for (int n : {1, 3, 6, 8}) EXPECT_TRUE(a.Option(n)->Value()) << "Option" << n;
  EXPECT_EQ(DVD_KEL_main().AudioFormat, 1);  // no option handler ran
  EXPECT_EQ(Values(a), 210);
  EXPECT_EQ(a.Advanced_Set_time, "02:00:00");
}

TEST_F(Properties, FieldLimitsAndBitRateLabel) {
  // The label takes its text during the load, so the rate has to be set before it.
  DVD_KEL_main().VideoBitRate = 4391055;
  Advanced_tableForm& a = Advanced_table();
  a.Load();
  EXPECT_EQ(a.Label6()->Caption(), " 4.3 MPBS");
  for (vb::TextBox* t : {a.Text1(), a.Text2(), a.Text3()}) EXPECT_EQ(t->maxLength(), 2);
  struct Spin { int n; int min, max, start; };
  for (Spin s : {Spin{1, 1, 1000, 1}, Spin{2, 0, 2, 0}, Spin{3, 0, 59, 0}, Spin{4, 0, 59, 0}}) {
    UpDown* u = a.UpDownN(s.n);
    EXPECT_EQ(u->Min(), s.min) << s.n;
    EXPECT_EQ(u->Max(), s.max) << s.n;
  }
  // An arrow writes its counter into the field, two digits for the time.
  a.UpDownN(2)->SetValue(5);
  // The counter is held to its range before it reaches the field: 5 becomes the maximum 2, shown
  // as 02.
  EXPECT_EQ(a.Text1()->Text(), "02");
  a.UpDownN(4)->SetValue(7);
  EXPECT_EQ(a.Text3()->Text(), "07");
  a.UpDownN(1)->SetValue(1200);
  EXPECT_EQ(a.Text4()->Text(), "1000");
  // The counter follows a typed value, so the next click steps from it.
  a.Text2()->SetText("");
  // Typing 41 and stepping once must give 42. Had the counter kept its old 0, the arrow would have
  // written 01.
  Type(a.Text2(), "41");
  a.Window()->findChild<QAbstractButton*>("UpDown3_up")->click();
  EXPECT_EQ(a.Text2()->Text(), "42");
}

TEST_F(Properties, TimeFieldsCarryAndClampAsTyped) {
  struct Case { const char* start; int field; const char* keys; const char* after; };
  // Too large a value carries over: 65 minutes make 01:05:00, and 90 seconds at 01:59 make
  // 02:00:30. The hours stop at 2, so 61 minutes typed at 02 leave 02:01:00. A letter empties its
  // field, and a digit typed after it starts anew.
  const Case cases[] = {
      {"::", 1, "3", "02::"},
      {"01:00:00", 2, "75", "02:15:00"},
      {"00:00:00", 2, "65", "01:05:00"},
      {"02:00:00", 2, "61", "02:01:00"},
      {"01:59:00", 3, "90", "02:00:30"},
      {"00:45:00", 2, "a", "00::00"},
      {"00:12:00", 2, "a7", "00:7:00"},
  };
  Advanced_tableForm& a = Advanced_table();
  a.Load();
  vb::TextBox* fields[] = {nullptr, a.Text1(), a.Text2(), a.Text3()};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + c.keys);
    // A letter typed in one row must not influence the next.
    a.wrong_letter = vbFalse;
    std::string s = c.start;
    a.Text1()->SetText(s.substr(0, s.find(':')));
    s = s.substr(s.find(':') + 1);
    a.Text2()->SetText(s.substr(0, s.find(':')));
    a.Text3()->SetText(s.substr(s.find(':') + 1));
    // The field under test is emptied first, because it holds two characters at most and has no
    // room for more keys. The rows that begin with a letter keep the old text, since they check
    // that the letter clears it.
    if (c.field == 2 && std::string(c.keys)[0] != 'a') a.Text2()->SetText("");
    if (c.field == 3) a.Text3()->SetText("");
    if (c.field == 1) a.Text1()->SetText("");
    Type(fields[c.field], c.keys);
    EXPECT_EQ(Time(a), c.after);
  }
  a.Text3()->SetText("45");
  Backspace(a.Text3());
  EXPECT_EQ(a.Text3()->Text(), "");
  EXPECT_EQ(a.Advanced_Set_time, "02:00:00");  // typing changes it only at OK
}

TEST_F(Properties, BoxesCascadeAndGreyedVerifyFollowsWrite) {
  Advanced_tableForm& a = Advanced_table();
  DVD_KEL_mainForm& m = DVD_KEL_main();
  a.Load();
  ASSERT_EQ(Values(a), 210);  // Test, Write, Verify greyed, Preview, Add Logo
  EXPECT_TRUE(a.Check(3)->isChecked());

  // Set by hand so that its reset by the Write box can be seen.
  m.Start_ready = vbTrue;
  a.Check(2)->click();  // Write: Preview off, Verify selectable
  EXPECT_EQ(Values(a), 1000);
  EXPECT_EQ(m.Start_ready, vbFalse);
  EXPECT_EQ(m.Preview_flag, vbFalse);
  a.Check(3)->click();
  EXPECT_EQ(a.Check(3)->Value(), 1);
  a.Check(1)->click();  // Test too
  EXPECT_EQ(Values(a), 11100);
  EXPECT_EQ(a.DVD_write_flag_M, vbTrue);

  // Write off again: Verify greyed; Test stays ticked, so a writing action is
  // still chosen and the job keeps its write-only state.
  m.write_only_flag = vbTrue;
  a.Check(2)->click();
  // Test 1, Write 0 and Verify back at 2 give 10200.
  EXPECT_EQ(Values(a), 10200);
  EXPECT_EQ(a.DVD_write_flag_M, vbTrue);
  EXPECT_EQ(m.write_only_flag, vbTrue);
  // The greyed box can still be clicked and falls back to greyed.
  a.Check(3)->click();
  EXPECT_EQ(a.Check(3)->Value(), 2);

  a.Check(4)->click();  // Preview excludes Test and Write
  EXPECT_EQ(Values(a), 210);
  EXPECT_EQ(m.Preview_flag, vbTrue);
  // The flag stays set for Preview as well, and falls with the next click, which leaves no action
  // ticked.
  EXPECT_EQ(a.DVD_write_flag_M, vbTrue);
  a.Check(4)->click();
  EXPECT_EQ(a.DVD_write_flag_M, vbFalse);
  EXPECT_EQ(m.Preview_flag, vbFalse);

  // A value set from code runs the same handlers.
  a.Check(1)->SetValue(1);
  // Preview clears Test when set from code just as it does on a click; otherwise the digits would
  // read 10210.
  a.Check(4)->SetValue(1);
  EXPECT_EQ(Values(a), 210);
  // Qt ignores click() on a disabled button, so the box must be enabled for the click below to
  // count.
  a.Check(5)->setEnabled(true);
  a.Check(5)->SetValue(1);
  EXPECT_EQ(m.DVD_Menu_activity, vbTrue);
  a.Check(5)->click();
  EXPECT_EQ(m.DVD_Menu_activity, vbFalse);
}

TEST_F(Properties, KeptAddLogoValuesOutsideTheCheckRangeReadAsClear) {
  struct Case { double kept; int shown; Flag menu; };
  // 1 and 2 are taken over as they are, but only 1 turns the logo menu on. 5, -1 and 1.5 are no
  // check box values and read as 0.
  for (Case c : {Case{1, 1, vbTrue}, Case{2, 2, vbFalse}, Case{5, 0, vbFalse}, Case{-1, 0, vbFalse},
                 Case{1.5, 0, vbFalse}}) {
    Advanced_table().temp_check5 = c.kept;
    // Cleared in each round, so a true value afterwards can only come from this load.
    DVD_KEL_main().DVD_Menu_activity = vbFalse;
    Advanced_table().Load();
    EXPECT_EQ(Advanced_table().Check5()->Value(), c.shown) << c.kept;
    EXPECT_EQ(DVD_KEL_main().DVD_Menu_activity, c.menu) << c.kept;
    Advanced_table().Unload();
  }
  // Ticked in an earlier run, but no sample is left.
  EmptySlot(1);
  Advanced_table().temp_check5 = 1;
  Advanced_table().Load();
  // The kept tick is still shown, but the box is disabled and must not switch the logo menu on.
  EXPECT_EQ(Advanced_table().Check5()->Value(), 1);
  EXPECT_FALSE(Advanced_table().Check5()->isEnabled());
  EXPECT_EQ(DVD_KEL_main().DVD_Menu_activity, vbFalse);
}

TEST_F(Properties, InputsLockWhileAJobRunsAlsoInAnOpenDialog) {
  DVD_KEL_mainForm& m = DVD_KEL_main();
  Advanced_tableForm& a = Advanced_table();
  // Gathers the 24 input controls. It is called anew after each load, so the list does not hold
  // controls of an unloaded form.
  auto inputs = [&a] {
    std::vector<QWidget*> w = {a.Command1(), a.Command3(), a.Combo3()};
    for (int n = 1; n <= 8; ++n) w.push_back(a.Option(n));
    for (int n = 1; n <= 5; ++n) w.push_back(a.Check(n));
    for (vb::TextBox* t : {a.Text1(), a.Text2(), a.Text3(), a.Text4()}) w.push_back(t);
    for (int n = 1; n <= 4; ++n) w.push_back(a.UpDownN(n));
    return w;
  };
  // `job`: the runner holds the station (Freeze_exit), from the confirmation to
  // the end of the job. The stage alone locks nothing: after "Stop" at "Start"
  // it stays 1 on an idle station.
  struct Case { const char* caption; bool enabled; double stage; bool job; bool locked; };
  // Some rows differ in one value only. "New job" with a disabled button stays open without the
  // job flag and locks with it; "Verifying" in the same position locks by its caption even without
  // the flag.
  for (Case c : {Case{"Start", true, 1, true, true}, Case{"New job", false, 0, false, false},
                 Case{"New job", false, 2, true, true}, Case{"New job", false, 0, true, true},
                 Case{"Writing", false, 4, true, true}, Case{"Verifying", false, 0, false, true},
                 Case{"Record", true, 0, false, false}, Case{"New job", true, 1, false, false}}) {
    SCOPED_TRACE(std::string(c.caption) + " stage " + std::to_string(c.stage) + (c.job ? " job" : ""));
    m.Command1()->SetCaption(c.caption);
    m.Command1()->setEnabled(c.enabled);
    m.Processing_ID_number = c.stage;
    m.Freeze_exit = ToFlag(c.job);
    // With this false the Add Logo box would be disabled for a reason of its own and could not be
    // compared like the others.
    a.temp_check5_Enable = true;
    a.Load();
    for (QWidget* w : inputs()) {
      // Option 2, PAL, is disabled in either case, so it is expected to be off even when nothing
      // is locked.
      const bool expected = !c.locked && w != a.Option(2);
      EXPECT_EQ(w->isEnabled(), expected) << w->objectName().toStdString();
    }
    a.Unload();
  }

  // Opened before the job, locked as soon as the job takes the main button.
  m.Command1()->SetCaption("New job");
  m.Command1()->setEnabled(true);
  m.Processing_ID_number = 0;
  m.Freeze_exit = vbFalse;
  a.temp_check5_Enable = false;
  a.Show();
  ASSERT_TRUE(a.Command1()->isEnabled());
  m.Processing_ID_number = 2;  // the job runner during stage 2
  m.Freeze_exit = vbTrue;
  m.Command1()->setEnabled(false);
  // Nothing above calls the dialog itself; it has to notice the job while events are handled, so
  // the checks come after this wait.
  vb::WaitWithEvents(20000);
  for (QWidget* w : inputs()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  a.ApplyProperties();  // even a direct OK leaves the main button alone
  EXPECT_FALSE(m.Command1()->isEnabled());
  // A successful OK would have closed the form.
  EXPECT_TRUE(a.IsLoaded());
  m.Processing_ID_number = 0;
  m.Freeze_exit = vbFalse;
  m.Command1()->setEnabled(true);
  vb::WaitWithEvents(20000);
  EXPECT_TRUE(a.Command1()->isEnabled());
  // The end of the job gives back only what was available before: no sample may be chosen here, so
  // the box stays off while OK is enabled again.
  EXPECT_FALSE(a.Check5()->isEnabled());
}

// Opening the dialog runs the box and option handlers; a job under way keeps
// every member they write, through the load and a Cancel. Idle, they stay as
// the handlers left them.
TEST_F(Properties, LoadAndCancelLeaveAJobUnderWayAsItWas) {
  DVD_KEL_mainForm& m = DVD_KEL_main();
  Advanced_tableForm& a = Advanced_table();
  // Single play, 3.9GB, PAL, Dolby Digital: all unlike the job below.
  WriteParameterKeeper(Home(), "ALL", "1", "1", "0", "0");
  // Holds the members that the box and option handlers write, so one comparison covers them. The
  // lambda below fills them by position; a new member must go into both places in the same order.
  struct Kept {
    double audio;
    Flag preview, menu, startReady, writeOnly, writeFlag, loop;
    std::string tv, time, play, disc, audioText;
    bool operator==(const Kept&) const = default;
  };
  auto kept = [&] {
    const Confirm_messageState& c = Confirm_message_state();
    return Kept{m.AudioFormat, m.Preview_flag, m.DVD_Menu_activity, m.Start_ready, m.write_only_flag,
                a.DVD_write_flag_M, a.DVD_LOOP_Value, a.TV_setting, a.Advanced_Set_time, c.Play_mode_message,
                c.Disc_size_message, c.Audio_mode_message};
  };
  struct Case { const char* name; bool afterOk; bool job; };
  // The first two rows load from the two sources, the settings file and the temp_ members. The
  // idle row shows that the handlers do change these members, so the equality asked for during a
  // job means something.
  for (Case c : {Case{"before the first OK", false, true}, Case{"after an OK", true, true},
                 Case{"idle after an OK", true, false}}) {
    SCOPED_TRACE(c.name);
    // Write + Verify of a PCM, Loop, 4.7GB, NTSC job with a logo; the encoder waits at "Start".
    m.Command1()->SetCaption(c.job ? "Start" : "New job");
    m.Command1()->setEnabled(true);
    m.Freeze_exit = ToFlag(c.job);
    m.Processing_ID_number = c.job ? 1 : 0;
    m.AudioFormat = 0;
    m.Preview_flag = vbFalse;
    m.DVD_Menu_activity = vbTrue;
    m.Start_ready = vbTrue;
    m.write_only_flag = vbTrue;
    a.DVD_write_flag_M = vbTrue;
    a.DVD_LOOP_Value = vbFalse;
    a.TV_setting = "NTSC";
    a.Advanced_Set_time = "00:00:03";
    Confirm_message_state().Play_mode_message = "Loop";
    Confirm_message_state().Disc_size_message = "4.7";
    Confirm_message_state().Audio_mode_message = "PCM";
    a.advanced_ok_flag = ToFlag(c.afterOk);
    // Differs from the job's 00:00:03, so a load that copied it into Advanced_Set_time would be
    // noticed.
    a.temp_set_time = "00:00:02";
    a.temp_check1 = 0;
    a.temp_check2 = 1;
    a.temp_check3 = 1;
    a.temp_check4 = 0;
    a.temp_check5 = 1;  // no sample left: the box's handler would drop the logo menu
    for (Flag* f : {&a.temp_Option1, &a.temp_Option2, &a.temp_Option3, &a.temp_Option4, &a.temp_Option5,
                    &a.temp_Option6, &a.temp_Option7, &a.temp_Option8})
      *f = vbFalse;
    // The same choices as in the settings file above: PAL, Dolby, Single play and 3.9, the
    // opposite of the job in each pair.
    a.temp_Option2 = a.temp_Option4 = a.temp_Option5 = a.temp_Option7 = vbTrue;
    const Kept before = kept();
    a.Show();
    // After an OK the box shows temp_check2; before it, the design state with Write off.
    EXPECT_EQ(a.Check(2)->Value(), c.afterOk ? 1 : 0);
    a.CancelProperties();
    EXPECT_FALSE(a.IsLoaded());
    if (c.job) {
      EXPECT_TRUE(kept() == before);
      EXPECT_EQ(m.Start_ready, vbTrue) << "the next press records";
    } else {
      EXPECT_EQ(m.Start_ready, vbFalse) << "the Write box's handler ran";
      // The Dolby option's handler has replaced the job's 0.
      EXPECT_EQ(m.AudioFormat, 1);
    }
  }
}

TEST_F(Properties, OkTakesTheParametersAndPlansTheRate) {
  Advanced_tableForm& a = Advanced_table();
  DVD_KEL_mainForm& m = DVD_KEL_main();
  a.Show();
  a.Option(7)->click();  // 3.9GB with PCM and 02:00:00: refused, then 01:21:00
  a.Option(5)->click();
  a.Combo3()->SetText("4");
  a.Text4()->SetText("3");
  // The box opens inside ApplyProperties, so its reply must be queued before the call.
  Answer(vb::vbOK);
  a.ApplyProperties();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "It can not exceed the maximum encoding time(81 Min) for 3.95GB disc, Audio mode:PCM");
  EXPECT_EQ(Boxes()[0].style, vb::vbOKOnly);
  EXPECT_EQ(Boxes()[0].title, "Strell-DVD 1.04");
  EXPECT_FALSE(a.IsLoaded());
  // 81 minutes are 01:21:00. The same OK goes on with the corrected time, plans the rate for it
  // and closes the form, with no second press needed.
  EXPECT_EQ(a.Advanced_Set_time, "01:21:00");
  EXPECT_EQ(a.temp_set_time, "01:21:00");
  EXPECT_EQ(EncodingTimeClamped, vbFalse);
  EXPECT_EQ(m.VideoBitRate, 4037425);
  EXPECT_NEAR(m.Estimated_UDF_size, 4905.471375, 1e-6);
  // Each part is kept in seconds: 01:21:00 gives 1 * 3600, 21 * 60 = 1260 and 0, together the 4860
  // s the rate was planned for.
  EXPECT_EQ(m.Duration_H, 3600);
  EXPECT_EQ(m.Duration_M, 1260);
  EXPECT_EQ(m.Duration_S, 0);
  EXPECT_EQ(m.VideoPreference, 4);
  EXPECT_TRUE(m.Command1()->isEnabled());
  EXPECT_EQ(m.StatusBar1()->SimpleText(),
            " Encoding time: 01:21:00      Audio mode: PCM      Bit rate:  4.0 MPBS      Disc size: 3.9GB");
  EXPECT_EQ(a.advanced_ok_flag, vbTrue);
  // Despite its name the flag is true for Single play and false for Loop, as in the load cases
  // above.
  EXPECT_EQ(a.DVD_LOOP_Value, vbTrue);
  EXPECT_EQ(Confirm_message_state().Play_mode_message, "Single play");
  EXPECT_EQ(Confirm_message_state().Disc_size_message, "3.9");
  EXPECT_EQ(Confirm_message_state().Audio_mode_message, "PCM");
  EXPECT_EQ(Set_region_code_state().keep_region_code1, "4");
  EXPECT_EQ(m.Write_number_keeper, "3");
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_new, 3);
  EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_keep_new, 3);
  EXPECT_EQ(UDF_COPY_state().real_copy_num_new, 0);
  const Flag options[] = {a.temp_Option1, a.temp_Option2, a.temp_Option3, a.temp_Option4,
                          a.temp_Option5, a.temp_Option6, a.temp_Option7, a.temp_Option8};
  const Flag expected[] = {vbTrue, vbFalse, vbTrue, vbFalse, vbTrue, vbFalse, vbTrue, vbFalse};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(options[n], expected[n]) << "temp_Option" << n + 1;
  EXPECT_EQ(a.temp_check1, 0);
  EXPECT_EQ(a.temp_check3, 2);
  EXPECT_EQ(a.temp_check4, 1);

  // The next opening shows what OK stored, not the settings file.
  a.Show();
  EXPECT_EQ(Time(a), "01:21:00");
  EXPECT_TRUE(a.Option(5)->Value());
  EXPECT_TRUE(a.Option(7)->Value());
  EXPECT_EQ(a.Label6()->Caption(), " 4.0 MPBS");

  // Dolby Digital on 4.7GB: no message.
  a.Option(4)->click();
  a.Option(8)->click();
  a.Text1()->SetText("02");
  a.Text2()->SetText("00");
  a.ApplyProperties();
  // Still the one box of the first OK: 7200 s fit on 4.7GB with AC-3.
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(m.VideoBitRate, 4391055);
  EXPECT_EQ(m.Duration_H, 7200);
  EXPECT_EQ(m.StatusBar1()->SimpleText(),
            " Encoding time: 02:00:00      Audio mode: AC-3      Bit rate:  4.3 MPBS      Disc size: 4.7GB");
}

// OK patches the program folder's project file: audio format, bit rate and
// video preference, with a checksum the library's own read accepts.
TEST_F(Properties, OkPatchesTheEncoderProjectFile) {
  const std::string project = Home() + "/Encoder.halv";
  fs::copy_file(SourceDir() + "/templates/drive_c/Quorm/KQ-200/HvVencCtrl.halv", project);
  auto bytes = [&project] {
    std::ifstream in(project, std::ios::binary);
    halv::Image image{};
    in.read(reinterpret_cast<char*>(image.data()), image.size());
    // A short read would leave zeros at the end of the image and spoil the byte comparison, so the
    // full size is required.
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(image.size()));
    return image;
  };
  // Taken once, so both rounds are compared with the untouched template and not with each other.
  const halv::Image before = bytes();
  struct Case { int audioOption; int discOption; int32_t rate; uint16_t format; };
  for (Case c : {Case{4, 8, 4391055, 1}, Case{3, 7, 4037425, 0}}) {
    SCOPED_TRACE(c.rate);
    Advanced_tableForm& a = Advanced_table();
    a.Show();
    a.Option(c.audioOption)->click();
    a.Option(c.discOption)->click();
    if (c.discOption == 7) Answer(vb::vbOK);  // 02:00:00 is refused on 3.9GB with PCM
    a.ApplyProperties();
    ASSERT_FALSE(a.IsLoaded());
    EXPECT_EQ(DVD_KEL_main().VideoBitRate, c.rate);

    // The decorated name is the 32-bit stdcall form, where @4 stands for four bytes of arguments,
    // here one pointer. The path is handed over in its Windows form.
    auto read = win::Bind<int32_t(const char*)>("HalvUpdate", "_Halv_FileRead@4");
    EXPECT_EQ(read(win::FromHost(project).c_str()), halv::Ok);
    const halv::Image after = bytes();
    EXPECT_EQ(halv::ReadU16(after, halv::Offset::AudioFormat), c.format);
    EXPECT_EQ(halv::ReadS32(after, halv::Offset::VideoBitrate100k), c.rate / 100000);
    // The file takes the rate cut down to steps of 100000: 4391055 / 100000 is 43 in whole
    // numbers, stored as 43 in one field and as 4300000 in the other.
    EXPECT_EQ(halv::ReadS32(after, halv::Offset::VideoBitrate), c.rate / 100000 * 100000);
    EXPECT_EQ(halv::ReadU16(after, halv::Offset::VideoPreference), 4);
    EXPECT_EQ(halv::ReadU16(after, halv::Offset::VideoPreference2), 4);
    // The recording path and every other field stay as they were.
    EXPECT_EQ(halv::VobFilePath(after), halv::VobFilePath(before));
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    // Adds up the sizes of the patched fields: the audio format, two rates and two preferences,
    // and 4 bytes for the checksum. It is an upper limit, since a patched byte may happen to keep
    // its value.
    EXPECT_LE(changed, 2u + 4 + 4 + 2 + 2 + 4);
    EXPECT_EQ(DVD_KEL_main().StatusBar2()->SimpleText(), " ");
  }
  // A working copy that cannot be read is not replaced, and the operator is told.
  fs::remove(project);
  Advanced_table().Show();
  Advanced_table().ApplyProperties();
  EXPECT_FALSE(fs::exists(project));
  EXPECT_EQ(DVD_KEL_main().StatusBar2()->SimpleText().rfind("Error: ", 0), 0u);
}

TEST_F(Properties, OkNormalisesTimeAndCopiesTexts) {
  struct Case { const char* h; const char* m; const char* s; const char* time; };
  // Seconds carry first: 99 s are 1 min 39 s, then 76 minutes are 1 h 16 min, hence 01:16:39. An
  // empty hours field gives 02, while empty minutes or seconds give 00, and 9 hours are cut to 02.
  // The longest result, 7207 s, still fits the disc, so no reply is queued.
  const Case times[] = {
      {"1", "5", "", "01:05:00"}, {"", "", "7", "02:00:07"}, {"1a", "x", "5:", "01:00:05"},
      {"0", "75", "99", "01:16:39"}, {"9", "", "", "02:00:00"}, {" 1", "-3", "+4", "02:00:00"},
  };
  Advanced_tableForm& a = Advanced_table();
  for (const Case& c : times) {
    a.Show();
    // Pasted text: no key reaches the filter.
    a.Text1()->SetText(c.h);
    a.Text2()->SetText(c.m);
    a.Text3()->SetText(c.s);
    a.wrong_letter = vbTrue;  // a non-digit typed last
    a.ApplyProperties();
    EXPECT_EQ(a.Advanced_Set_time, c.time) << c.h << "|" << c.m << "|" << c.s;
    EXPECT_FALSE(a.IsLoaded());
  }
}

// The counters take the copies text as the job will count it; a count the
// up-down button cannot reach is refused before anything changes.
TEST_F(Properties, OkTakesOneTo1000CopiesAndRefusesTheRest) {
  Advanced_tableForm& a = Advanced_table();
  DVD_KEL_mainForm& m = DVD_KEL_main();
  const int32_t kRefused = -1;
  struct Copies { const char* text; int32_t count; };
  // A half goes to the even neighbour, so 2.5 counts as 2 and 3.5 as 4, and text after the leading
  // number is ignored. 0.4 becomes 0 and is refused; 2147483648 is one more than a 32-bit count
  // can hold.
  for (Copies c : {Copies{"1", 1}, Copies{"1000", 1000}, Copies{"3", 3}, Copies{"2.5", 2}, Copies{"3.5", 4},
                   Copies{" 12x", 12}, Copies{"0", kRefused}, Copies{"-1", kRefused}, Copies{"1001", kRefused},
                   Copies{"99999999999", kRefused}, Copies{"abc", kRefused}, Copies{"", kRefused},
                   Copies{"0.4", kRefused}, Copies{"2147483648", kRefused}}) {
    SCOPED_TRACE(std::string("copies \"") + c.text + "\"");
    // The 7 is not among the accepted counts, so both a change and a value left alone can be told
    // from the start value.
    UDF_COPY_state().Copy_dvd_disc_mum_new = UDF_COPY_state().Copy_dvd_disc_mum_keep_new = 7;
    UDF_COPY_state().real_copy_num_new = 5;
    m.Write_number_keeper = "7";
    a.advanced_ok_flag = vbFalse;
    a.Show();
    a.Text4()->SetText(c.text);
    if (c.count == kRefused) Answer(vb::vbOK);
    a.ApplyProperties();
    if (c.count == kRefused) {
      ASSERT_FALSE(BoxTexts().empty());
      EXPECT_EQ(BoxTexts().back(), "Please enter 1 to 1000 disc copies!");
      EXPECT_EQ(Boxes().back().style, vb::vbExclamation);
      EXPECT_EQ(Boxes().back().title, "Message");
      EXPECT_TRUE(a.IsLoaded());
      EXPECT_EQ(a.SSTab1()->currentIndex(), 1) << "the copies field is shown";
      EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_new, 7);
      EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_keep_new, 7);
      EXPECT_EQ(UDF_COPY_state().real_copy_num_new, 5);
      EXPECT_EQ(m.Write_number_keeper, "7");
      EXPECT_EQ(a.advanced_ok_flag, vbFalse);
      // A refused OK leaves the form open, so it is unloaded here to let the next round begin with
      // a fresh load.
      a.Unload();
    } else {
      EXPECT_FALSE(a.IsLoaded());
      EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_new, c.count);
      EXPECT_EQ(UDF_COPY_state().Copy_dvd_disc_mum_keep_new, c.count);
      EXPECT_EQ(UDF_COPY_state().real_copy_num_new, 0);
      // The text is kept as typed, so "2.5" stays "2.5" although the counters hold 2.
      EXPECT_EQ(m.Write_number_keeper, c.text);
    }
  }

  // At the preview pause the refusal comes first: no new-job question, the
  // image still waits.
  m.Command1()->SetCaption("Record");
  a.Show();
  a.Text4()->SetText("0");
  // One reply only, for the copies box; a new-job question would need another.
  Answer(vb::vbOK);
  a.ApplyProperties();
  EXPECT_EQ(BoxTexts().back(), "Please enter 1 to 1000 disc copies!");
  EXPECT_EQ(m.Command1()->Caption(), "Record");
}

TEST_F(Properties, ZeroTimeIsRefusedAtOkAndAtClose) {
  Advanced_tableForm& a = Advanced_table();
  DVD_KEL_mainForm& m = DVD_KEL_main();
  a.Show();
  for (vb::TextBox* t : {a.Text1(), a.Text2(), a.Text3()}) t->SetText("00");
  Answer(vb::vbOK);
  a.ApplyProperties();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Encoding time can not be 00:00:00, please change!"});
  EXPECT_TRUE(a.IsLoaded());
  EXPECT_FALSE(m.Command1()->isEnabled());
  EXPECT_EQ(m.VideoBitRate, 8000000);  // planned for 60 s

  Answer(vb::vbOK);
  a.CancelProperties();
  // Cancel is no way out while the time is zero: it brings up a second box and the form stays
  // open.
  EXPECT_TRUE(a.IsLoaded());
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(a.Advanced_Set_time, "00:00:00");

  // 30 seconds are enough for the next OK to close the form and enable the main button again.
  a.Text3()->SetText("30");
  a.ApplyProperties();
  EXPECT_FALSE(a.IsLoaded());
  EXPECT_TRUE(m.Command1()->isEnabled());
}

TEST_F(Properties, OkTurnsAWaitingImageOrACopySessionIntoANewJob) {
  DVD_KEL_mainForm& m = DVD_KEL_main();
  Advanced_tableForm& a = Advanced_table();
  m.Command1()->SetCaption("Record");
  m.Command2()->setEnabled(true);
  m.write_only_flag = vbTrue;
  a.Show();
  Answer(vb::vbNo);
  a.ApplyProperties();
  EXPECT_TRUE(a.IsLoaded());
  EXPECT_EQ(m.Command1()->Caption(), "Record");
  // With No the OK has stored nothing, so a later opening would still load the settings file.
  EXPECT_EQ(a.advanced_ok_flag, vbFalse);
  Answer(vb::vbYes);
  a.ApplyProperties();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Do you want to start new job?", "Do you want to start new job?"}));
  EXPECT_EQ(Boxes()[0].style, vb::vbYesNo);
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_FALSE(m.Command2()->isEnabled());
  EXPECT_EQ(m.write_only_flag, vbFalse);
  EXPECT_FALSE(a.IsLoaded());

  m.Command1()->SetCaption("Copy");
  m.Command2()->setEnabled(true);
  Keep_copy_info_state().DVD_copy_flag = vbTrue;
  a.Show();
  // No reply is queued: unlike the waiting image, a copy session is expected to become a new job
  // without a question.
  a.ApplyProperties();
  EXPECT_EQ(m.Command1()->Caption(), "New job");
  EXPECT_FALSE(m.Command2()->isEnabled());
  EXPECT_EQ(Keep_copy_info_state().DVD_copy_flag, vbFalse);
}

TEST_F(Properties, JobSummaryLine) {
  // One of the two blanks before the figure belongs to the rate text, which starts with a blank of
  // its own.
  struct Case { const char* audio; int32_t rate; const char* line; };
  for (Case c : {Case{"PCM", 3036448, " Encoding time: 02:00:00      Audio mode: PCM      Bit rate:  3.0 MPBS      Disc size: 4.7GB"},
                 Case{"AC-3", 4391055, " Encoding time: 02:00:00      Audio mode: AC-3      Bit rate:  4.3 MPBS      Disc size: 4.7GB"},
                 Case{"PCM", 6000000, " Encoding time: 02:00:00      Audio mode: PCM      Bit rate:  6 MPBS      Disc size: 4.7GB"}})
    EXPECT_EQ(JobSummaryText("02:00:00", c.audio, c.rate, "4.7"), c.line);
}

// Every caption of the dialog fits its control, on both tabs.
TEST_F(Properties, NoCaptionIsCut) {
  DVD_KEL_main().VideoBitRate = 4391055;
  Advanced_tableForm& a = Advanced_table();
  a.Show();
  for (int tab = 0; tab < 2; ++tab) {
    // A control on a tab not yet shown may lack its final size, so the tab is selected and its
    // events are handled before anything is measured.
    a.SSTab1()->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    for (QWidget* w : a.SSTab1()->widget(tab)->findChildren<QWidget*>()) {
      QString text;
      // A failed cast gives null, so controls that are neither label nor button keep an empty text
      // and are skipped below.
      if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
      if (text.isEmpty()) continue;  // the up-down arrows
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
  }
}

}  // namespace
