// Public members of the start-up dialogs, the job confirmation and the image
// copy dialog that the Properties dialog's OK writes: plain data that outlive
// the windows their own subsystems build around them.
#pragma once
#include <cstdint>
#include <string>

#include "common/vbtypes.h"

// The job confirmation "Confirm_message": the texts it shows.
struct Confirm_messageState {
  std::string Play_mode_message;    // "Single play" or "Loop"
  std::string Disc_size_message;    // "3.9" or "4.7"
  std::string Audio_mode_message;   // "PCM" or "AC-3"
};
inline Confirm_messageState& Confirm_message_state() {
  static Confirm_messageState s;
  return s;
}

// The session-type page "Keep_copy_info".
struct Keep_copy_infoState {
  Flag DVD_copy_flag = vbFalse;     // the next job is a copy session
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

// The image copy dialog "UDF_COPY": the new job's copy counters.
struct UDF_COPYState {
  int32_t Copy_dvd_disc_mum_keep_new = 1;
  double real_copy_num_new = 0;
  int32_t Copy_dvd_disc_mum_new = 1;
};
inline UDF_COPYState& UDF_COPY_state() {
  static UDF_COPYState s;
  return s;
}
