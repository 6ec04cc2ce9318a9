// How a stage of a job ended, for the job runner to act on.
#pragma once

enum class StageOutcome {
  Done,     // the stage's work is complete
  Refused,  // the input or the output was refused with the system's message; nothing failed
  Failed,   // a step failed with its message shown; JobAbortFlag is -1
  Stopped,  // the operator stopped the stage; JobAbortFlag is -1
};
