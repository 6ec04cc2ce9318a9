// Opening a file that the station reads from a path it does not own. Any name
// may hold a FIFO, a device or a folder instead of a file: opening a FIFO that
// has no writer waits for ever, and a device reads without end, so the open
// never waits and anything but a regular file is refused. No Qt, so the
// stand-in libraries can carry it too.
#pragma once
#include <sys/types.h>

#include <string>

namespace win {

// open(2) with `flags` (O_RDONLY or O_RDWR, O_CREAT allowed), close-on-exec,
// that never waits: the descriptor of a regular file, in blocking mode, or -1
// with errno set: EISDIR for a folder, ENXIO for any other object that is not a
// regular file, else the open's own.
int OpenRegularFile(const char* hostPath, int flags, mode_t mode = 0);

// The whole of a small regular file, opened as above; false with errno set
// when it cannot be opened or read.
bool ReadRegularFile(const std::string& hostPath, std::string* bytes);

}  // namespace win
