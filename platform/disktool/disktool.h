// The disc-space library DiskTool (libDiskTool.so), bound by name at run time
// as "_Dt_GetNumOfLBOnDisk@4".
#pragma once
#include <cstdint>

extern "C" {
// Free 2048-byte blocks of a drive given as two single-byte characters ("D:"),
// measured with statvfs on the drive's mapped folder (run-time drives first,
// then the program folder's dosdevices/) and clamped to 2^31-1. A longer text
// ("D:\Work\VIDEO_TS\") measures the file system that holds the deepest
// existing folder of that path, as a disk mounted below the drive's root has
// space of its own. An unmapped
// drive, a drive text that is not a letter and a colon, or a folder that
// cannot be measured gives 0: no space, so nothing is copied onto it.
int32_t Dt_GetNumOfLBOnDisk(const char* drive);
}

using Dt_GetNumOfLBOnDisk_fn = int32_t(const char* drive);
