// Process-wide facts of the program: its command line, the previous-instance
// lock and ending the process.
#pragma once
#include <QFont>
#include <QString>
#include <string>

namespace vb {

// The command-line argument text as given (Command$): quotes stripped, a host
// path turned into a drive path through the drive table.
void SetCommandLine(const std::string& argText);
const std::string& CommandLine();

// App.PrevInstance: true when another running process already holds the lock of
// this program folder. The first call takes the lock for this process.
bool PrevInstance();
// Tests: release the lock and forget the answer, so the next call asks again.
void ResetInstanceLockForTests();

// The dialog font of the classic desktop (8 point, a 13-pixel line) that every
// window's twip geometry is laid out in, taken from the font package the
// scripts install, made the default of every widget. False, with the toolkit's
// own font kept and one line on standard error, when the font file is missing.
bool UseStationFont();
// The family that UseStationFont made the default.
const char* StationFontFamily();
// A bold text at `points`: the dialog font has a single regular face, so bold
// is taken from the system's general font.
QFont BoldFont(double points);
// Style rules for rich text (headings, b, strong, th) that draw its bold
// elements in BoldFont's family.
QString BoldTextStyleSheet();

// SIGTERM and SIGINT end the station as its Exit does: the handler only writes
// a byte to a pipe; on the UI thread the request is noted, the event loops are
// told to end, modal loops and message boxes stop waiting, and the file
// operation under way sees the request, stops and cleans up (a recording is
// stopped as Stop stops it, and completed) before the program's own end runs.
// Needs the application object.
void InstallTerminationHandler();
bool TerminationRequested();
// Tests: as if a termination signal had been handled (or forget it).
void SetTerminationRequestedForTests(bool requested);

// Ends the process at once, without the unload steps of windows still loaded;
// the instance lock is let go first.
[[noreturn]] void EndProcess(int code = 0);
// Tests replace the end by a hook that throws, so the rest of the run goes on.
void SetEndProcessHookForTests(void (*hook)(int));

}  // namespace vb
