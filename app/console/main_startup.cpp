/*
 * Takes the main window from the answered start-up pages to an idle station with the default job.
 * InitMainWindow first runs StartUpToTheLinks under one trap, where an exception shows a message
 * and closes the window. What follows goes largely through Step, so a failure there costs only
 * that step. Whether StartEncoder is connected decides if the project file, the encoder and the
 * logo settings are touched. Results are left in the main form, the settings dialogs and the
 * shared state, which shutdown later writes back to the settings files.
 */
#include "console/main_startup.h"

#include <algorithm>
#include <cstdio>

#include "common/job_members.h"
#include "common/shared_state.h"
#include "common/traps.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "console/settings_files.h"
#include "console/startup_dialogs.h"
#include "formats/halv_project.h"
#include "formats/val.h"
#include "image/image_file.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "platform/win_registry.h"
#include "production/disc_counter.h"
#include "settings/Advanced_table.h"
#include "settings/Logo_choice.h"
#include "settings/bitrate_planner.h"
#include "settings/project_patch.h"
#include "settings/reg.h"

namespace {

// The trap shows this text for any exception except SettingsUnreadable, whatever the cause; the
// cause itself goes to NoteTrapCause.
const char* kTrapMessage = "Strell_DVD can not find HvVencCtrl.halv,Please create default HALV file.";

// The settings file could not give its lines: said in its own words, naming
// the file, so the operator knows what to mend.
struct SettingsUnreadable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// From the encoder's links on, a step that fails is passed over.
template <class F>
void Step(const char* what, F f) {
  // The joined text is a temporary that lives until the call returns, so the pointer stays valid
  // while f runs.
  PassOverFailure(("start-up, " + std::string(what)).c_str(), f);
}

// A production-log step: a log that cannot be opened is told, then passed over
// as any failing step.
void LogStep(const char* what, void (*logStep)()) {
  // Only an unusable log gets its own report; other exceptions go straight to Step. The rethrow
  // keeps the step counted as failed after the report.
  Step(what, [&] {
    try {
      logStep();
    } catch (const ProductionLogUnusable&) {
      ReportUnusableProductionLog();
      throw;
    }
  });
}

// The job summary of the bottom status bar for the default job.
std::string JobSummary(const std::string& audio, int32_t videoBitRate) {
  // Time and disc size are fixed text and must agree with the defaults StartUpToTheLinks sets, 2
  // hours and "4.7"; only the audio mode and the bit rate vary.
  return " Encoding time: 02:00:00      Audio mode: " + audio + "      Bit rate: " + BitRateText(videoBitRate) +
         " MPBS" + "      Disc size: 4.7GB";
}

// Steps 3 to 16: the trap covers them.
void StartUpToTheLinks(DVD_KEL_mainForm& m, bool station) {
  Set_work_directory().First_check = vbTrue;
  if (station) {
    // A refused project file is told and start-up goes on with the working file. An exception from
    // the registry read or from the final write leaves through the trap instead.
    const std::string encoderFolder =
        ReadRegistryValue(win::HKEY_LOCAL_MACHINE, kEncoderSoftwareKey, kEncoderSoftwareValue);
    if (const std::string refused = RefreshProjectFile(encoderFolder); !refused.empty())
      vb::MsgBox(refused, vb::vbExclamation, "Message");
  }

  // The folder the start-up pages chose; without them (the window loaded on
  // its own) the one kept in the settings file.
  SessionParameters kept;
  try {
    // Seven lines reach as far as the PCM/AC-3 choice, the last one needed here, so damage further
    // down does not stop start-up. The read happens even when a folder was chosen, because the
    // audio format comes from it.
    kept = ReadSessionParameters(7);
  } catch (const std::exception& e) {
    // The separate type is what lets InitMainWindow tell this failure from the others and name the
    // settings file.
    throw SettingsUnreadable(e.what());
  }
  std::string folder = work_directory().work_directory;
  if (folder.empty()) folder = work_directory().work_directory = kept.work_directory;
  const std::string recording = RecordingPath(folder);

  m.VideoPreference = 4;
  m.Duration_H = 2;
  m.Duration_M = 0;
  m.Duration_S = 0;
  // 0 is PCM and 1 is AC-3, here and in the job summary.
  m.AudioFormat = kept.pcm ? 0 : 1;
  Confirm_message_state().Disc_size_message = "4.7";
  const std::string audio = m.AudioFormat == 0 ? "PCM" : "AC-3";
  Confirm_message_state().Audio_mode_message = audio;
  // 7200 is the default duration in seconds, 2 * 3600, so it must change together with the
  // Duration members above.
  AdjustVideoBitRate(7200, "NTSC", audio, "4.7");

  // The patch has to follow RefreshProjectFile, which may replace the whole file, and precede the
  // encoder's start. A non-zero code is only logged, and start-up goes on.
  if (station) {
    ProjectPatch patch;
    patch.vobFilePath = recording;
    patch.audioFormat = static_cast<int32_t>(m.AudioFormat);
    patch.videoBitrate = m.VideoBitRate;
    patch.videoPreference = 4;
    if (const int32_t code = PatchProjectFile(ProjectFilePath(), patch); code != 0)
      std::fprintf(stderr, "strell-dvd: the project file was not patched (code %d)\n", code);
  }

  m.Encoder_init_first = vbFalse;
  if (station) first_init_show().Show();
  m.Directory_Encoding_vob_files = folder;
  m.Encoding_vob_files = recording;
  // The recording needs its folder; one that cannot be made is the
  // recording's error to report.
  try {
    if (!folder.empty() && !win::FolderExists(folder)) win::MakeDirs(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: cannot create the work folder %s: %s\n", folder.c_str(), e.what());
  }
  // What a killed run left of its temporary files goes now.
  try {
    // Clearing up has its own handler, so a leftover that cannot be removed does not reach the
    // trap and close the window.
    if (!folder.empty() && win::FolderExists(folder)) win::RemoveDeadLeftovers(win::ToHost(folder));
    image::RemoveScratchLeftovers();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: leftovers of an earlier run stay: %s\n", e.what());
  }
  m.time_out = vbFalse;
  m.Start_command_Flag = vbFalse;
  m.StatusBar2()->SetSimpleText("Encoder is initializing... ");
  m.mShell = -1;
  // The encoder starts last, once the job members, the work folder and the project file are
  // prepared. An exception from it still reaches the trap.
  if (station) m.StartEncoder();
}

// Steps 20 to 24: the logo slots and "Add Logo" as the settings file keeps them.
void RestoreLogoSettings(DVD_KEL_mainForm& m) {
  // The steps build on each other: the dialogs are loaded, filled from the file, then unloaded.
  // Each is a step of its own, so a failure in one still lets the later ones run.
  auto& props = Advanced_table();
  Step("logo sample", [&] {
    props.temp_check5_Enable = false;
    SelectDefaultLogoSample();
  });
  Step("settings dialogs", [&] {
    props.Load();
    props.Hide();
    Logo_choice().Load();
  });
  Step("Logo_name_keeper", [&] {
    const LogoSettings s = ReadLogoSettings();
    for (int n = 1; n <= 10; ++n) {
      LogoSlotCaption[n] = s.caption[n];
      LogoSlotFlag[n] = s.slotFlag[n];
      Logo_choice().Temp_option_value[n] = ToFlag(SlotSelected(s.slotFlag[n]));
    }
    AddLogoLine = s.addLogoLine;
    props.temp_check5 = Val(AddLogoLine);
    if (!s.droppedCaptions.empty()) {
      std::string text = "Strell-DVD has dropped logo names that its settings file cannot hold\n" +
                         LogoNameKeeperPath() + "\n";
      for (const auto& [slot, caption] : s.droppedCaptions)
        text += "Sample" + std::to_string(slot) + ": " + caption + "\n";
      text += "The file is written anew when Strell-DVD closes.";
      vb::MsgBox(text, vb::vbExclamation, "Message");
    }
  });
  // Needs the value read in the step before, and asks the check box before the last step unloads
  // its dialog.
  Step("Add Logo", [&] { m.DVD_Menu_activity = ToFlag(props.temp_check5 == 1 && props.Check5()->isEnabled()); });
  Step("logo captions", [&] {
    // The captions come from the shared array, since the settings read above are local to their
    // step.
    for (int n = 1; n <= 10; ++n) Logo_choice().Option(n)->SetCaption(LogoSlotCaption[n]);
    Logo_choice().Hide();
    Logo_choice().Unload();
    props.Unload();
  });
}

}  // namespace

void first_init_showForm::Build(QWidget* w) {
  const int W = 300, H = 96;
  QFrame* page = StartupPage(w, W, H);
  Label1_ = new vb::Label("Label1", "  Encoder is initializing...", page);
  Label1_->setGeometry(16, 18, W - 32, 30);
  Label1_->setFont(Enlarged(Label1_->font(), 1.25));
  StatusBar1_ = new vb::StatusBar("StatusBar1", 0, page);
  StatusBar1_->setGeometry(2, H - 30, W - 4, 28);
  StatusBar1_->SetSimpleText("  Please wait . . .");
}

// "D:\work" gives "D:\work\DVD_kel.vob", and "D:\" gives "D:\DVD_kel.vob" without a second
// backslash. An empty folder gives "\DVD_kel.vob".
std::string RecordingPath(const std::string& folder) {
  return folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + "DVD_kel.vob";
}

// Read and check failures come back as a message, but an exception from the final write passes to
// the caller.
std::string RefreshProjectFile(const std::string& encoderFolder) {
  const std::string installed = encoderFolder + "\\HvVencCtrl.halv";
  std::vector<uint8_t> bytes;
  try {
    bytes = win::ReadWholeFile(installed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: %s: %s\n", installed.c_str(), e.what());
    return "Strell_DVD can not find HvVencCtrl.halv,you will use default HALV file.";
  }
  // A damaged copy would replace a good working file and fail every job under
  // the working file's name.
  int32_t check = halv::WrongSize;
  // The size is tested before copying because the image has a fixed length and a longer file would
  // run past its end. A file of another size keeps the WrongSize code and is never validated.
  if (bytes.size() == halv::kFileSize) {
    halv::Image image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    check = halv::Validate(image);
  }
  if (check != halv::Ok) {
    std::fprintf(stderr, "strell-dvd: %s: not a valid project file (code %d)\n", installed.c_str(), check);
    return "Strell-DVD can not use the damaged project file\n" + installed + "\nIt will use its default HALV file.";
  }
  win::WriteFileAtomic(ProjectFilePath(), bytes.data(), bytes.size());
  return {};
}

void InitMainWindow() {
  DVD_KEL_mainForm& m = DVD_KEL_main();
  auto& props = Advanced_table();
  auto& copies = UDF_COPY_state();
  m.Strell_DVD_init = vbFalse;
  m.Freeze_exit = vbFalse;
  m.Start_ready_but_stop = vbFalse;
  m.write_counter_flag = vbFalse;
  m.Copy_number_keeper = "1";
  // The station's own start (project file, encoder, logo dialogs) runs once
  // its encoder start is connected; a window loaded by a test of another
  // window gets the job defaults only.
  const bool station = static_cast<bool>(m.StartEncoder);
  try {
    StartUpToTheLinks(m, station);
  } catch (const std::exception& e) {
    NoteTrapCause("start-up", e);
    if (dynamic_cast<const SettingsUnreadable*>(&e))
      vb::MsgBox("Strell-DVD can not read its settings file\n" + ParameterKeeperPath() +
                     "\nPlease restore it or put the shipped one in its place!",
                 vb::vbExclamation, "Message");
    else
      vb::MsgBox(kTrapMessage, vb::vbExclamation, "Message");
    // The flag must be set before the main window unloads: shutdown reads it to skip the encoder's
    // "Exit" and the settings files, and to end with exit code 1.
    m.Strell_DVD_init = vbTrue;
    first_init_show().Unload();
    Welcome().Unload();
    m.Unload();
    return;
  }

  Step("status", [&] {
    m.StatusBar2()->SetSimpleText("Encoder has been initialized");
    m.Processing_ID_number = 0;
    m.Encoding_time_stop = vbFalse;
  });
  Step("notices", [&] {
    first_init_show().Unload();
    Welcome().Unload();
  });
  m.processing_stop = vbFalse;
  m.Stop_processing_flag = vbFalse;
  if (station) RestoreLogoSettings(m);

  // While this stays false, shutdown takes single play and PCM from the settings file rather than
  // from the dialog's members.
  props.advanced_ok_flag = vbFalse;
  props.temp_check1 = 0;
  props.temp_check2 = 0;
  props.temp_check3 = 2;
  props.temp_check4 = 1;
  m.permit_Check4_Enabled = vbFalse;
  m.write_only_flag = vbFalse;
  m.write_only_permit = vbFalse;
  Step("Stop", [&] { m.Command2()->setEnabled(false); });
  props.TV_setting = "NTSC";
  m.Encoder_run_error = vbFalse;
  m.Start_ready_but_stop = vbFalse;
  // With a copy file already open the main button offers "Copy"; otherwise the preview flag is
  // set.
  if (copies.Copy_file_open_flag != vbFalse)
    Step("Copy", [&] { m.Command1()->SetCaption("Copy"); });
  else
    m.Preview_flag = vbTrue;

  LogFilePosition = 1;
  // Seeding comes before the totals are shown, but as separate steps, so the totals are tried even
  // when seeding fails.
  LogStep("production log", SeedProductionLog);
  LogStep("production totals", ShowProductionTotals);

  m.Write_number_keeper = "1";
  Step("free space", [] { UpdateDiskFreeSpace(); });
  m.New_job_finished = vbFalse;
  m.New_job_begin = vbFalse;
  props.temp_check4 = 1;
  copies.Copy_dvd_disc_mum_keep_new = 1;
  copies.real_copy_num_new = 0;
  copies.Copy_dvd_disc_mum_new = 1;
  m.copy_logo_file_default = "C:";
  Step("job summary", [&] {
    m.StatusBar1()->SetSimpleText(JobSummary(m.AudioFormat == 0 ? "PCM" : "AC-3", m.VideoBitRate));
  });
  Confirm_message_state().Confirm_Yes = 0;
  Confirm_message_state().region_code_message = "ALL";
  EncodingTimeClamped = vbFalse;
}
