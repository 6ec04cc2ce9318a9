// The two writers of the IFO stage. Each returns true on success; on failure it
// has shown its message and JobAbortFlag is -1. While one of them runs, a call
// of either (through the events the scan or the placement lets run) is refused
// with false and leaves the running job alone.
#pragma once

// VTS_01_0.IFO and VTS_01_0.BUP, CopyByteTotal.
bool WriteTitleSet();
// VIDEO_TS.IFO and VIDEO_TS.BUP, then the placement of the menu VOBs and the VOB set.
bool WriteVideoManager();
