// The encoder project-file library HalvUpdate (libHalvUpdate.so), bound by
// name at run time through the decorated names "_Halv_FileRead@4" and so on.
// Paths are single-byte Windows paths; results are 0, the negative codes of
// halv::Result, or a positive Windows system error code.
#pragma once
#include <cstdint>

extern "C" {
// Reads and validates the file into the library's one image.
int32_t Halv_FileRead(const char* path);
// Stores the checksum and writes the image: a temporary file beside the
// target, flushed to disk, then renamed over it, so the old file stays whole
// until the new one is.
int32_t Halv_FileWrite(const char* path);
// Setters: -100 until a read has opened a file.
int32_t Halv_SetVobFilePath(const char* path);  // -101 for 260 bytes or more
int32_t Halv_SetVideoBitrate(int32_t bitsPerSecond);
int32_t Halv_SetAudioFormat(int32_t format);
int32_t Halv_SetVideoPreference(int32_t preference);
int32_t Halv_SetDuration(int32_t hours, int32_t minutes, int32_t seconds);
}

using Halv_Path_fn = int32_t(const char* path);
using Halv_Value_fn = int32_t(int32_t value);
using Halv_SetDuration_fn = int32_t(int32_t hours, int32_t minutes, int32_t seconds);
