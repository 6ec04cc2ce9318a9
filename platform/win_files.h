// File operations of the Windows file API over host files, by Windows path.
// Opening for reading never creates; lengths and positions are 64-bit;
// deleting, renaming and copying go through here only, never through a shell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// An open file. Errors throw vb::RuntimeError with the run time's number
// (53 not found, 75 access, 57 device I/O, 61 disk full, 62 input past end).
class File {
public:
  File() = default;
  File(File&&) noexcept;
  File& operator=(File&&) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  static File OpenRead(std::string_view winPath);      // never creates
  static File OpenReadWrite(std::string_view winPath); // existing file only
  static File Create(std::string_view winPath);        // create or truncate (CREATE_ALWAYS)

  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  int64_t Size() const;
  int64_t Tell() const;
  void Seek(int64_t pos);                  // absolute, 0-based
  size_t Read(void* buf, size_t n);        // returns bytes read (short at end)
  void ReadExact(void* buf, size_t n);     // throws ErrInputPastEnd when short
  size_t ReadAt(int64_t pos, void* buf, size_t n);
  void Write(const void* buf, size_t n);   // all or throw (61 on ENOSPC)
  void WriteAt(int64_t pos, const void* buf, size_t n);
  void Truncate(int64_t size);
  void Sync();
  int Fd() const { return fd_; }
  const std::string& HostPath() const { return host_; }

private:
  int fd_ = -1;
  std::string host_;
};

bool FileExists(std::string_view winPath);      // a regular file
bool FolderExists(std::string_view winPath);
int64_t FileLen(std::string_view winPath);      // throws 53 when missing
std::vector<uint8_t> ReadWholeFile(std::string_view winPath);
// Writes a temporary file beside the target and renames it over the target,
// so a crash never leaves a truncated file.
void WriteFileAtomic(std::string_view winPath, const void* data, size_t n);

void DeleteFileA(std::string_view winPath);     // throws 53 when missing
bool TryDeleteFile(std::string_view winPath);   // false when missing or refused
// Refuses an existing target (throws ErrFileExists) and a missing source (53).
void RenameFile(std::string_view from, std::string_view to);
void MakeDir(std::string_view winPath);         // throws 75 when it exists
void MakeDirs(std::string_view winPath);        // all missing levels, no error when present

// GetAttr: 0 normal, 1 read-only, 16 folder, 32 archive (sum of those that apply).
enum Attr : int { ATTR_NORMAL = 0, ATTR_READONLY = 1, ATTR_DIRECTORY = 16, ATTR_ARCHIVE = 32 };
int GetAttr(std::string_view winPath);          // throws 53 when missing
// Names (as stored) of the regular files of a folder, sorted by name.
std::vector<std::string> ListFiles(std::string_view winFolder);
std::vector<std::string> ListFolders(std::string_view winFolder);

}  // namespace win
