// The files one IFO job has made in its output folder, so that a writer or the
// placement that fails takes back exactly those: nothing of a failed job stays
// under a DVD name, and no file the job did not make is ever removed.
#pragma once
#include <string>

// A new job: nothing is noted.
void ForgetJobOutput();
// After a file is complete under its name (a missing one is not noted).
void NoteJobOutput(const std::string& winPath);
// Removes every noted file that is still the file the job made; then forgets them.
void RemoveJobOutput();
