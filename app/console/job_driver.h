// The job runner: runs the stages of a job in order, each on the outcome of the
// one before. The main button runs a job from the confirmation through the
// recording, the navigation files, the image, the preview pause and every
// copy's test, write and verify; "Stop" acts on the stage that runs. Drop mode
// runs its two stages through here too.
#pragma once
#include "common/main_window_state.h"

class JobDriver : public DroppedJobRunner {
public:
  // Drop mode, on the job form's Timer3 tick: the navigation writers, then,
  // when they made the files, the image window and its build.
  void RunDroppedJob() override;

  // A press of the main button (Command1).
  void RunJob();
  // A press of "Stop" (Command2).
  void StopJob();

private:
  enum class PassEnd { NextDisc, EndJob, PressEnds };
  bool ConfirmNewJob();
  bool AskToErase();
  PassEnd RunPass();
  PassEnd RunRecordingStages();
  PassEnd RunDiscStage();
  void EndJob();
  void EndJobBeforeDiscs(int stageLabel);
  void StopWaitingEncoder();

  bool imagePause_ = false;  // the 5 s between the image and the first disc
};

JobDriver& Job_driver();
