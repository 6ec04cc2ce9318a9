// Public members of the start-up dialogs, the job confirmation and the image
// copy dialog that the Properties dialog's OK writes: plain data that outlive
// the windows their own subsystems build around them.
#pragma once
#include <cstdint>
#include <string>

#include "common/vbtypes.h"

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
