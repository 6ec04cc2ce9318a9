// Stage 2 of a job (IFO creation) and the command-line drop mode.
#pragma once
#include "common/stage_outcome.h"

// Stage 2: the recorded file as the job's input, VOB set and probes, output
// drive checks, then the title-set and video-manager writers. Done when the
// navigation files and the placed VOBs are in the output folder.
StageOutcome RunIfoStage();

// Drop mode: takes the command-line VOB into the job (run by the job form's
// load); TakeDroppedVob returns false when the dropped set cannot make a title
// (no pack header, or the intake refused it): the run ends there with that one
// message. 100 ms later (the tick of IFO_main.Timer3) the job runner runs the
// writers, RunDroppedWriters, and when they made the navigation files shows
// the image window and builds the image.
bool TakeDroppedVob();
bool RunDroppedWriters();

// The drop mode's message for a fault no step reported.
inline constexpr char kSystemErrors[] = "There are system errors, please check your system!!!";

// Drop mode is armed once per process, on the first load of the job form; a
// later load does not start it again. True when this load should arm it.
bool ClaimDropMode();
// Tests: arm drop mode again, as a new process would.
void ResetDropModeForTests();
// Whether a job stage or a writer runs (drop mode is never armed then).
void SetIfoWriterRunning(bool running);
