// The shell's file copy and move (SHFileOperationA) as the program uses it.
#pragma once
#include <string>

class QWidget;

namespace win {

constexpr unsigned FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4;
constexpr unsigned FOF_SILENT = 0x4, FOF_NOCONFIRMATION = 0x10, FOF_SIMPLEPROGRESS = 0x100,
                   FOF_FILESONLY = 0x80;

// Result codes (0 is success). DE_DISKFULL is the system's own disk-full code.
constexpr int DE_SAMEFILE = 0x71, DE_OPCANCELLED = 0x75, DE_ACCESSDENIEDSRC = 0x78,
              DE_INVALIDFILES = 0x7C, DE_DISKFULL = 112, DE_ERROR_OTHER = 0x402;

struct SHFILEOPSTRUCTA {
  QWidget* hwnd = nullptr;       // owner of the progress window
  unsigned wFunc = FO_COPY;
  std::string pFrom;             // one Windows path
  std::string pTo;               // target file path (or folder: the name is kept)
  unsigned fFlags = 0;
  bool fAnyOperationsAborted = false;  // out
};

// Streams the file in large chunks with a progress window that has Cancel
// (unless FOF_SILENT or without a QApplication); returns 0 on success, else a
// nonzero code (cancelled: DE_OPCANCELLED with fAnyOperationsAborted set).
// Refuses to copy a file onto itself (DE_SAMEFILE). An existing target file is
// replaced only once the copy is complete: a cancelled or failed copy leaves no
// partial target and the old target as it was. A move is a rename when
// possible. Only FO_COPY and FO_MOVE of one file are supported; folders and
// wildcards are refused (DE_INVALIDFILES).
int SHFileOperationA(SHFILEOPSTRUCTA& op);

// Test hook: cancel the next shell copy after this many bytes (-1: off).
void SetShellCopyCancelAfterForTests(long long bytes);

}  // namespace win
