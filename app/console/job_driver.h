// The job runner: runs the stages of a job in order, each on the outcome of the
// one before. Today it runs drop mode's two stages; the job console's runner
// grows from here.
#pragma once
#include "common/main_window_state.h"

class JobDriver : public DroppedJobRunner {
public:
  // Drop mode, on the job form's Timer3 tick: the navigation writers, then,
  // when they made the files, the image window and its build.
  void RunDroppedJob() override;
};

JobDriver& Job_driver();
