// Windows-style paths over the host file system.
//
// The program keeps "D:\Movies\VIDEO_TS\" style paths everywhere (state, settings
// files, messages). A drive table maps letters to host folders: symlinks named
// "c:", "d:" ... in the folder dosdevices/ of the program folder. Defaults made on
// first start: c: -> <program folder>/drive_c, z: -> /. Virtual drives defined at
// run time (DefineDosDeviceA) are looked up first.
//
// Lookups ignore ASCII case and return the name the file system holds; they
// never expand wildcards. Doubled separators collapse.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// --- The program folder ----------------------------------------------------
// Host folder: $STRELL_HOME, else $XDG_DATA_HOME/strell-dvd, else
// ~/.local/share/strell-dvd. Created and seeded from the shipped templates on
// first use (copied, never overwriting what is there).
std::string AppHostPath();
// The same folder as a Windows path without trailing "\" (App.Path).
std::string AppPath();

// The encoder software's folder as shipped: the registry's "InstallDir"
// (registry.txt) names it as C:\Quorm\KQ-200, under the program folder's
// drive_c/. It holds the default project file, the encoder manager's board
// file and the encoder program: HvVencCtrl.exe, a link to the executable
// HvVencCtrl built beside the station, made when the program folder is
// prepared.
constexpr const char* kEncoderSoftwareHostFolder = "drive_c/Quorm/KQ-200";
constexpr const char* kEncoderProgramFile = "HvVencCtrl.exe";
constexpr const char* kEncoderProgramBuilt = "HvVencCtrl";
// Where the shipped templates are taken from (set by the program at start-up and
// by tests; defaults to the source tree's templates/ folder).
void SetTemplatesHostPath(const std::string& host);
// Makes the program folder (if missing), seeds it and creates the default drive
// table. Idempotent. Tests call it after pointing STRELL_HOME at a fresh folder.
void InitProgramFolder();
// Forget cached state (program folder, drive table) so a test can switch
// STRELL_HOME.
void ResetForTests();

// --- Mapping ---------------------------------------------------------------
// "C:\\a\\\\b" -> "C:\\a\\b"; "/" is taken as "\" too.
std::string CollapseSeparators(std::string_view winPath);
// Windows path to host path; the drive must be mapped. Each existing component
// is matched without regard to case and the stored name is used; components
// that do not exist yet are kept as given. nullopt for an unmapped drive or a
// path without a drive.
std::optional<std::string> TryToHost(std::string_view winPath);
// As TryToHost, but an unmapped drive throws vb::RuntimeError(ErrPathNotFound).
std::string ToHost(std::string_view winPath);
// Host path (absolute or relative to the working folder) to the Windows path of
// the longest matching drive mapping ("/home/op/x.vob" -> "Z:\home\op\x.vob").
// Only the program's own drive table counts (virtual drives come and go); the
// empty text when no drive holds the path.
std::string FromHost(std::string_view hostPath);
// The path with every existing component spelled as stored (case-insensitive
// lookup); nullopt when the object does not exist.
std::optional<std::string> FindStoredName(std::string_view winPath);

// Host folder of a drive letter ("D" or "D:"), nullopt when unmapped or when
// the letter names a device without a folder.
std::optional<std::string> DriveHostFolder(std::string_view drive);

// GetDriveTypeA: 0 unknown, 1 no root dir (unmapped), 2 removable, 3 fixed,
// 4 remote, 5 CD-ROM, 6 RAM disk. Takes "D:\\" or "D:".
enum DriveType : unsigned { DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2,
                            DRIVE_FIXED = 3, DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6 };
unsigned GetDriveTypeA(std::string_view root);

// True when both paths name the same existing file (device and inode).
bool SameFile(std::string_view winPathA, std::string_view winPathB);

// Helpers on Windows path text.
std::string FileNamePart(std::string_view winPath);   // after the last "\"
std::string FolderPart(std::string_view winPath);     // before the last "\" (no trailing "\")
std::string JoinPath(std::string_view folder, std::string_view name);  // one "\" between

}  // namespace win
