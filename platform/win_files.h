// File operations of the Windows file API over host files, by Windows path.
// Opening for reading never creates; lengths and positions are 64-bit;
// deleting, renaming and copying go through here only, never through a shell.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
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

  // Both take only a regular file (75 for a folder, a FIFO or a device) and
  // never wait on what stands under the name (OpenRegularFile).
  static File OpenRead(std::string_view winPath);      // never creates
  static File OpenReadWrite(std::string_view winPath); // existing file only
  // A new empty file under the name (CREATE_ALWAYS): whatever stood there, a
  // file or a link, is removed first and the new file is made exclusively, so
  // nothing is ever written through a link or into another name's data.
  static File Create(std::string_view winPath);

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
  friend class TempFile;
  int fd_ = -1;
  std::string host_;
};

// A file that gets its final name only when complete. It is made in the
// target's folder without a name (O_TMPFILE) or, where the file system cannot
// do that, under a hidden name of our own ("." + name + ".tmp-XXXXXX"); either
// way exclusively, never through a link, and locked while open, so a sweep by
// another process leaves it alone. A killed run leaves nothing behind, or a
// hidden file that the next sweep of that folder removes.
class TempFile {
public:
  // Removes the dead leftovers of the target's folder first.
  static TempFile Beside(std::string_view targetWinPath);
  static TempFile BesideHost(const std::string& targetHost);
  TempFile(TempFile&&) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  ~TempFile();  // discards the file unless committed

  File& Get() { return file_; }
  // Gives the file the target's name and closes it. Without `replace` an
  // existing target (a link included) is refused with ErrFileExists.
  void Commit(bool replace);

private:
  TempFile() = default;
  File file_;
  std::string target_;  // host path
  std::string named_;   // host path of the hidden name, empty while unnamed
};

// Removes the leftovers of our own temporary naming from a folder (host path):
// hidden copies and temporary files of killed runs, and lock files that nobody
// holds. A file still locked by a live process, or younger than two seconds, is
// left alone. Never follows a link, never touches another name.
void RemoveDeadLeftovers(const std::string& hostFolder);

// An advisory lock on a file name, held through the hidden file "." + name +
// ".lock" beside it: a second holder in another process is refused, the kernel
// drops the lock when its holder ends however it ends. Holding it again within
// this process is allowed (counted).
class NameLock {
public:
  // nullopt when another process holds it; throws vb::RuntimeError when the
  // lock file cannot be made.
  static std::optional<NameLock> TryHold(std::string_view winPath);
  NameLock(NameLock&&) noexcept;
  NameLock& operator=(NameLock&&) noexcept;
  NameLock(const NameLock&) = delete;
  ~NameLock() { Release(); }

private:
  explicit NameLock(std::string key) : key_(std::move(key)) {}
  void Release();
  std::string key_;
};

bool FileExists(std::string_view winPath);      // a regular file
bool FolderExists(std::string_view winPath);
// Anything under that name: a file, a folder, a device, a link even when it
// leads nowhere or to itself.
bool NameExists(std::string_view winPath);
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
bool RemoveEmptyFolder(std::string_view winPath); // false when missing, not empty or refused; never a link

// GetAttr: 0 normal, 1 read-only, 16 folder, 32 archive (sum of those that apply).
enum Attr : int { ATTR_NORMAL = 0, ATTR_READONLY = 1, ATTR_DIRECTORY = 16, ATTR_ARCHIVE = 32 };
int GetAttr(std::string_view winPath);          // throws 53 when missing
// Names (as stored) of the regular files of a folder, sorted by name.
std::vector<std::string> ListFiles(std::string_view winFolder);
std::vector<std::string> ListFolders(std::string_view winFolder);

// Deletes the regular files of a folder whose names `match` accepts; links and
// folders stay. A folder that is not there holds nothing; one that cannot be
// listed, or a file that cannot be deleted, throws vb::RuntimeError, so an
// erase never goes on as if it had done its work.
void DeleteFilesWhere(std::string_view winFolder, const std::function<bool(const std::string&)>& match);

}  // namespace win
