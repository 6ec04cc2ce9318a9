// The main window: the four stages of a job, the progress bar, the work-status
// line, the production totals, the free space of the work drive, and the
// holder of the job's state that every subsystem reads and writes.
#pragma once
#include <QAction>
#include <string>

#include "common/main_window_state.h"
#include "common/stage_report.h"
#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"

class DVD_KEL_mainForm : public vb::Form, public DVD_KEL_mainState, public StageReport, public MainWindowControls {
public:
  DVD_KEL_mainForm();

  // --- Controls (touching one loads the window hidden) -----------------------
  vb::Label* Label2() { EnsureLoaded(); return Label2_; }   // "Real time encoding:"
  vb::Label* Label3() { EnsureLoaded(); return Label3_; }   // "Create DVD IFO files:"
  vb::Label* Label4() { EnsureLoaded(); return Label4_; }   // "Create DVD Image file:"
  vb::Label* Label5() { EnsureLoaded(); return Label5_; }   // "Write DVD disc:"
  vb::Label* Label6() { EnsureLoaded(); return Label6_; }   // status of stage 1
  vb::Label* Label7() { EnsureLoaded(); return Label7_; }   // status of stage 2
  vb::Label* Label8() { EnsureLoaded(); return Label8_; }   // status of stage 3
  vb::Label* Label9() { EnsureLoaded(); return Label9_; }   // status of stage 4
  vb::Label* Label1() { EnsureLoaded(); return Label1_; }   // DDE client: CommandIF
  vb::Label* Label13() { EnsureLoaded(); return Label13_; } // DDE client: ErrorMes
  vb::Label* Label10() { EnsureLoaded(); return Label10_; } // under the bar, left
  vb::Label* Label14() { EnsureLoaded(); return Label14_; } // free space
  vb::Label* Label16() { EnsureLoaded(); return Label16_; } // total burned discs
  vb::Label* Label18() { EnsureLoaded(); return Label18_; } // total image files
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "New job"
  vb::CommandButton* Command2() { EnsureLoaded(); return Command2_; }  // "Stop"
  vb::StatusBar* StatusBar2() { EnsureLoaded(); return StatusBar2_; }  // "Work status"
  vb::StatusBar* StatusBar1() { EnsureLoaded(); return StatusBar1_; }  // 4 panels
  vb::ProgressBar* ProgressBar1() { EnsureLoaded(); return ProgressBar1_; }
  vb::Timer* Timer10() { EnsureLoaded(); return Timer10_; }
  vb::Timer* Test_disk() { EnsureLoaded(); return Test_disk_; }
  vb::Timer* Encoder_Bar() { EnsureLoaded(); return Encoder_Bar_; }
  vb::Timer* Encoder_timer() { EnsureLoaded(); return Encoder_timer_; }
  QAction* File_open() { EnsureLoaded(); return File_open_; }
  QAction* Virtual_drive_show() { EnsureLoaded(); return Virtual_drive_show_; }
  QAction* Copy_UDF_File() { EnsureLoaded(); return Copy_UDF_File_; }
  QAction* Exit_main() { EnsureLoaded(); return Exit_main_; }
  QAction* Properties_main() { EnsureLoaded(); return Properties_main_; }
  QAction* information_menu() { EnsureLoaded(); return information_menu_; }
  QAction* Help_topics_main() { EnsureLoaded(); return Help_topics_main_; }
  QAction* About_main() { EnsureLoaded(); return About_main_; }

  // Menu handlers, public so later subsystems and tests can run them as a click.
  void File_open_Click();
  void Virtual_drive_show_Click();
  void Copy_UDF_File_Click();
  void Exit_main_Click();
  void Properties_main_Click();
  void information_menu_Click();
  void Help_topics_main_Click();
  void About_main_Click();

  // Hooks that later subsystems fill in when their forms land (a menu whose
  // dialog is not built yet does nothing).
  std::function<void()> OnRunJob, OnStopJob;                 // Command1, Command2
  std::function<void()> ShowWorkDirectory, ShowVirtualDrive, ShowCopyDialog;
  std::function<void()> ShowProperties, ShowInformation;
  // The shutdown, run by the window's unload; until it is connected the
  // program just quits.
  std::function<void()> OnShutdown;
  // The encoder program's start and links. Connected, the load runs the
  // station's whole start-up (project file, encoder, logo dialogs); the
  // program connects it, a test of another window loads a plain window.
  std::function<void()> StartEncoder;

  // StageReport: Label6 .. Label9, StatusBar2, ProgressBar1, Label10.
  void SetStageStatus(Stage stage, const std::string& text) override;
  void SetWorkStatus(const std::string& text) override;
  int ProgressMin() override { return ProgressBar1()->Min(); }
  int ProgressMax() override { return ProgressBar1()->Max(); }
  int ProgressValue() override { return ProgressBar1()->Value(); }
  void SetProgressMin(int v) override { ProgressBar1()->SetMin(v); }
  void SetProgressMax(int v) override { ProgressBar1()->SetMax(v); }
  void SetProgressValue(int v) override { ProgressBar1()->SetValue(v); }
  void SetProgressVisible(bool visible) override { ProgressBar1()->SetVisible(visible); }
  void SetRemainingTime(const std::string& text) override { Label10()->SetCaption(text); }
  bool StopRequested() override { return Stop_processing_flag != vbFalse; }

  // The bar and the label under it as the window starts (empty bar of 0..100),
  // so nothing left from a finished stage reads as work under way. A label
  // that a stage left blank stays as it is.
  void ShowIdleProgress();

  // MainWindowControls: Command1, Command2, StatusBar1.
  std::string MainButtonCaption() override { return Command1()->Caption(); }
  void SetMainButtonCaption(const std::string& caption) override { Command1()->SetCaption(caption); }
  bool MainButtonEnabled() override { return Command1()->isEnabled(); }
  void SetMainButtonEnabled(bool enabled) override { Command1()->setEnabled(enabled); }
  void SetStopEnabled(bool enabled) override { Command2()->setEnabled(enabled); }
  void SetJobSummary(const std::string& text) override { StatusBar1()->SetSimpleText(text); }

protected:
  void Build(QWidget* w) override;
  void OnLoad() override;
  bool QueryUnload() override;
  void OnUnload() override;

private:
  bool FileMenuGuardBlocks();
  vb::Label *Label1_{}, *Label2_{}, *Label3_{}, *Label4_{}, *Label5_{}, *Label6_{}, *Label7_{},
      *Label8_{}, *Label9_{}, *Label10_{}, *Label13_{}, *Label14_{}, *Label16_{}, *Label18_{};
  vb::CommandButton *Command1_{}, *Command2_{};
  vb::StatusBar *StatusBar1_{}, *StatusBar2_{};
  vb::ProgressBar* ProgressBar1_{};
  vb::Timer *Timer10_{}, *Test_disk_{}, *Encoder_Bar_{}, *Encoder_timer_{};
  QAction *File_open_{}, *Virtual_drive_show_{}, *Copy_UDF_File_{}, *Exit_main_{},
      *Properties_main_{}, *information_menu_{}, *Help_topics_main_{}, *About_main_{};
};

inline DVD_KEL_mainForm& DVD_KEL_main() { return vb::Instance<DVD_KEL_mainForm>(); }

// The one-shot wait on Timer10 and time_out: arms Timer10 with `ms` and lets
// events run until its tick sets time_out, then clears it.
void DelayTimer(int ms);

// Free megabytes of the work drive into Set_work_directory.Check_Disk_free_space
// (and Label14 once the start-up wizard is done).
void UpdateDiskFreeSpace();
