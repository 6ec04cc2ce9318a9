// DOS device names (QueryDosDeviceA, DefineDosDeviceA) over the drive tables.
//
// Letters defined at run time live in the run-time table (see drive_table.h):
// one symlink per letter, so a player outside the program opens the folder like
// a disc; they last until removed or until the session's runtime folder goes.
// A definition made from a folder reads back as "\??\" and the folder, as on
// Windows; the disks of the program's dosdevices/ read back as devices
// ("\Device\HarddiskVolume1", "\Device\CdRom0") and cannot be removed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace win {

constexpr unsigned DDD_RAW_TARGET_PATH = 0x1, DDD_REMOVE_DEFINITION = 0x2,
                   DDD_EXACT_MATCH_ON_REMOVE = 0x4, DDD_NO_BROADCAST_SYSTEM = 0x8;

// Writes the definition of `deviceName` ("K:") into `targetPath`, ended by two
// NULs; returns the characters stored, NULs included; 0 when the name is not
// defined or the definition does not fit in `ucchMax` characters. Names other
// than a letter and a colon are never defined.
unsigned long QueryDosDeviceA(const char* deviceName, char* targetPath, unsigned long ucchMax);
// The definition text itself, nullopt when not defined.
std::optional<std::string> QueryDosDevice(std::string_view deviceName);

// Defines (flags without DDD_REMOVE_DEFINITION) or removes a letter; returns 1
// on success, 0 on failure. A definition takes a Windows folder path ("D:\User"),
// or with DDD_RAW_TARGET_PATH a raw path ("\??\D:\User", "\Device\CdRom0"). A
// letter already in use (defined or a disk) is refused. Removing with an empty
// target removes the letter's definition; with a target, the definition must
// begin with it, or equal it under DDD_EXACT_MATCH_ON_REMOVE.
int DefineDosDeviceA(unsigned flags, const char* deviceName, const char* targetPath);

}  // namespace win
