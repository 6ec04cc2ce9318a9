// The main button's job and "Stop", over the stages of the lower layers.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>

#include "common/encoder_console.h"
#include "common/job_members.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "common/traps.h"
#include "console/Confirm_message.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "console/job_driver.h"
#include "formats/keeper_line.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_stage.h"
#include "ifo/output_lock.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "image/folder_intake.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "production/DVD_DLL_Example.h"
#include "production/New_writer.h"
#include "production/RecordingStatus.h"
#include "production/disc_counter.h"
#include "settings/encoding_stage.h"

namespace {

constexpr int kConfirmMs = 60000;
constexpr int kPauseMs = 5000;
// How long "Stop" waits for each state of the encoder it starts and stops.
constexpr int kStopWaitMs = 30000;

struct Rgb {
  int r, g, b;
};
constexpr Rgb kDarkBlue{0, 0, 192}, kLightBlue{192, 192, 255}, kYellow{255, 255, 0}, kLightCyan{192, 255, 255};
constexpr Rgb kButtonFace{224, 224, 224};

DVD_KEL_mainForm& Main() { return DVD_KEL_main(); }

void MainButton(const Rgb& c) { Main().Command1()->SetBackColor(c.r, c.g, c.b); }

// The name label of the running stage (1 to 4) dark blue, the others light
// blue; 0 makes them all light.
void MarkRunningStage(int stage) {
  vb::Label* names[] = {Main().Label2(), Main().Label3(), Main().Label4(), Main().Label5()};
  for (int i = 0; i < 4; ++i) {
    const Rgb& c = i + 1 == stage ? kDarkBlue : kLightBlue;
    names[i]->SetForeColor(c.r, c.g, c.b);
  }
}

void SetStatus(StageReport::Stage stage, const std::string& text) { Main().SetStageStatus(stage, text); }
void SetWorkStatus(const std::string& text) { Main().StatusBar2()->SetSimpleText(text); }

// Waits for the next event (the window's timers tick while a job waits), so a
// polling loop does not spin.
void WaitForEvents() {
  QTimer guard;
  guard.setSingleShot(true);
  guard.start(20);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The new job's copy counters as before its first disc: a job that ended,
// whenever it ended, must not start the next one at a later disc or with
// fewer copies.
void ForgetNewJobCopies() {
  auto& copies = UDF_COPY_state();
  copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new;
  copies.real_copy_num_new = 0;
  DVD_KEL_main().New_job_finished = vbFalse;
}

// What a job of `kind` has to write, from the settings of the last OK (or of
// the copy dialog's OK).
void BeginJobDiscs(JobDiscsState::Kind kind) {
  const auto& props = Advanced_table_state();
  JobDiscsState& plan = Job_discs();
  plan = JobDiscsState{};
  plan.kind = kind;
  plan.okWriteFlag = props.DVD_write_flag_M;
  plan.okCheck2 = props.temp_check2;
  if (kind == JobDiscsState::CopySession) {
    plan.copies = UDF_COPY_state().Copy_dvd_disc_mum_keep;
    plan.write = true;
  } else {
    plan.copies = UDF_COPY_state().Copy_dvd_disc_mum_keep_new;
    plan.test = props.temp_check1 == 1;
    // "Preview before writing" writes the image when "Record" is pressed.
    plan.write = props.temp_check2 == 1 || props.temp_check4 == 1;
    plan.verify = props.temp_check3 == 1;
  }
}

// The job is over, however it ended: the next one starts from the settings of
// the last OK and from its first disc, and a copy session is not armed again.
void EndJobDiscs() {
  JobDiscsState& plan = Job_discs();
  if (plan.kind != JobDiscsState::NoJob) {
    Advanced_table_state().DVD_write_flag_M = plan.okWriteFlag;
    Advanced_table_state().temp_check2 = plan.okCheck2;
  }
  if (plan.kind == JobDiscsState::CopySession) {
    Keep_copy_info_state().DVD_copy_flag = vbFalse;
    UDF_COPY_state().Copy_dvd_disc_mum = 0;
    UDF_COPY_state().real_copy_num = 0;
  }
  plan = JobDiscsState{};
  ForgetNewJobCopies();
}

// A production log that cannot be opened ends the job before its discs, which
// could not be counted: the operator is told which file it is, and the windows
// say that no disc was written.
bool ProductionLogOpens(void (*logStep)()) {
  try {
    logStep();
    return true;
  } catch (const ProductionLogUnusable& e) {
    NoteTrapCause("production log", e);
    ReportUnusableProductionLog();
    SetStatus(StageReport::DiscWriting, "Stopped");
    SetWorkStatus("No disc was written: the production log " + ProductionLogName() + " can not be opened!");
    JobAbortFlag = -1;
    return false;
  }
}

bool WorkFolderHoldsAFile() {
  const std::string& folder = work_directory().work_directory;
  // A folder that is not there holds nothing; one that cannot be listed fails
  // the erase step, which must not go on as if it were empty.
  if (!win::NameExists(folder)) return false;
  return !win::ListFiles(folder).empty();
}

// A limit on the scaled clock that lasts at least `floorMs` of real time, so a
// fast test clock never outruns the encoder program's answers.
class StopWatch {
public:
  bool Passed(int designedMs, int floorMs) const {
    const double real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    return real * vb::TimeScale() >= designedMs && real >= floorMs;
  }

private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// One of Stop's waits for an encoder state: 10 ms waits until Label1 reads
// `state`. Returns the error that ended it instead (an ErrorMes text other than
// `own`, a lost link, or no answer in time), or nothing.
std::optional<std::string> WaitForEncoderState(const char* state, const std::string& own) {
  EncoderConsole& enc = Encoder_console();
  StopWatch watch;
  for (;;) {
    DelayTimer(10);
    const std::string mes = enc.ErrorMesText();
    if (mes != own) return mes;
    if (enc.CommandIFText() == state) return std::nullopt;
    if (!enc.EncoderAvailable()) return std::string("KQ-controller has closed its link");
    if (watch.Passed(kStopWaitMs, std::string(state) == "End_Enc_B" ? kEndFloorMs : kAnswerFloorMs))
      return std::string("KQ-controller does not answer");
  }
}

}  // namespace

void JobDriver::RunJob() {
  auto& m = Main();
  auto& session = Keep_copy_info_state();
  try {
    for (int i = 1; i <= 50; ++i) ImageFileSizes[i] = 0;
    if (session.DVD_copy_flag == vbFalse && m.New_job_begin == vbFalse && m.Start_ready == vbFalse) {
      if (!ConfirmNewJob()) return;
      BeginJobDiscs(JobDiscsState::NewJob);
    } else if (session.DVD_copy_flag == vbTrue) {
      BeginJobDiscs(JobDiscsState::CopySession);
    } else if (Job_discs().kind != JobDiscsState::NewJob) {
      // An armed job whose discs are not known (its settings changed under
      // it): it goes on from the settings as they are now.
      BeginJobDiscs(JobDiscsState::NewJob);
    }
    Job_discs().runsOrWaits = true;
    for (;;) {
      const PassEnd end = RunPass();
      if (end == PassEnd::NextDisc) continue;
      if (end == PassEnd::EndJob) EndJob();
      return;
    }
  } catch (const std::exception& e) {
    NoteTrapCause("job", e);
    imagePause_ = false;
    vb::MsgBox("Interal error Start-001.", vb::vbExclamation, "Message");
    JobAbortFlag = -1;
    // The station must come back to "New job" whatever failed.
    try {
      EndJob();
    } catch (const std::exception& again) {
      NoteTrapCause("end of job", again);
      m.Freeze_exit = vbFalse;
      EndJobDiscs();
    }
  }
}

// The confirmation and the wipe of the work folder; false ends the press.
bool JobDriver::ConfirmNewJob() {
  auto& m = Main();
  auto& answer = Confirm_message_state().Confirm_Yes;
  const bool holdsFile = WorkFolderHoldsAFile();
  // Neither a second press nor a close may act while the operator decides.
  m.Command1()->setEnabled(false);
  m.Freeze_exit = vbTrue;
  struct Done {
    ~Done() {
      if (DVD_KEL_main().IsLoaded()) DVD_KEL_main().Command1()->setEnabled(true);
      DVD_KEL_main().Freeze_exit = vbFalse;
    }
  } done;

  Confirm_message().Show();
  answer = 0;
  m.Timer10()->SetEnabled(false);
  m.Timer10()->SetInterval(kConfirmMs);
  m.Timer10()->SetEnabled(true);
  m.time_out = vbFalse;
  bool yes = false;
  for (;;) {
    WaitForEvents();
    if (answer == 1 || answer == 2) {
      yes = answer == 1;
      answer = 0;
      m.Timer10()->SetEnabled(false);
      break;
    }
    if (m.time_out != vbFalse) {
      Confirm_message().Unload();
      break;
    }
  }
  m.time_out = vbFalse;
  if (!yes) return false;
  return !holdsFile || AskToErase();
}

bool JobDriver::AskToErase() {
  const std::string& folder = work_directory().work_directory;
  // Another station's job on this folder keeps its files.
  if (RecordingHeldElsewhere(Main().Directory_Encoding_vob_files)) {
    vb::MsgBox(folder + kOutputFolderBusy, vb::vbExclamation, "Message");
    return false;
  }
  if (vb::MsgBox("All your files will be erased under work directory: (" + folder + ") !?", vb::vbYesNo) != vb::vbYes)
    return false;
  for (const char* ext : {".vob", ".IFO", ".BUP", ".dvi"}) DeleteWorkFiles(Main().Directory_Encoding_vob_files, ext);
  return true;
}

JobDriver::PassEnd JobDriver::RunPass() {
  auto& m = Main();
  auto& props = Advanced_table_state();
  auto& session = Keep_copy_info_state();
  auto& copies = UDF_COPY_state();
  auto& plan = Job_discs();

  m.Test_disk()->SetEnabled(true);
  m.Freeze_exit = vbTrue;
  // A copy session and the passes after a new job's image only write.
  const bool writeOnly = plan.kind == JobDiscsState::CopySession || plan.imageReady;
  if (plan.kind == JobDiscsState::CopySession) {
    m.write_only_flag = m.write_only_permit = vbTrue;
    props.temp_check2 = 1;
  } else if (props.DVD_write_flag_M == vbTrue && m.Preview_flag == vbFalse && m.Start_ready == vbFalse &&
             m.New_job_begin == vbFalse && plan.disc == 0) {
    m.New_job_finished = vbTrue;
    plan.disc = 1;
    copies.real_copy_num_new = 1;
    const std::string text = "Ensure a blank DVD-R disc is inserted into the drive! Disc:" +
                             keeper::NumberText(plan.disc) + " of " + keeper::NumberText(plan.copies);
    if (vb::MsgBox(text, vb::vbYesNo) == vb::vbNo) {
      plan.declined = true;
      copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new;
      session.DVD_copy_flag = m.write_only_flag = m.write_only_permit = vbFalse;
      SetStatus(StageReport::Encoding, "Stopped");
      copies.real_copy_num_new = 0;
      m.Freeze_exit = vbFalse;
      EndJobDiscs();
      return PassEnd::PressEnds;
    }
    plan.inHand = true;
  }
  if (plan.kind == JobDiscsState::NewJob) {
    // An earlier job's leftover must not turn this one's recording into a write.
    m.write_only_flag = ToFlag(writeOnly);
    if (writeOnly) {
      m.write_only_permit = vbTrue;
      props.temp_check2 = 1;
    }
  }
  MainButton(kButtonFace);
  QDir::setCurrent(QString::fromStdString(win::AppHostPath()));
  m.Processing_ID_number = 0;
  m.Encoding_time_stop = m.processing_stop = m.Stop_processing_flag = vbFalse;

  if (writeOnly) {
    if (ImageFileName.empty() && session.DVD_copy_file_name.empty()) {
      SetWorkStatus("You DVD image file is not ready, please create a image file under your work diectory!");
      m.Freeze_exit = vbFalse;
      plan.runsOrWaits = false;
      return PassEnd::PressEnds;
    }
    return RunDiscStage();
  }
  const PassEnd end = RunRecordingStages();
  return end == PassEnd::NextDisc ? RunDiscStage() : end;
}

// Stages 1 to 3 and the pause after the image; NextDisc goes on to the discs.
JobDriver::PassEnd JobDriver::RunRecordingStages() {
  // Stage 2 locks its output folder until the image of it is built.
  struct OutputHold {
    ~OutputHold() { ReleaseOutputFolder(); }
  } outputHold;
  auto& m = Main();
  // The recording's name is held as an image name is, from its recording to
  // its image, so a station starting on the same folder leaves it be.
  std::optional<win::NameLock> recordingHold;
  try {
    if (win::FolderExists(m.Directory_Encoding_vob_files)) recordingHold = win::NameLock::TryHold(m.Encoding_vob_files);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: the recording's name is not held: %s\n", e.what());
  }
  m.Command1()->setEnabled(false);
  m.Command2()->setEnabled(true);
  m.Processing_ID_number = 1;
  MarkRunningStage(1);
  RunEncodingStage();
  if (m.Estimated_UDF_size_flag == vbTrue) {
    m.Estimated_UDF_size_flag = m.Start_command_Flag = vbFalse;
    for (auto s : {StageReport::Encoding, StageReport::IfoFiles, StageReport::DiscImage, StageReport::DiscWriting})
      SetStatus(s, " ");
    SetWorkStatus(" ");
    return PassEnd::EndJob;
  }
  if (m.Encoder_run_error == vbTrue) {
    m.Start_ready = m.Encoder_init_first = vbFalse;
    m.Command1()->setEnabled(true);
    m.Command2()->setEnabled(false);
    m.Encoder_run_error = vbFalse;
    SetStatus(StageReport::Encoding, "Stopped");
    return PassEnd::EndJob;
  }
  if (m.Start_ready == vbFalse) {
    m.Start_ready = m.Start_ready_but_stop_active = vbTrue;
    MainButton(kYellow);
    m.Command1()->setEnabled(true);
    m.Command1()->SetCaption("Start");
    m.Command2()->setEnabled(true);
    return PassEnd::PressEnds;
  }

  m.Processing_ID_number = 2;
  m.Command1()->setEnabled(false);
  m.Command2()->setEnabled(false);
  MarkRunningStage(2);
  const StageOutcome ifo = RunIfoStage();
  if (ifo != StageOutcome::Done || m.Stop_processing_flag == vbTrue) {
    // The stage showed why; without its files there is nothing to image.
    IFO_main().Unload();
    EndJobBeforeDiscs(StageReport::IfoFiles);
    return PassEnd::EndJob;
  }

  m.Processing_ID_number = 3;
  m.Command1()->setEnabled(false);
  m.Command2()->setEnabled(true);
  Main_Menu().Load();
  Main_Menu().Hide();
  IFO_main().Unload();
  MarkRunningStage(3);
  const ImageBuildOutcome image = CreateDiscImage();
  if (m.Stop_processing_flag == vbTrue || image != ImageBuildOutcome::Built) {
    EndJobBeforeDiscs(StageReport::DiscImage);
    m.Command1()->setEnabled(true);
    m.Command1()->SetCaption("New job");
    return PassEnd::EndJob;
  }
  m.write_only_permit = m.permit_Check4_Enabled = vbTrue;
  m.Label10()->SetCaption(" ");
  SetStatus(StageReport::DiscImage, "Finished");
  SetWorkStatus(" DVD image file has been created!");
  if (!ProductionLogOpens(LogImageCreated)) return PassEnd::EndJob;

  if (m.Preview_flag == vbTrue) {
    SetWorkStatus("You can preview your DVD on hard drive,Before writing a DVD-R disc.");
    MarkRunningStage(0);
    m.Processing_ID_number = 0;
    m.Command1()->setEnabled(true);
    m.Command2()->setEnabled(true);
    MainButton(kButtonFace);
    m.Command1()->SetCaption("Record");
    m.Start_ready = vbTrue;
    m.Freeze_exit = vbFalse;
    m.New_job_begin = m.New_job_finished = vbTrue;
    UDF_COPY_state().real_copy_num_new = 0;
    // The job waits for "Record" as an idle station would.
    Job_discs().imageReady = true;
    Job_discs().runsOrWaits = false;
    return PassEnd::PressEnds;
  }
  imagePause_ = true;
  DelayTimer(kPauseMs);
  imagePause_ = false;
  // Stop in the pause: the image stays made and counted; no disc is written.
  if (m.Stop_processing_flag == vbTrue) {
    SetStatus(StageReport::DiscWriting, "Stopped");
    SetWorkStatus(" ");
    return PassEnd::EndJob;
  }
  Job_discs().imageReady = true;
  return PassEnd::NextDisc;
}

// Stage 4: test, write and verify of the disc in hand; NextDisc starts the
// next pass while the job has discs to write.
JobDriver::PassEnd JobDriver::RunDiscStage() {
  auto& m = Main();
  auto& props = Advanced_table_state();
  auto& plan = Job_discs();
  if (props.temp_check4 == 1) props.temp_check2 = 1;
  if (!plan.test && !plan.write && !plan.verify) {
    SetStatus(StageReport::DiscWriting, " ");
    return PassEnd::EndJob;
  }
  if (plan.write && !ProductionLogOpens(CheckProductionLogOpens)) return PassEnd::EndJob;
  DVD_DLL_Example().Load();
  if (m.NO_drive_flag == vbTrue) return PassEnd::EndJob;
  m.Processing_ID_number = 4;
  MarkRunningStage(4);
  m.Command1()->setEnabled(false);
  m.Command2()->setEnabled(true);

  // A declined disc ends the job, and so does a write stage that failed in
  // its trap: no further action runs on the disc, no further disc follows.
  auto run = [&m](int action, const char* caption) {
    m.Process_ID = action;
    m.Command1()->SetCaption(caption);
    return RunWriteStage() == StageOutcome::Done;
  };
  if (plan.test && !run(1, "Testing")) return PassEnd::EndJob;
  if (plan.write) {
    MainButton(kLightCyan);
    if (!run(3, "Writing")) return PassEnd::EndJob;
  }
  if (plan.verify && !run(2, "Verifying")) return PassEnd::EndJob;
  plan.inHand = false;
  return plan.MoreDiscs() ? PassEnd::NextDisc : PassEnd::EndJob;
}

// A stage before the discs ended the job: its status reads "Stopped".
void JobDriver::EndJobBeforeDiscs(int stageLabel) {
  SetStatus(StageReport::Stage(stageLabel), "Stopped");
  // Stage 2 announces the image as it ends; no image follows now.
  if (stageLabel == StageReport::IfoFiles) SetStatus(StageReport::DiscImage, " ");
  SetWorkStatus("");
}

void JobDriver::EndJob() {
  auto& m = Main();
  m.write_counter_flag = vbFalse;
  MarkRunningStage(0);
  m.Processing_ID_number = 0;
  m.Command1()->setEnabled(true);
  m.Command2()->setEnabled(false);
  MainButton(kButtonFace);
  m.Command1()->SetCaption("New job");
  m.Start_ready = vbFalse;
  m.Test_disk()->SetEnabled(false);
  DVD_DLL_Example().Unload();
  m.Freeze_exit = m.New_job_begin = vbFalse;
  if (Advanced_table_state().temp_check4 == 1) Advanced_table_state().temp_check2 = 0;
  EndJobDiscs();
  m.ShowIdleProgress();
}

void JobDriver::StopJob() {
  auto& m = Main();
  try {
    const std::string caption = m.Command1()->Caption();
    if (caption == "Record") {
      if (vb::MsgBox("Do you want to start new job?", vb::vbYesNo) == vb::vbYes) {
        m.New_job_begin = m.Start_ready = vbFalse;
        m.Command2()->setEnabled(false);
        m.write_only_flag = vbFalse;
        m.Command1()->SetCaption("New job");
        EndJobDiscs();
      }
      return;
    }
    if (caption == "Copy") {
      m.Start_ready = m.New_job_begin = vbFalse;
      m.Command2()->setEnabled(false);
      m.Command1()->SetCaption("New job");
      Keep_copy_info_state().DVD_copy_flag = vbFalse;
      return;
    }
    const int stage = int(m.Processing_ID_number);
    if (stage == 1 && m.Start_command_Flag == vbTrue && m.Start_ready_but_stop_active == vbTrue) {
      StopWaitingEncoder();
    } else if (stage == 1 && m.Start_command_Flag == vbTrue) {
      m.Processing_ID_number = 0;
      m.Stop_processing_flag = vbFalse;
      m.Encoding_time_stop = m.processing_stop = vbTrue;
    } else if (stage == 2) {
      // The writers see the request through the job form's cancel bridge; the
      // runner unloads the job form once the stage has returned.
      m.Stop_processing_flag = vbTrue;
      CancelRequest = vbTrue;
      IFO_mainForm& job = IFO_main();
      job.key_press_Entry = job.key_pressing_flay1 = job.key_pressing_flay2 = vbFalse;
      job.Copy_vob = 2;
      SetStatus(StageReport::IfoFiles, "Stopped");
      SetWorkStatus("");
    } else if (stage == 3 && imagePause_) {
      // The image is made and counted: nothing of it is taken back.
      m.Stop_processing_flag = m.processing_stop = vbTrue;
      m.Command2()->setEnabled(false);
      m.Start_ready = vbFalse;
    } else if (stage == 3) {
      m.Stop_processing_flag = vbTrue;
      Main_Menu().Opertion_Stop = vbTrue;
      m.processing_stop = vbTrue;
      m.Label10()->SetCaption(" ");
      SetStatus(StageReport::DiscWriting, "");
      SetWorkStatus("Please wait...");
      Main_Menu().Unload();
      m.Command2()->setEnabled(false);
      m.Start_ready = vbFalse;
      LogImageStopped();
    } else if (stage == 4) {
      RecordingStatus().bCancel = vbTrue;
      m.processing_stop = m.end_processing = vbTrue;
    }
  } catch (const std::exception& e) {
    NoteTrapCause("stop", e);
    vb::MsgBox("Interal error Start-001.", vb::vbExclamation, "Message");
    JobAbortFlag = -1;
  }
}

// "Stop" while the encoder waits at "Start": it is started and stopped again,
// so it leaves stand-by, and the station returns to "New job".
void JobDriver::StopWaitingEncoder() {
  auto& m = Main();
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  EncoderConsole& enc = Encoder_console();
  // A press during the waits below would start a second job inside this one;
  // the button comes back however the waits end.
  m.Command1()->setEnabled(false);
  struct Release {
    ~Release() {
      if (DVD_KEL_main().IsLoaded()) DVD_KEL_main().Command1()->setEnabled(true);
    }
  } release;
  copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new;
  session.DVD_copy_flag = m.write_only_flag = m.write_only_permit = vbFalse;
  SetStatus(StageReport::Encoding, " ");
  copies.real_copy_num_new = 0;
  m.Start_ready_but_stop_active = vbFalse;
  const std::string own = "Please wait... ";
  SetWorkStatus(own);
  enc.SetErrorMesText(own);
  std::optional<std::string> error;
  try {
    enc.SendCommand("ManualStart");
    error = WaitForEncoderState("Encoding_B", own);
    if (!error) {
      DelayTimer(1000);
      enc.SendCommand("EncodeStop");
      error = WaitForEncoderState("End_Enc_B", own);
    }
  } catch (const std::exception& e) {
    NoteTrapCause("stop of the encoder", e);
    error = "KQ-controller does not answer";
  }
  SetStatus(StageReport::Encoding, " ");
  SetWorkStatus(error ? "Error: " + *error : " ");
  // An encoder left in an unknown state is connected afresh by the next job;
  // one left recording is ended first.
  if (error) m.Encoder_init_first = vbFalse;
  if (error && enc.CommandIFText() == "Encoding_B") EndUnstoppedRecording();
  MarkRunningStage(0);
  m.Start_ready = m.Freeze_exit = vbFalse;
  MainButton(kButtonFace);
  m.Command1()->SetCaption("New job");
  EndJobDiscs();
}
