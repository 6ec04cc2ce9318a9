// Stage 4 of a job: one action (test write, write or verification, chosen by
// DVD_KEL_main.Process_ID) on one disc per call, through the recorder library,
// with the copy counters, the operator's prompts, the outcome on the main
// window, the production-log records of writes and the retry offer.
#pragma once
#include <cstdint>
#include <string>

#include "common/stage_outcome.h"
#include "common/vbtypes.h"

// The disc is the one in hand of Job_discs(); when none is, the stage asks for
// the next. Done: the action ran (its result is in Label9 and the work-status
// line); Refused: the operator said No to the disc prompt, or the copy
// session's image cannot be opened (no disc follows either way); Failed: the
// error trap ("Interal error Writing-001.", JobAbortFlag -1).
StageOutcome RunWriteStage();

// Records (or with `test`, test-writes) ImageFileName on the recorder; sets
// DVD_KEL_main.exit_code and end_processing.
void RecordImageToDisc(int32_t drive, Flag test);
// Verifies the disc against ImageFileName; sets exit_code and end_processing.
void VerifyDiscAgainstImage(int32_t drive);
// fnEjectDrive (True) or fnLoadDrive (False) for SelectedDriveIndex.
void EjectOrLoadTray(Flag eject);

// The work-status text after "Operation failed" for a result code.
std::string WriteFailureText(int32_t code);
