// Public members of the start-up dialogs, the job confirmation and the image
// copy dialog that the Properties dialog's OK writes. Plain data: they outlive
// their windows, which their own subsystems build around them.
#pragma once
#include <cstdint>
#include <string>

#include "common/vbtypes.h"

struct Confirm_messageMembers {
  std::string Play_mode_message;    // "Single play" or "Loop"
  std::string Disc_size_message;    // "3.9" or "4.7"
  std::string Audio_mode_message;   // "PCM" or "AC-3"
};
inline Confirm_messageMembers& Confirm_message() {
  static Confirm_messageMembers m;
  return m;
}

struct Keep_copy_infoMembers {
  Flag DVD_copy_flag = vbFalse;     // the next job is a copy session
};
inline Keep_copy_infoMembers& Keep_copy_info() {
  static Keep_copy_infoMembers m;
  return m;
}

struct Set_region_codeMembers {
  std::string keep_region_code1 = "ALL";   // "1" .. "6" or "ALL"
};
inline Set_region_codeMembers& Set_region_code() {
  static Set_region_codeMembers m;
  return m;
}

// The new-job copy counters of the image copy dialog.
struct UDF_COPYMembers {
  int32_t Copy_dvd_disc_mum_keep_new = 1;
  double real_copy_num_new = 0;
  int32_t Copy_dvd_disc_mum_new = 1;
};
inline UDF_COPYMembers& UDF_COPY() {
  static UDF_COPYMembers m;
  return m;
}
