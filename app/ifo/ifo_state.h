// Module variables of the VOB intake that the scan hands to the navigation-file
// writers: the VOB set, the stream attribute codes, the per-cell scan tables
// and the cell playback times. Defined in ifo_state.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "common/shared_state.h"
#include "common/vbtypes.h"

constexpr int kMaxVobFiles = 100;   // VobFileNames 0..100
constexpr int kMaxCells = 100;      // per-cell tables 0..100 (entry 0 unused)

// --- VobSet --------------------------------------------------------------------
// VobFileCount lives in common/shared_state.h (the image build reads it).
extern std::string VobFileNames[kMaxVobFiles + 1];  // 1..VobFileCount; the next one empty
extern std::string VobBaseName;                     // the names' part before the number
extern int64_t VobFileLengths[kMaxVobFiles + 1];    // byte length of file i, stored by the scan
extern int64_t FileLength;                          // length of the file being examined
extern int SearchFileNumber;
extern Flag BadVobFlag;                             // -1: the last search found no pack header
extern int64_t FirstPackPosition;                   // 1-based, just after the first pack header

// --- VobAttributeCodes (hex text of one attribute byte, no leading zero) --------
extern std::string AudioCodingCode;   // "0" AC-3, "80" LPCM, "40" MPEG audio
extern std::string AudioFormatCode;   // "C5" AC-3, "1" LPCM, "41" MPEG audio
extern std::string VideoAttrCode;     // "43", "53", "4E", "5E"
extern std::string ResolutionHex;     // e.g. "2D01E0"
extern std::string PictureSizeCode;   // "0", "8", "10", "18"

// --- Navigation-pack scan results -------------------------------------------
extern int64_t CellFirstVobuSector[kMaxCells + 1];  // sector of the first NAV pack of cell k
extern int64_t CellLastVobuSector[kMaxCells + 1];   // sector of the last NAV pack of cell k
extern int64_t CellLastSector[kMaxCells + 1];       // last sector of cell k
extern int64_t CellVobuCount[kMaxCells + 1];        // VOBUs of cell k
extern double CellIdCount;        // N: cell id of the last NAV pack
extern double VobIdCount;         // V: VOB id of the last NAV pack
extern std::string LastCellIdText, LastVobIdText;   // the same as 2 and 4 hex digits

// --- CellTimeTable -------------------------------------------------------------
extern std::string CellHours[kMaxCells + 1], CellMinutes[kMaxCells + 1],
    CellSeconds[kMaxCells + 1], CellFrames[kMaxCells + 1];
extern double CellCount;
extern Flag PlayTimeTotalMode;    // 0 store, -1 totals
extern double TotalHours, TotalMinutes, TotalSeconds;

// --- Title-set writer ------------------------------------------------------
extern int64_t CopyByteTotal;     // bytes of the VOB set plus the menu VOB
