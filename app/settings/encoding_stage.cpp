#include "settings/encoding_stage.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/encoder_console.h"
#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/stage_report.h"
#include "common/traps.h"
#include "platform/vb_app.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace fs = std::filesystem;

namespace {

const char* kConnecting = "Connecting KQ-controller...  Please Wait...";
const char* kStandingBy = "The State of KQ-controller: Stand by";
const char* kEncodingText = "Real time encoding...";
const char* kUserStopped = "User Stopped";
const char* kStandby = "Stdby_Enc_B";
const char* kEncoding = "Encoding_B";
const char* kEnded = "End_Enc_B";
const char* kNoAnswer = "KQ-controller does not answer";
const char* kGone = "KQ-controller has closed its link";

// Set by the clock when its stop of the recording failed; the monitor then
// ends the stage with that error instead of a finished recording.
std::optional<std::string> g_clockError;
bool g_inTick = false;

// Time passed since its start on the scaled clock, in designed milliseconds.
class ScaledStopwatch {
public:
  double RealMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  double DesignedMs() const { return RealMs() * vb::TimeScale(); }
  // A limit on the scaled clock that lasts at least `floorMs` of real time: a
  // fast test clock must not outrun the encoder program's own answers.
  bool Passed(int designedMs, int floorMs) const { return DesignedMs() >= designedMs && RealMs() >= floorMs; }

private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

enum class WaitEnd { Reached, Message, Lost, Expired };

// Polls Label1 for `state` every 10 ms (the first wait `firstMs`). Between the
// waits a Label13 text other than `own` (or `alsoOwn`) is the encoder's
// message; a lost link or program, or `limitMs` of waiting (at least
// `floorMs` of real time), end it too.
WaitEnd WaitForState(const char* state, int limitMs, int floorMs, const char* own, const char* alsoOwn = nullptr,
                     int firstMs = 10) {
  EncoderConsole& enc = Encoder_console();
  ScaledStopwatch watch;
  int wait = firstMs;
  for (;;) {
    enc.Delay(wait);
    wait = 10;
    if (own) {
      const std::string mes = enc.ErrorMesText();
      if (mes != own && !(alsoOwn && mes == alsoOwn)) return WaitEnd::Message;
    }
    if (enc.CommandIFText() == state) return WaitEnd::Reached;
    if (!enc.EncoderAvailable()) return WaitEnd::Lost;
    if (watch.Passed(limitMs, floorMs)) return WaitEnd::Expired;
  }
}

std::string ErrorText(WaitEnd end) {
  if (end == WaitEnd::Message) return Encoder_console().ErrorMesText();
  return end == WaitEnd::Lost ? kGone : kNoAnswer;
}

void ReportEncoderError(const std::string& text) {
  Stages().SetWorkStatus("Error: " + text);
  DVD_KEL_main_state().Encoder_run_error = vbTrue;
}

// "EncodeStop" and the wait for "End_Enc_B"; the error that ended it instead.
// An error the program tells meanwhile ends the wait at once.
std::optional<std::string> SendEncodeStop() {
  EncoderConsole& enc = Encoder_console();
  try {
    enc.SendCommand("EncodeStop");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: EncodeStop: %s\n", e.what());
    return enc.EncoderAvailable() ? kNoAnswer : kGone;
  }
  const std::string mes = enc.ErrorMesText();
  const bool own = mes == kEncodingText || mes == kUserStopped;
  const WaitEnd end = WaitForState(kEnded, kEndWaitMs, kEndFloorMs, own ? kEncodingText : nullptr,
                                   own ? kUserStopped : nullptr);
  if (end == WaitEnd::Reached) return std::nullopt;
  return ErrorText(end);
}

// An error met while the encoder records: ask it to end the file; when the
// clock's stop already failed, or this one does, end the program.
void StopEncoderAfterError() {
  EncoderConsole& enc = Encoder_console();
  if (enc.CommandIFText() != kEncoding) return;
  if (g_clockError || SendEncodeStop()) EndUnstoppedRecording();
}

void StopAnimations() {
  DVD_KEL_main_state().processing_stop = vbTrue;
  Encoder_console().SetEncoderTimerEnabled(false);
  // Left running, the bar's next tick would fill the bar after the job has
  // ended and left it idle.
  Encoder_console().SetEncoderBarEnabled(false);
}

std::string TwoDigits(double v) {
  const long n = long(v);
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// "hh:mm:ss" (any number of digits a field) in seconds; nullopt otherwise.
std::optional<long> SetTimeSeconds(const std::string& t) {
  long fields[3] = {0, 0, 0};
  int k = 0;
  bool digit = false;
  for (char ch : t) {
    if (ch == ':') {
      if (!digit || ++k > 2) return std::nullopt;
      digit = false;
    } else if (ch >= '0' && ch <= '9') {
      if (fields[k] > 100000) return std::nullopt;
      fields[k] = fields[k] * 10 + (ch - '0');
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  if (k != 2 || !digit) return std::nullopt;
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

// The clock's "EncodeStop" and its wait for "End_Enc_B".
void StopRecording() {
  EncoderConsole& enc = Encoder_console();
  const std::optional<std::string> error = SendEncodeStop();
  if (error && !g_clockError) g_clockError = error;
  enc.SetEncoderTimerEnabled(false);
}

StageOutcome Connect() {
  auto& m = DVD_KEL_main_state();
  EncoderConsole& enc = Encoder_console();
  StageReport& report = Stages();
  m.Counter = 0;
  m.encoder_sec = m.encoder_min = m.encoder_hour = 0;
  m.Encoding_time = "0";
  enc.SetEncoderTimerEnabled(false);
  m.Start_command_Flag = vbTrue;
  report.SetStageStatus(StageReport::Encoding, "Stand by...");
  enc.SetMainButtonCaption("Connecting");
  enc.SetStopEnabled(false);
  report.SetStageStatus(StageReport::IfoFiles, " ");
  report.SetStageStatus(StageReport::DiscImage, " ");
  report.SetStageStatus(StageReport::DiscWriting, " ");
  report.SetWorkStatus(kConnecting);
  enc.SetErrorMesText(kConnecting);
  m.set_time = Advanced_table_state().Advanced_Set_time;
  if (m.Encoder_init_first == vbFalse)
    for (const char* ext : {".vob", ".IFO", ".BUP"}) DeleteWorkFiles(m.Directory_Encoding_vob_files, ext);
  enc.UpdateDiskFreeSpace();
  if (m.Estimated_UDF_size >= Set_work_directory_state().Check_Disk_free_space) {
    vb::MsgBox("You don't have enough disk space to create DVD files!", vb::vbOKOnly);
    m.Estimated_UDF_size_flag = vbTrue;
    m.Start_command_Flag = vbFalse;
    return StageOutcome::Refused;
  }
  enc.DisableDelayTimer();
  m.time_out = vbFalse;
  enc.SendCommand("EncodeEx:" + win::AppPath() + "\\Encoder.halv");
  const WaitEnd end = WaitForState(kStandby, kStandbyWaitMs, kAnswerFloorMs, kConnecting, nullptr, 4000);
  if (end != WaitEnd::Reached) {
    ReportEncoderError(ErrorText(end));
    m.Freeze_exit = vbFalse;
    auto& copies = UDF_COPY_state();
    copies.real_copy_num_new = 0;
    copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new;
    return StageOutcome::Failed;
  }
  enc.SetErrorMesText(kStandingBy);
  report.SetWorkStatus(kStandingBy);
  m.Start_ready = vbFalse;
  m.time_out = vbFalse;
  enc.Delay(1000);
  return StageOutcome::Done;
}

StageOutcome Record() {
  auto& m = DVD_KEL_main_state();
  EncoderConsole& enc = Encoder_console();
  StageReport& report = Stages();
  m.Start_ready_but_stop_active = vbFalse;
  m.set_time = Advanced_table_state().Advanced_Set_time;
  enc.SetMainButtonEnabled(false);
  report.SetStageStatus(StageReport::Encoding, "Processing...");
  m.Start_ready = vbTrue;
  g_clockError.reset();
  enc.SendCommand("ManualStart");
  const WaitEnd started = WaitForState(kEncoding, kEncodingWaitMs, kAnswerFloorMs, kStandingBy);
  if (started != WaitEnd::Reached) {
    ReportEncoderError(ErrorText(started));
    m.Freeze_exit = vbFalse;
    StopEncoderAfterError();
    return StageOutcome::Failed;
  }
  m.Encoder_init_first = vbFalse;
  enc.SetErrorMesText(kEncodingText);
  report.SetWorkStatus(kEncodingText);

  m.Processing_Stop_value = 500;
  report.SetProgressMin(0);
  report.SetProgressMax(500);
  report.SetProgressVisible(true);
  report.SetProgressValue(0);
  m.processing_stop = vbFalse;
  enc.SetEncoderBarEnabled(true);
  enc.DoEvents();
  enc.SetEncoderTimerInterval(1000);
  enc.SetEncoderTimerEnabled(true);

  do {
    enc.WaitForEvents();
    // A termination request ends the recording as Stop does: the clock
    // completes it at its next tick, and the station then ends.
    if (vb::TerminationRequested() && m.Encoding_time_stop == vbFalse) {
      m.Processing_ID_number = 0;
      m.Stop_processing_flag = vbFalse;
      m.Encoding_time_stop = m.processing_stop = vbTrue;
    }
    const std::string mes = enc.ErrorMesText();
    std::optional<std::string> error;
    if (mes != kUserStopped && mes != kEncodingText)
      error = mes;
    else if (g_clockError)
      error = g_clockError;
    else if (!enc.EncoderAvailable())
      error = kGone;
    if (error) {
      ReportEncoderError(*error);
      StopAnimations();
      StopEncoderAfterError();
      return StageOutcome::Failed;
    }
  } while (enc.EncoderTimerEnabled());

  m.processing_stop = vbTrue;
  for (ScaledStopwatch watch; enc.EncoderBarEnabled() && watch.DesignedMs() < 1000;) enc.WaitForEvents();
  report.SetWorkStatus(" Real time encoding end !");
  report.SetStageStatus(StageReport::Encoding, "Finished");
  enc.LoadJobForm();
  return StageOutcome::Done;
}

}  // namespace

StageOutcome RunEncodingStage() {
  auto& m = DVD_KEL_main_state();
  try {
    return m.Start_ready == vbFalse ? Connect() : Record();
  } catch (const std::exception& e) {
    NoteTrapCause("real time encoding", e);
    StopAnimations();
    try {
      StopEncoderAfterError();
    } catch (const std::exception&) {
    }
    // The line must not go on saying that the encoder connects or stands by.
    Stages().SetWorkStatus(" ");
    vb::MsgBox("Internal errors Encoding-001, Please check your encoder.", vb::vbExclamation, "Message");
    m.Freeze_exit = vbFalse;
    // A failed connect or record must never pass for one that worked.
    m.Encoder_run_error = vbTrue;
    return StageOutcome::Failed;
  }
}

void AnimateEncodingProgress() {
  auto& m = DVD_KEL_main_state();
  StageReport& report = Stages();
  if (m.processing_stop != vbFalse) {
    Encoder_console().SetEncoderBarEnabled(false);
    while (m.Counter < m.Processing_Stop_value && report.ProgressValue() < report.ProgressMax()) {
      m.Counter += 1;
      report.SetProgressValue(int(m.Counter));
    }
  } else if (m.Counter < m.Processing_Stop_value) {
    m.Counter += 1;
    report.SetProgressValue(int(m.Counter));
  } else {
    report.SetProgressValue(report.ProgressMin());
    m.Counter = 1;
  }
}

void TickEncodingClock() {
  auto& m = DVD_KEL_main_state();
  // A tick that arrives while one waits for the encoder is dropped.
  if (m.Start_command_Flag == vbFalse || g_inTick) return;
  g_inTick = true;
  struct Leave {
    ~Leave() { g_inTick = false; }
  } leave;
  m.encoder_sec += 1;
  if (m.encoder_sec == 60) {
    m.encoder_min += 1;
    m.encoder_sec = 0;
    if (m.encoder_min == 60) {
      m.encoder_hour += 1;
      m.encoder_min = 0;
    }
  }
  m.encoder_sec_char = TwoDigits(m.encoder_sec);
  m.encoder_min_char = TwoDigits(m.encoder_min);
  m.encoder_hour_char = TwoDigits(m.encoder_hour);
  const std::string elapsed = m.encoder_hour_char + ":" + m.encoder_min_char + ":" + m.encoder_sec_char;
  Stages().SetRemainingTime(" Elapsed Time: " + elapsed);
  m.Encoding_time = elapsed;
  m.set_time = Advanced_table_state().Advanced_Set_time;
  const std::optional<long> limit = SetTimeSeconds(m.set_time);
  const long seconds = long(m.encoder_hour) * 3600 + long(m.encoder_min) * 60 + long(m.encoder_sec);
  if (m.set_time == m.Encoding_time || (limit && seconds >= *limit)) StopRecording();
  if (m.Encoding_time_stop != vbFalse) StopRecording();
}

void EndUnstoppedRecording() {
  EncoderConsole& enc = Encoder_console();
  if (!enc.EncoderAvailable()) return;  // it has ended by itself
  if (!enc.RestartEncoder())
    vb::MsgBox("KQ-controller could not be started again, please restart Strell-DVD!", vb::vbExclamation,
               "Message");
}

void DeleteWorkFiles(const std::string& folder, const std::string& extension) {
  win::DeleteFilesWhere(folder, [&extension](const std::string& name) {
    if (name.size() < extension.size()) return false;
    for (size_t i = 0; i < extension.size(); ++i) {
      const char a = name[name.size() - extension.size() + i], b = extension[i];
      if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return false;
    }
    return true;
  });
}
