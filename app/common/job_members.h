// Public members of the start-up dialogs, the job confirmation and the image
// copy dialog that other subsystems read or write: plain data that outlive
// the windows their own subsystems build around them; and the discs of the
// running job.
#pragma once
#include <cstdint>
#include <string>

#include "common/vbtypes.h"

// The job confirmation "Confirm_message": the texts it shows and its answer.
struct Confirm_messageState {
  std::string Play_mode_message;    // "Single play" or "Loop"
  std::string Disc_size_message;    // "3.9" or "4.7"
  std::string Audio_mode_message;   // "PCM" or "AC-3"
  std::string region_code_message;  // the region shown: "ALL" at start-up, "All" after every load
  std::string add_logo_message;     // "Yes" or "No", set at every load
  double Confirm_Yes = 0;           // the answer: 0 none yet, 1 Yes, 2 No
};
inline Confirm_messageState& Confirm_message_state() {
  static Confirm_messageState s;
  return s;
}

// The session-type page "Keep_copy_info".
struct Keep_copy_infoState {
  Flag DVD_copy_flag = vbFalse;     // the next job is a copy session
  std::string DVD_copy_file_name;   // full path of the image the copy session writes
};
inline Keep_copy_infoState& Keep_copy_info_state() {
  static Keep_copy_infoState s;
  return s;
}

// The region-code page "Set_region_code".
struct Set_region_codeState {
  std::string keep_region_code1 = "ALL";   // "1" .. "6" or "ALL"
};
inline Set_region_codeState& Set_region_code_state() {
  static Set_region_codeState s;
  return s;
}

// The start form "DVD_copy_right".
struct DVD_copy_rightState {
  std::string SN_number;            // board 0's serial, at least five digits
};
inline DVD_copy_rightState& DVD_copy_right_state() {
  static DVD_copy_rightState s;
  return s;
}

// The image copy dialog "UDF_COPY": the copy counters of both kinds of job and
// the texts the dialog keeps between openings, in declaration order.
struct UDF_COPYState {
  int32_t Copy_dvd_disc_mum = 0;          // copies of the copy session still to begin
  int32_t Copy_dvd_disc_mum_keep = 0;     // copies of the copy session in all
  double real_copy_num = 0;               // the copy session's disc in hand
  std::string Copy_temp_text_name;        // folder of the chosen image
  Flag Copy_file_open_flag = vbFalse;     // an image was picked, the dialog not yet confirmed
  std::string Copy_temp_file_name;        // file name of the chosen image
  std::string Copy_temp_file_size;        // its size text
  double real_copy_num_new = 0;           // the new job's disc in hand
  int32_t Copy_dvd_disc_mum_new = 1;      // copies of a new job still to begin
  int32_t Copy_dvd_disc_mum_keep_new = 1; // copies of a new job in all
};
inline UDF_COPYState& UDF_COPY_state() {
  static UDF_COPYState s;
  return s;
}

// What the running job has to write, in one place: its kind, the copies and
// the actions of each disc, the disc in hand and the operator's answers. The
// job runner starts and ends it and decides from it whether a further disc
// follows; the write stage takes each disc (its prompt) and counts it. The copy
// counters and job flags other windows read are kept in step with it.
struct JobDiscsState {
  enum Kind : int { NoJob, NewJob, CopySession };
  Kind kind = NoJob;
  // A job runs, or waits at "Start": what windows do meanwhile must not change it.
  bool runsOrWaits = false;
  int32_t copies = 0;        // N: the copies asked for (the copy session's count)
  bool test = false, write = false, verify = false;  // the actions of each disc, in this order
  int32_t disc = 0;          // k: the disc in hand or the last one done; 0 before the first
  bool inHand = false;       // disc k was asked for, the operator said Yes, its actions still run
  bool counted = false;      // the write stage has counted disc k against the copy counters
  bool declined = false;     // No to a disc prompt: nothing more is written
  bool imageReady = false;   // a new job's image is built: its further passes only write
  // The writing choices of the last OK as the job found them; the job's own
  // steps change them on the way and its end gives them back.
  Flag okWriteFlag = vbFalse;
  int16_t okCheck2 = 0;

  // Test alone writes nothing: one disc is tested, whatever the copies.
  int32_t Discs() const { return write ? copies : 1; }
  bool LastDisc() const { return disc >= Discs(); }
  bool MoreDiscs() const { return !declined && !LastDisc(); }
};
inline JobDiscsState& Job_discs() {
  static JobDiscsState s;
  return s;
}
