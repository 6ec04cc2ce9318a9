// The last steps of WriteVideoManager: the scan's scratch list removed, the
// progress animation ended, the menu VOBs copied in (or stale copies removed)
// and the VOB set put under its DVD names, renamed in place or copied.
#pragma once
#include <cstdint>

#include "common/vbtypes.h"

extern int32_t FreeBlocks;   // free 2048-byte blocks of the output drive
extern Flag FitsOnDisk;      // -1 when the VOB set fits

// Turns CopyByteTotal into blocks and compares it with the output drive's free
// blocks; its own trap reports a failed lookup and leaves FitsOnDisk alone.
void CheckOutputDiskSpace();

// False when the job ends here (cancel, a refusal, no room, a failed copy):
// its message has been shown and JobAbortFlag is -1. Run-time errors go to the
// caller's trap. Every target is checked before the first file is touched.
bool PlaceVobFiles();
