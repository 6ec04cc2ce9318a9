// The shell's file copy and move (SHFileOperationA) as the program uses it.
#pragma once
#include <string>

class QWidget;

namespace win {

constexpr unsigned FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4;
constexpr unsigned FOF_SILENT = 0x4, FOF_NOCONFIRMATION = 0x10, FOF_SIMPLEPROGRESS = 0x100,
                   FOF_FILESONLY = 0x80;

struct SHFILEOPSTRUCTA {
  QWidget* hwnd = nullptr;       // owner of the progress window
  unsigned wFunc = FO_COPY;
  std::string pFrom;             // one Windows path
  std::string pTo;               // target file path (or folder: the name is kept)
  unsigned fFlags = 0;
  bool fAnyOperationsAborted = false;  // out
};

// Streams the file in large chunks with a progress window that has Cancel
// (unless FOF_SILENT); returns 0 on success, else a nonzero code (cancelled:
// fAnyOperationsAborted set). Refuses to copy a file onto itself. A cancelled
// or failed copy leaves no partial target. A move is a rename when possible.
int SHFileOperationA(SHFILEOPSTRUCTA& op);

// Test hook: cancel the next shell copy after this many bytes (-1: off).
void SetShellCopyCancelAfterForTests(long long bytes);

}  // namespace win
