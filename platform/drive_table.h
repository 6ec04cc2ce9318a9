// Resolution of drive letters to host folders, shared by the program and the
// DiskTool library (which must not link Qt): plain C++ over POSIX only.
//
// Two tables, looked up in this order:
//  - the run-time table (virtual drives, DefineDosDevice): a private folder
//    strell-dvd-<uid>/ under $XDG_RUNTIME_DIR (else the system temp folder),
//    one symlink per letter ("k:"). A symlink whose text begins with "\" holds a
//    raw device name ("\Device\CdRom0") instead of a folder.
//  - the program folder's dosdevices/: "c:" -> a folder (mount point), and,
//    optionally, "d::" -> a device node, as Wine lays it out.
#pragma once
#include <optional>
#include <string>

namespace drives {

// The program folder: $STRELL_HOME, else $XDG_DATA_HOME/strell-dvd, else
// ~/.local/share/strell-dvd. Not created here.
std::string ProgramFolder();
// The folder of the run-time table ($STRELL_RUNTIME_DIR overrides the parent,
// so tests get tables of their own). Not created here.
std::string RuntimeFolder();
// Creates the run-time folder (mode 0700) when missing; false when it cannot be
// made or is not a private folder of ours (a shared temp folder may hold a
// planted one), in which case the run-time table is not used.
bool EnsureRuntimeFolder();
bool RuntimeFolderIsSafe();

struct Drive {
  bool runtime = false;   // an entry of the run-time table
  std::string host;       // mapped host folder (absolute), empty for a device-only entry
  std::string device;     // device node ("/dev/sr0") or raw device text ("\Device\CdRom0")
};

// 'A'..'Z' or 'a'..'z'; nullopt when the letter is in neither table.
std::optional<Drive> Lookup(char letter);
std::optional<Drive> LookupRuntime(char letter);
std::optional<Drive> LookupDosDevices(char letter);

// Free 2048-byte blocks of the folder's file system (statvfs), clamped to
// 2^31-1; -1 when it cannot be measured.
long long FreeBlocks(const std::string& hostFolder);

// The deepest existing folder of a Windows-style path `rest` ("\\Work\\VIDEO_TS\\")
// below the host folder `root`, each component matched without regard to ASCII
// case: the folder whose file system a job's data would go to.
std::string DeepestExistingFolder(const std::string& root, const std::string& rest);

// The text of a symlink, empty when `path` is not one.
std::string ReadLink(const std::string& path);

}  // namespace drives
