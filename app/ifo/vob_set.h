// VOB set discovery helpers shared by the discovery, the probes and the scan.
#pragma once
#include <cstdint>
#include <string>

namespace win { class File; }

// The open file that FindFirstPackHeader reads (SearchFileNumber names it).
extern win::File* SearchFile;

// 0-based offset of the first MPEG-2 pack start code 00 00 01 BA within the first
// `length` bytes of `f`, or -1 when there is none. Reads in large blocks.
int64_t SearchPackStart(win::File& f, int64_t length);

// The stored name (without folder) of the regular file `winPath` names, looked up
// without regard to case; "" when there is no such file.
std::string StoredFileName(const std::string& winPath);

// Windows path of VOB `i` of the set.
std::string VobFilePath(int i);
