// Stage 1 of a job: real-time recording through the encoder control program.
// The job runner calls RunEncodingStage twice: with Start_ready False it
// connects (clean the work folder, check the space, have the program load the
// project file and stand by); with Start_ready True it records until the set
// time or Stop. The two handlers run on the main window's timers Encoder_Bar
// and Encoder_timer.
#pragma once
#include <string>

#include "common/stage_outcome.h"

// Done: connected (the encoder stands by; Start_ready stays False) or recorded
// (at the set time or by Stop). Refused: too little space on the work drive
// (Estimated_UDF_size_flag). Failed: the encoder reported an error, stopped
// answering or went away, or the stage's trap fired; Encoder_run_error is
// True. The job runner ends the job on those members; the stage leaves
// JobAbortFlag alone.
StageOutcome RunEncodingStage();
void AnimateEncodingProgress();   // Encoder_Bar, every 20 ms
void TickEncodingClock();         // Encoder_timer, every 1000 ms during a recording

// After a stop of a recording failed (refused, an error told instead, no
// answer): the encoder program would record on for the rest of the run, so it
// is ended and started anew for the next job; when it cannot be, the operator
// is told to restart the station.
void EndUnstoppedRecording();

// Deletes every regular file of the folder whose name ends in `extension`
// (".vob", any case), one at a time; links and folders stay. A file that cannot
// be deleted, or a folder that cannot be listed, is a run-time error.
void DeleteWorkFiles(const std::string& folder, const std::string& extension);

// Limits of the waits for an encoder state, in designed milliseconds.
constexpr int kStandbyWaitMs = 60000, kEncodingWaitMs = 30000, kEndWaitMs = 60000;
// The real time each of those waits lasts at least, whatever the clock: a few
// seconds beyond what the encoder program needs to load a project or start the
// board, and to close a recording of several files (its last writes, then its
// pass over the set).
constexpr int kAnswerFloorMs = 5000, kEndFloorMs = 10000;
