// The public members of the console's forms that other subsystems read or
// write: plain data that outlive the windows. The forms themselves hold them
// (they derive from these), so the console's own code and the form's unload
// and reload keep them as before.
#pragma once
#include <string>

#include "common/links.h"
#include "common/vbtypes.h"

// The main window "DVD_KEL_main", in declaration order.
struct DVD_KEL_mainState {
  double encoder_sec = 0, encoder_min = 0, encoder_hour = 0;
  std::string encoder_sec_char, encoder_min_char, encoder_hour_char;
  double Processing_ID_number = 0;   // JobStage: 0 idle .. 4 disc writing
  Flag Encoder_init_first = vbFalse;
  Flag write_only_flag = vbFalse;
  Flag write_only_permit = vbFalse;
  Flag permit_Check4_Enabled = vbFalse;
  Flag Encoder_run_error = vbFalse;
  std::string Encoder_board_type;
  Flag DVD_Menu_activity = vbFalse;
  Flag Start_ready = vbFalse;
  Flag Strell_DVD_init = vbFalse;
  Flag Freeze_exit = vbFalse;
  std::string Copy_number_keeper;
  Flag NO_drive_flag = vbFalse;
  Flag Encoding_time_stop = vbFalse;
  std::string Encoding_time;
  std::string set_time;
  Flag time_out = vbFalse;
  Flag Start_command_Flag = vbFalse;
  std::string Encoding_vob_files;
  std::string Directory_Encoding_vob_files;
  double Counter = 0;
  double Processing_Stop_value = 500;
  Flag processing_stop = vbFalse;
  Flag Stop_processing_flag = vbFalse;
  double mShell = 0;
  Flag end_processing = vbFalse;
  int32_t exit_code = -1;
  double Process_ID = 0;             // WriteAction: 1 test, 2 verify, 3 write
  double AudioFormat = 0;            // 0 PCM, 1 AC-3
  double VideoPreference = 4;
  int32_t Duration_H = 0, Duration_M = 0, Duration_S = 0;
  int32_t VideoBitRate = 0;
  Flag Start_ready_but_stop_active = vbFalse;
  // Cleared by the start-up with the other job flags; nothing reads it (the
  // runner's "encoder waits for Start" is Start_ready_but_stop_active).
  Flag Start_ready_but_stop = vbFalse;
  double Estimated_UDF_size = 0;
  Flag Estimated_UDF_size_flag = vbFalse;
  std::string Write_number_keeper;
  Flag New_job_begin = vbFalse;
  Flag New_job_finished = vbFalse;
  Flag write_counter_flag = vbFalse;
  Flag Preview_flag = vbFalse;
  std::string copy_logo_file_default;
};
inline DVD_KEL_mainState& DVD_KEL_main_state() { return Link<DVD_KEL_mainState>::Get(); }

// The work-folder page "Set_work_directory".
struct Set_work_directoryState {
  int32_t Check_Disk_free_space = 0;   // free MB (1,000,000 bytes) of the work drive
  Flag First_check = vbFalse;          // True from the main window's load on
  Flag Inside_open = vbFalse;
  std::string Default_work_directory;
};
inline Set_work_directoryState& Set_work_directory_state() { return Link<Set_work_directoryState>::Get(); }

// Stage 2 names the output folder in the "Virtual drive" dialog's mapping
// line (Logic_drives.StatusBar2); writing it loads that dialog hidden.
class VirtualDriveMapping {
public:
  virtual void SetMappingFolder(const std::string& folder) = 0;

protected:
  ~VirtualDriveMapping() = default;
};
inline VirtualDriveMapping& Virtual_drive_mapping() { return Link<VirtualDriveMapping>::Get(); }

// The job runner's part of drop mode: the job form's Timer3 tick hands it the
// run (writers, then the image window and its build).
class DroppedJobRunner {
public:
  virtual void RunDroppedJob() = 0;

protected:
  ~DroppedJobRunner() = default;
};
inline DroppedJobRunner& Dropped_job_runner() { return Link<DroppedJobRunner>::Get(); }

// The main window's controls that the Properties dialog and the bit-rate
// planner read and change: the main button (Command1), "Stop" (Command2) and
// the job summary of the bottom status bar (StatusBar1).
class MainWindowControls {
public:
  virtual std::string MainButtonCaption() = 0;
  virtual void SetMainButtonCaption(const std::string& caption) = 0;
  virtual bool MainButtonEnabled() = 0;
  virtual void SetMainButtonEnabled(bool enabled) = 0;
  virtual void SetStopEnabled(bool enabled) = 0;
  virtual void SetJobSummary(const std::string& text) = 0;

protected:
  ~MainWindowControls() = default;
};
inline MainWindowControls& Main_window_controls() { return Link<MainWindowControls>::Get(); }
