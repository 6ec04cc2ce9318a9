// Run-time errors of the program: the C++ stand-in for the Windows run time's
// trappable errors. Procedures with an error trap catch vb::RuntimeError (and
// std::exception) at their top and show their own fixed message; nothing here
// ever ends the process.
#pragma once
#include <stdexcept>
#include <string>

namespace vb {

// Error numbers the program meets (the run time's own numbering).
enum ErrorNumber : int {
  ErrOutOfMemory = 7,
  ErrSubscript = 9,
  ErrBadFileName = 52,
  ErrFileNotFound = 53,
  ErrFileAlreadyOpen = 55,
  ErrDeviceIO = 57,
  ErrFileExists = 58,
  ErrDiskFull = 61,
  ErrInputPastEnd = 62,
  ErrPermissionDenied = 70,
  ErrPathFileAccess = 75,
  ErrPathNotFound = 76,
  ErrDllNotFound = 48,
  ErrEntryPointNotFound = 453,
};

class RuntimeError : public std::runtime_error {
public:
  RuntimeError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int Number() const { return number_; }

private:
  int number_;
};

}  // namespace vb
