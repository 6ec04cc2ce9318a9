// The encoder manager stand-in HvVencMan (libHvVencMan.so): the boards it
// reports come from the board file "HvVencMan.txt" in the encoder software's
// folder (the registry's "InstallDir"), read at every start of the manager.
//
//   ; comment
//   board=20417,0     serial number, then the word that follows it in the entry
//   init=0            what hvInitManager returns (0: started)
//   scan=0            what hvScanHV returns (0: scanned)
//
// Numbers are decimal or 0x hexadecimal; keys ignore case. A missing or
// malformed file makes hvInitManager fail with its own code.
#pragma once
#include <cstdint>

namespace hv {
constexpr int32_t kNoBoardFile = 101;     // no "InstallDir", or no board file in that folder
constexpr int32_t kBadBoardFile = 102;    // a line the manager cannot read
constexpr int32_t kNotStarted = 103;      // scan without a started manager
constexpr int32_t kAlreadyStarted = 104;  // a second start without an exit
constexpr int32_t kBadArgument = 105;     // a missing address or a capacity below 1
constexpr int kEntrySize = 158;           // one board: index at 0, serial at 4, word at 8
constexpr const char* kBoardFileName = "HvVencMan.txt";
}  // namespace hv

extern "C" {
// Starts the manager: reads the board file and sets *handle to a handle of
// its own (not 0).
int32_t hvInitManager(int32_t* handle, int32_t flags);
// Fills up to `capacity` entries of kEntrySize bytes, and *count with how
// many it filled.
int32_t hvScanHV(int32_t capacity, void* table, int16_t* count);
int32_t hvExitManager();
}
