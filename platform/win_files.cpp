/*
 * Carries out Windows-style file operations on the Linux file system: a Windows path is turned
 * into a host path, a system call does the work, and a failed call's errno becomes a numbered
 * vb::RuntimeError through Fail. File wraps one descriptor, and its loops hide short and
 * interrupted transfers. TempFile builds content out of sight until Commit gives it the target's
 * name; WriteFileAtomic rests on that order. NameLock and the sweep of leftovers share the
 * process-wide HeldLocks table. An flock tells a live hidden file from a dead one, so a hidden
 * name is removed while its lock is still held.
 */
#include "platform/win_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/regular_file.h"
#include "platform/vb_error.h"
#include "platform/win_paths.h"

namespace win {
namespace {

// ENOENT maps to "file not found" here; callers that know the missing part is the folder throw
// ErrPathNotFound themselves before reaching this table. An errno without a case counts as a
// device error.
int NumberOf(int err) {
  switch (err) {
    case ENOENT: return vb::ErrFileNotFound;
    case ENOTDIR: return vb::ErrPathNotFound;
    case EEXIST: return vb::ErrFileExists;
    case ENOSPC:
    case EDQUOT: return vb::ErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:  // not a regular file (OpenRegularFile)
    case ETXTBSY: return vb::ErrPathFileAccess;
    case EMFILE:
    case ENFILE: return vb::ErrFileAlreadyOpen;
    case ENAMETOOLONG: return vb::ErrBadFileName;
    default: return vb::ErrDeviceIO;
  }
}

// ENXIO gets its own text because strerror would speak of a missing device, while here it marks
// something that is not a regular file. The errno comes in as an argument, so a caller that makes
// other calls first must save it.
[[noreturn]] void Fail(int err, const std::string& what) {
  throw vb::RuntimeError(NumberOf(err), what + ": " + (err == ENXIO ? "not a regular file" : std::strerror(err)));
}

// Host path of an existing object, spelled as stored; 53 (or 76 for an
// unmapped drive) when missing.
std::string ExistingHost(std::string_view winPath) {
  auto stored = FindStoredName(winPath);
  if (!stored) {
    // Both failures give no stored name; TryToHost tells them apart, since it yields nothing only
    // when the path cannot be mapped to the host at all.
    if (!TryToHost(winPath)) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
    throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: " + std::string(winPath));
  }
  return ToHost(*stored);
}

// Host path for an object that may not exist yet: existing folders are taken
// as stored, the missing rest as given.
std::string TargetHost(std::string_view winPath) { return ToHost(winPath); }

// Follows links, so a link is judged by what it leads to and a dangling one fails. Code that must
// see the link itself calls lstat instead.
bool HostStat(const std::string& host, struct stat* st) { return ::stat(host.c_str(), st) == 0; }

// Shared by ListFiles and ListFolders. An entry that vanishes during the listing, or a link
// leading nowhere, fails the stat and is left out; a link to a folder is listed as a folder. The
// sort compares bytes, so "Z" comes before "a".
std::vector<std::string> ListEntries(std::string_view winFolder, bool folders) {
  std::string host = ExistingHost(winFolder);
  std::vector<std::string> names;
  DIR* d = opendir(host.c_str());
  if (!d) Fail(errno, "Cannot list " + std::string(winFolder));
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    if (!HostStat(host + "/" + n, &st)) continue;
    if (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The source gives up its descriptor by going to -1; otherwise both destructors would close the
// same number, which might by then belong to another file.
File::File(File&& o) noexcept : fd_(o.fd_), host_(std::move(o.host_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    // The descriptor held so far is closed before it is overwritten, or it would leak.
    Close();
    fd_ = o.fd_;
    host_ = std::move(o.host_);
    o.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

File File::OpenRead(std::string_view winPath) {
  File f;
  f.host_ = ExistingHost(winPath);
  f.fd_ = OpenRegularFile(f.host_.c_str(), O_RDONLY);
  if (f.fd_ < 0) Fail(errno, "Cannot open " + std::string(winPath));
  return f;
}

File File::OpenReadWrite(std::string_view winPath) {
  File f;
  f.host_ = ExistingHost(winPath);
  f.fd_ = OpenRegularFile(f.host_.c_str(), O_RDWR);
  if (f.fd_ < 0) Fail(errno, "Cannot open " + std::string(winPath));
  return f;
}

File File::Create(std::string_view winPath) {
  File f;
  f.host_ = TargetHost(winPath);
  struct stat st;
  // lstat sees a link itself, so a link to a folder is unlinked like a file and only a real folder
  // is refused. Removing the name rather than truncating leaves the old data intact for other hard
  // links and for whoever has it open.
  if (::lstat(f.host_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw vb::RuntimeError(vb::ErrPathFileAccess, "Is a folder: " + std::string(winPath));
    if (::unlink(f.host_.c_str()) != 0 && errno != ENOENT) Fail(errno, "Cannot create " + std::string(winPath));
  }
  // O_EXCL makes the open fail if something takes the name again after the unlink; that surfaces
  // as ErrFileExists.
  f.fd_ = ::open(f.host_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (f.fd_ < 0) {
    int err = errno;
    // With O_CREAT a missing file is no error, so ENOENT here means that the folder is missing.
    if (err == ENOENT) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
    Fail(err, "Cannot create " + std::string(winPath));
  }
  return f;
}

// May be called repeatedly: the descriptor becomes -1 after the first close, and later reads or
// writes then fail in RequireOpen.
void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Turns use of a closed, never opened or moved-from File into error 52 before a system call sees
// the bad descriptor.
static void RequireOpen(int fd) {
  if (fd < 0) throw vb::RuntimeError(52, "Bad file name or number");
}

int64_t File::Size() const {
  RequireOpen(fd_);
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(errno, "Cannot size " + host_);
  return int64_t(st.st_size);
}

int64_t File::Tell() const {
  RequireOpen(fd_);
  off_t p = ::lseek(fd_, 0, SEEK_CUR);
  if (p < 0) Fail(errno, "Cannot tell " + host_);
  return int64_t(p);
}

// A position past the end is accepted and does not change the length; a later write there leaves a
// gap that reads as zeros.
void File::Seek(int64_t pos) {
  RequireOpen(fd_);
  if (pos < 0) throw vb::RuntimeError(63, "Bad record number");
  if (::lseek(fd_, off_t(pos), SEEK_SET) < 0) Fail(errno, "Cannot seek " + host_);
}

// A single read may return less than asked, so the loop goes on until n bytes are in or read
// returns 0. A result below n therefore means the end of the file. A signal (EINTR) only repeats
// the call.
size_t File::Read(void* buf, size_t n) {
  RequireOpen(fd_);
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::read(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot read " + host_);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return done;
}

// When the file is too short, the bytes that were there are already in buf and the position has
// moved to the end by the time this throws.
void File::ReadExact(void* buf, size_t n) {
  if (Read(buf, n) != n) throw vb::RuntimeError(vb::ErrInputPastEnd, "Input past end of file: " + host_);
}

// pread takes its own offset and leaves the position used by Read, Write and Tell alone. Each
// round continues after the bytes already read: with pos 100 and n 50, a first round of 30 bytes
// is followed by a request for 20 at 130.
size_t File::ReadAt(int64_t pos, void* buf, size_t n) {
  RequireOpen(fd_);
  if (pos < 0) throw vb::RuntimeError(63, "Bad record number");
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, off_t(pos + int64_t(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot read " + host_);
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return done;
}

// A partial write is continued from where it stopped. When a later round fails, the earlier bytes
// stay in the file, so an exception does not mean that nothing was written.
void File::Write(const void* buf, size_t n) {
  RequireOpen(fd_);
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot write " + host_);
    }
    done += size_t(r);
  }
}

// The positioned counterpart of Write: same loop, but the file position stays where it was.
// Writing beyond the end extends the file.
void File::WriteAt(int64_t pos, const void* buf, size_t n) {
  RequireOpen(fd_);
  if (pos < 0) throw vb::RuntimeError(63, "Bad record number");
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, off_t(pos + int64_t(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "Cannot write " + host_);
    }
    done += size_t(r);
  }
}

// Cuts the file or extends it with zeros; the position is not moved, so after a cut it may lie
// past the end.
void File::Truncate(int64_t size) {
  RequireOpen(fd_);
  if (::ftruncate(fd_, off_t(size)) != 0) Fail(errno, "Cannot set the length of " + host_);
}

void File::Sync() {
  RequireOpen(fd_);
  // EINVAL means that the object does not support fsync, which is not treated as a failed flush.
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno, "Cannot flush " + host_);
}

// Returns false for an unmapped drive as well as for a missing name, where ExistingHost would
// throw. A link counts when it leads to a regular file.
bool FileExists(std::string_view winPath) {
  auto stored = FindStoredName(winPath);
  if (!stored) return false;
  struct stat st;
  return HostStat(ToHost(*stored), &st) && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view winPath) {
  auto stored = FindStoredName(winPath);
  if (!stored) return false;
  struct stat st;
  return HostStat(ToHost(*stored), &st) && S_ISDIR(st.st_mode);
}

int64_t FileLen(std::string_view winPath) {
  std::string host = ExistingHost(winPath);
  struct stat st;
  if (!HostStat(host, &st)) Fail(errno, "Cannot size " + std::string(winPath));
  return int64_t(st.st_size);
}

std::vector<uint8_t> ReadWholeFile(std::string_view winPath) {
  File f = File::OpenRead(winPath);
  std::vector<uint8_t> data(size_t(f.Size()));
  // The size is taken before reading, so if the file shrinks meanwhile the vector is cut to the
  // bytes that really arrived; bytes appended after the size was taken are not read.
  data.resize(f.Read(data.data(), data.size()));
  return data;
}

// The order matters: permissions and data go into the temporary file, Sync pushes them to disk,
// and only then does Commit move the name. If a step throws, the TempFile destructor discards the
// new file and the target keeps its old content.
void WriteFileAtomic(std::string_view winPath, const void* data, size_t n) {
  TempFile tmp = TempFile::Beside(winPath);
  // Keep the old file's permission bits; a new file keeps the usual 0666 & ~umask.
  struct stat st;
  if (HostStat(TargetHost(winPath), &st)) ::fchmod(tmp.Get().Fd(), st.st_mode & 07777);
  tmp.Get().Write(data, n);
  tmp.Get().Sync();
  tmp.Commit(true);
}

void DeleteFileA(std::string_view winPath) {
  std::string host = ExistingHost(winPath);
  struct stat st;
  // lstat keeps a link to a folder deletable: the link goes and the folder behind it stays.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw vb::RuntimeError(vb::ErrPathFileAccess, "Is a folder: " + std::string(winPath));
  if (::unlink(host.c_str()) != 0) Fail(errno, "Cannot delete " + std::string(winPath));
}

bool TryDeleteFile(std::string_view winPath) {
  try {
    DeleteFileA(winPath);
    return true;
  } catch (const vb::RuntimeError&) {
    return false;
  }
}

void RenameFile(std::string_view from, std::string_view to) {
  std::string src = ExistingHost(from);
  // The folder as stored, the new name as given (a rename may change letter case).
  std::string folder = FolderPart(CollapseSeparators(to));
  // A bare drive such as "D:" gets its backslash, so "D:" becomes "D:\" and names the root folder.
  std::string dst = TargetHost(folder.size() == 2 ? folder + "\\" : folder);
  if (dst.empty() || dst.back() != '/') dst += "/";
  dst += FileNamePart(to);
  bool caseOnly = false;
  if (auto existing = FindStoredName(to)) {
    struct stat a, b;
    std::string e = ToHost(*existing);
    // An existing target is acceptable only when it is the source under another spelling. The
    // device and inode test alone would also accept a second hard link to the same data, so the
    // host paths must be equal too.
    caseOnly = ::lstat(src.c_str(), &a) == 0 && ::lstat(e.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino && e == src;
    if (!caseOnly) throw vb::RuntimeError(vb::ErrFileExists, "File already exists: " + std::string(to));
    // Renaming to exactly the stored spelling is a success with nothing to do.
    if (src == dst) return;
  }
  // RENAME_NOREPLACE closes the window between the test above and the rename.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), caseOnly ? 0 : RENAME_NOREPLACE) == 0) return;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing target.
    if (caseOnly) {
      // Here the existing entry is the source itself, so a plain rename has no other file to
      // overwrite.
      if (::rename(src.c_str(), dst.c_str()) == 0) return;
    } else if (::link(src.c_str(), dst.c_str()) == 0) {
      ::unlink(src.c_str());
      // The link has already given the data its new name, so between the two calls the file has
      // both names but is at no moment without one.
      return;
    }
    // The fallback's own errno replaces the first one, so the error reported below belongs to the
    // last attempt.
    err = errno;
  }
  if (err == EEXIST) throw vb::RuntimeError(vb::ErrFileExists, "File already exists: " + std::string(to));
  if (err == EXDEV) throw vb::RuntimeError(74, "Can't rename with different drive: " + std::string(to));
  if (err == ENOENT) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(to));
  Fail(err, "Cannot rename " + std::string(from));
}

void MakeDir(std::string_view winPath) {
  std::string host = TargetHost(winPath);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // An object of any kind under the name is refused, also when it is stored in a spelling that
  // mkdir itself would treat as different.
  if (FindStoredName(winPath)) throw vb::RuntimeError(vb::ErrPathFileAccess, "Path/File access error: " + std::string(winPath));
  if (::mkdir(host.c_str(), 0777) != 0) {
    int err = errno;
    if (err == EEXIST) throw vb::RuntimeError(vb::ErrPathFileAccess, "Path/File access error: " + std::string(winPath));
    if (err == ENOENT) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
    Fail(err, "Cannot make " + std::string(winPath));
  }
}

void MakeDirs(std::string_view winPath) {
  std::string host = TargetHost(winPath);
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  if (ec) Fail(ec.value(), "Cannot make " + std::string(winPath));
  struct stat st;
  // Success above is not taken as proof: the result must really be a folder, reached directly or
  // through a link.
  if (!HostStat(host, &st) || !S_ISDIR(st.st_mode))
    throw vb::RuntimeError(vb::ErrPathFileAccess, "Path/File access error: " + std::string(winPath));
}

int GetAttr(std::string_view winPath) {
  std::string host = ExistingHost(winPath);
  struct stat st;
  if (!HostStat(host, &st)) Fail(errno, "Cannot read attributes of " + std::string(winPath));
  // Folder and archive exclude each other, and read-only is added on top: a file with mode 0444
  // gives 33, a folder with mode 0555 gives 17.
  int attr = S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
  // Read-only as a property of the file: no write bit at all (which the
  // superuser's access() would not report), or writing is refused to us, as on
  // a read-only mount.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      (::access(host.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)))
    attr |= ATTR_READONLY;
  return attr;
}

// --- Temporary files, leftovers and name locks ---------------------------------

namespace {

constexpr int kYoungSeconds = 2;  // between a named temporary file's creation and its lock

// Works on the text alone: "/a/b.txt" gives "/a", "/b" gives "/", and a name without a slash gives
// ".", so the result can always be opened as a folder.
std::string HostFolderOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole string is the
// name.
std::string HostNameOf(const std::string& host) { return host.substr(host.find_last_of('/') + 1); }

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "<name>.tmp-XXXXXX" or "<name>.copy-XXXXXX", hidden or not (earlier runs used
// both), with a six-character random suffix.
bool TemporaryName(const std::string& n) {
  for (std::string_view mark : {".tmp-", ".copy-"}) {
    // The last mark decides, and exactly six characters must follow it: in "a.tmp-AbC123" the mark
    // is at 1 and 12 - 1 - 5 = 6. A position of 0 is refused because no name would stand before
    // the mark.
    size_t at = n.rfind(mark);
    if (at == std::string::npos || at == 0 || n.size() - at - mark.size() != 6) continue;
    bool suffix = true;
    for (size_t i = at + mark.size(); i < n.size(); ++i)
      suffix = suffix && std::isalnum(static_cast<unsigned char>(n[i]));
    if (suffix) return true;
  }
  // The fixed name earlier builds gave an unfinished image.
  return EndsWith(n, ".dvi.part") && n.size() > 9;
}

// The shortest match has seven characters, such as ".a.lock"; a file called just ".lock" is not
// ours.
bool LockName(const std::string& n) { return n.size() > 6 && n[0] == '.' && EndsWith(n, ".lock"); }

// Removes one entry when it is a regular file nobody holds a lock on.
void RemoveIfDead(const std::string& path, bool young) {
  struct stat before;
  if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return;
  // A named temporary file exists for a moment before BesideHost locks it, and in that moment it
  // would look dead. With a modification time of 100 it is spared at 101 and may go at 102.
  if (young && ::time(nullptr) - before.st_mtime < kYoungSeconds) return;
  // O_NOFOLLOW and O_NONBLOCK cover a link or a FIFO put under the name since the lstat: the first
  // is refused and the second cannot make the open wait.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held;
  // Getting the lock without waiting shows that nobody holds the file, and the device and inode
  // test shows that it is the one examined above. The unlink happens before the close, while the
  // lock is still ours.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_dev == before.st_dev &&
      held.st_ino == before.st_ino)
    ::unlink(path.c_str());
  ::close(fd);
}

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the open file `fd` the name `path`; false with errno set.
bool LinkIn(int fd, const std::string& path) {
  // The /proc entry is a link to the open file, so AT_SYMLINK_FOLLOW is what makes linkat name the
  // file and not that entry. An existing path is refused with EEXIST, on which Commit depends.
  if (::linkat(AT_FDCWD, ProcFdPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // No /proc: the same through the descriptor itself.
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Makes six letters or digits, the form TemporaryName recognises; another alphabet would leave
// files that the sweep cannot find. Process number and time seed the state once, and it advances
// for each character, so successive calls differ. Uniqueness is not promised: callers try again on
// EEXIST.
std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned long long state = static_cast<unsigned long long>(::getpid()) ^
                                    static_cast<unsigned long long>(::time(nullptr)) << 20;
  std::string s(6, 'a');
  for (char& c : s) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // The - 1 leaves out the NUL that ends the array.
    c = kChars[(state >> 33) % (sizeof kChars - 1)];
  }
  return s;
}

// Stays in the target's folder, since a rename cannot cross file systems. For "/a/b.txt" the
// result has the form "/a/.b.txt.tmp-XXXXXX".
std::string HiddenTempName(const std::string& target) {
  return HostFolderOf(target) + "/." + HostNameOf(target) + ".tmp-" + RandomSuffix();
}

// Name locks held by this process: host path of the lock file -> descriptor, count.
struct HeldLock {
  int fd;
  int count;
};
std::vector<std::pair<std::string, HeldLock>>& HeldLocks() {
  static std::vector<std::pair<std::string, HeldLock>> held;
  return held;
}

}  // namespace

// Names are gathered first and removed after the listing is closed, so the folder does not change
// under readdir. A folder that cannot be opened is skipped silently: the sweep is a courtesy and
// must not stop the caller.
void RemoveDeadLeftovers(const std::string& hostFolder) {
  DIR* d = opendir(hostFolder.c_str());
  if (!d) return;
  std::vector<std::pair<std::string, bool>> found;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (TemporaryName(n)) found.emplace_back(n, true);
    else if (LockName(n)) found.emplace_back(n, false);
  }
  closedir(d);
  for (auto& [name, young] : found) {
    std::string path = hostFolder + "/" + name;
    bool ours = false;
    for (auto& [held, lock] : HeldLocks()) ours = ours || held == path;
    if (!ours) RemoveIfDead(path, young);
  }
}

TempFile TempFile::Beside(std::string_view targetWinPath) { return BesideHost(TargetHost(targetWinPath)); }

// Either way of creating ends with an open, locked file; named_ records which was used, and Commit
// and the destructor act on it.
TempFile TempFile::BesideHost(const std::string& targetHost) {
  TempFile t;
  t.target_ = targetHost;
  const std::string folder = HostFolderOf(t.target_);
  RemoveDeadLeftovers(folder);
  t.file_.host_ = t.target_;
  t.file_.fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // These are the errors by which a file system or kernel shows that it lacks O_TMPFILE. Others,
  // such as a missing folder or refused access, would hit a named file as well and go straight to
  // the error below.
  if (t.file_.fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a hidden name of our own, made exclusively.
    for (int tries = 0; tries < 100 && t.file_.fd_ < 0; ++tries) {
      t.named_ = HiddenTempName(t.target_);
      t.file_.fd_ = ::open(t.named_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (t.file_.fd_ < 0 && errno != EEXIST) break;
    }
    // An empty named_ keeps the destructor from removing a name that this object did not create.
    if (t.file_.fd_ < 0) t.named_.clear();
  }
  if (t.file_.fd_ < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + targetHost);
    Fail(err, "Cannot create a temporary file for " + targetHost);
  }
  ::flock(t.file_.fd_, LOCK_EX | LOCK_NB);
  return t;
}

TempFile::TempFile(TempFile&& o) noexcept
    : file_(std::move(o.file_)), target_(std::move(o.target_)), named_(std::move(o.named_)) {
  // A moved string need not be empty, so it is cleared: the source must not unlink the file that
  // now belongs to the new object.
  o.named_.clear();
}

TempFile::~TempFile() {
  // Only an uncommitted named file needs unlinking; an unnamed one disappears when its descriptor
  // closes. The name goes first, while the lock still keeps sweeps away.
  if (!named_.empty() && file_.IsOpen()) ::unlink(named_.c_str());
  file_.Close();
}

// A failure leaves the file open and named_ as it stands, so the destructor still cleans up. After
// success named_ is empty and the file closed, and a second Commit throws error 52.
void TempFile::Commit(bool replace) {
  RequireOpen(file_.fd_);
  // A write the file system deferred is reported by the close of a duplicate.
  int dup = ::dup(file_.fd_);
  if (dup < 0 || ::close(dup) != 0) Fail(errno, "Cannot write " + target_);
  if (named_.empty()) {
    // Linking straight to the target refuses an existing name in one step, so no separate test is
    // needed. The replacing case cannot use it, because a link does not overwrite.
    if (!replace) {
      if (!LinkIn(file_.fd_, target_)) {
        if (errno == EEXIST) throw vb::RuntimeError(vb::ErrFileExists, "File already exists: " + target_);
        Fail(errno, "Cannot name " + target_);
      }
      file_.Close();
      return;
    }
    // The complete file takes a hidden name, which a rename then moves over the target.
    for (int tries = 0; tries < 100 && named_.empty(); ++tries) {
      std::string name = HiddenTempName(target_);
      if (LinkIn(file_.fd_, name)) named_ = name;
      else if (errno != EEXIST) Fail(errno, "Cannot name " + target_);
    }
    if (named_.empty()) Fail(EEXIST, "Cannot name " + target_);
  }
  // Both calls change the name in one step, so others see the old target or the complete new file,
  // not something in between.
  int r = replace ? ::rename(named_.c_str(), target_.c_str())
                  : ::renameat2(AT_FDCWD, named_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
  if (r != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
    // The link refuses an existing target just as RENAME_NOREPLACE would; afterwards the hidden
    // name is dropped and the target keeps the data.
    r = ::link(named_.c_str(), target_.c_str());
    if (r == 0) ::unlink(named_.c_str());
  }
  if (r != 0) {
    int err = errno;
    if (err == EEXIST) throw vb::RuntimeError(vb::ErrFileExists, "File already exists: " + target_);
    Fail(err, "Cannot name " + target_);
  }
  named_.clear();
  file_.Close();
}

// A lock already in HeldLocks only gains a count. Otherwise the lock file is opened or created and
// locked without waiting, then checked to be still the one under its name.
std::optional<NameLock> NameLock::TryHold(std::string_view winPath) {
  const std::string target = TargetHost(winPath);
  const std::string key = HostFolderOf(target) + "/." + HostNameOf(target) + ".lock";
  for (auto& [held, lock] : HeldLocks())
    if (held == key) {
      ++lock.count;
      return NameLock(key);
    }
  for (int tries = 0; tries < 10; ++tries) {
    int fd = ::open(key.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      int err = errno;
      if (err == ENOENT || err == ENOTDIR)
        throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
      Fail(err, "Cannot lock " + std::string(winPath));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return std::nullopt;
    }
    // A holder that ended removed the name after we opened it: lock the new one.
    struct stat a, b;
    // A lock on a file whose name is gone protects nothing, since another process could create and
    // lock a new file there. On a mismatch the descriptor is closed and the loop starts over;
    // after ten such rounds the name is reported as not held.
    if (::fstat(fd, &a) == 0 && ::lstat(key.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      HeldLocks().push_back({key, {fd, 1}});
      return NameLock(key);
    }
    ::close(fd);
  }
  return std::nullopt;
}

// An empty key marks an object that holds nothing, so the source's destructor does not lower the
// count a second time.
NameLock::NameLock(NameLock&& o) noexcept : key_(std::move(o.key_)) { o.key_.clear(); }

NameLock& NameLock::operator=(NameLock&& o) noexcept {
  if (this != &o) {
    Release();
    key_ = std::move(o.key_);
    o.key_.clear();
  }
  return *this;
}

// Lowers the count for this key; only the last holder removes the file and ends the lock. Clearing
// the key makes a repeated call harmless.
void NameLock::Release() {
  if (key_.empty()) return;
  auto& held = HeldLocks();
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->first != key_) continue;
    if (--it->second.count == 0) {
      ::unlink(key_.c_str());  // while still held, so nobody takes a name about to go
      ::close(it->second.fd);
      held.erase(it);
    }
    break;
  }
  key_.clear();
}

bool RemoveEmptyFolder(std::string_view winPath) {
  const std::optional<std::string> stored = FindStoredName(winPath);
  if (!stored) return false;
  std::string host = ToHost(*stored);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  // lstat refuses a link even when it leads to an empty folder, and rmdir itself refuses a folder
  // with content, so no separate test for emptiness is needed. The trailing slashes had to go
  // first, because with one lstat would follow the link.
  return ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::rmdir(host.c_str()) == 0;
}

bool NameExists(std::string_view winPath) {
  // Trailing backslashes are cut, as a path ending in a separator could make lstat look through a
  // link. Three characters are kept, so "D:\a\" becomes "D:\a" while the root "D:\" stays whole.
  std::string_view name = winPath;
  while (name.size() > 3 && name.back() == '\\') name.remove_suffix(1);
  const std::optional<std::string> host = TryToHost(name);
  struct stat st;
  return host && ::lstat(host->c_str(), &st) == 0;
}

// Works in two passes, first collecting the accepted names and then deleting, so the folder is not
// changed while it is read. An error in the second pass leaves the files deleted before it gone.
void DeleteFilesWhere(std::string_view winFolder, const std::function<bool(const std::string&)>& match) {
  const std::string folder(winFolder);
  const std::optional<std::string> host = TryToHost(winFolder);
  if (!host) return;  // no such drive: no such folder
  struct stat st;
  if (::lstat(host->c_str(), &st) != 0) {
    // Only a name that is truly absent counts as an empty folder. A link leading nowhere passes
    // this lstat and then fails in opendir, which throws.
    if (errno == ENOENT) return;
    Fail(errno, "Cannot list " + folder);
  }
  DIR* d = opendir(host->c_str());
  if (!d) Fail(errno, "Cannot list " + folder);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end;
    // clearing it first is the only way to tell the two apart.
    errno = 0;
    dirent* e = readdir(d);
    if (!e) {
      const int err = errno;
      closedir(d);
      if (err != 0) Fail(err, "Cannot list " + folder);
      break;
    }
    std::string n = e->d_name;
    if (n != "." && n != ".." && match(n)) names.push_back(std::move(n));
  }
  for (const std::string& n : names) {
    const std::string path = *host + "/" + n;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // ENOENT means that someone else removed the file after the lstat, which is the result wanted
    // anyway.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail(errno, "Cannot delete " + JoinPath(folder, n));
  }
}

std::vector<std::string> ListFiles(std::string_view winFolder) { return ListEntries(winFolder, false); }
std::vector<std::string> ListFolders(std::string_view winFolder) { return ListEntries(winFolder, true); }

}  // namespace win
