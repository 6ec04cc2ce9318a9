/*
 * Storage shared by the steps of the IFO stage; a value stays until some step overwrites it, even
 * into a later job.
 */
#include "ifo/ifo_state.h"

// The extra element allows indexing from 1: with a limit of 100, entry 100 is still valid.
std::string VobFileNames[kMaxVobFiles + 1];
std::string VobBaseName;
int64_t VobFileLengths[kMaxVobFiles + 1];
int64_t FileLength = 0;
int SearchFileNumber = 0;
Flag BadVobFlag = vbFalse;
int64_t FirstPackPosition = 0;

std::string AudioCodingCode, AudioFormatCode, VideoAttrCode, ResolutionHex, PictureSizeCode;

int64_t CellFirstVobuSector[kMaxCells + 1];
int64_t CellLastVobuSector[kMaxCells + 1];
int64_t CellLastSector[kMaxCells + 1];
int64_t CellVobuCount[kMaxCells + 1];
double CellIdCount = 0;
double VobIdCount = 0;
std::string LastCellIdText, LastVobIdText;

std::string CellHours[kMaxCells + 1], CellMinutes[kMaxCells + 1], CellSeconds[kMaxCells + 1],
    CellFrames[kMaxCells + 1];
double CellCount = 0;
Flag PlayTimeTotalMode = vbFalse;
double TotalHours = 0, TotalMinutes = 0, TotalSeconds = 0;

int64_t CopyByteTotal = 0;
