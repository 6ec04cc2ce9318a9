#include "platform/win_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/vb_error.h"
#include "platform/win_paths.h"

namespace win {
namespace {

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
    case ETXTBSY: return vb::ErrPathFileAccess;
    case EMFILE:
    case ENFILE: return vb::ErrFileAlreadyOpen;
    case ENAMETOOLONG: return vb::ErrBadFileName;
    default: return vb::ErrDeviceIO;
  }
}

[[noreturn]] void Fail(int err, const std::string& what) {
  throw vb::RuntimeError(NumberOf(err), what + ": " + std::strerror(err));
}

// Host path of an existing object, spelled as stored; 53 (or 76 for an
// unmapped drive) when missing.
std::string ExistingHost(std::string_view winPath) {
  auto stored = FindStoredName(winPath);
  if (!stored) {
    if (!TryToHost(winPath)) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
    throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: " + std::string(winPath));
  }
  return ToHost(*stored);
}

// Host path for an object that may not exist yet: existing folders are taken
// as stored, the missing rest as given.
std::string TargetHost(std::string_view winPath) { return ToHost(winPath); }

bool HostStat(const std::string& host, struct stat* st) { return ::stat(host.c_str(), st) == 0; }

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

File::File(File&& o) noexcept : fd_(o.fd_), host_(std::move(o.host_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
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
  f.fd_ = ::open(f.host_.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd_ < 0) Fail(errno, "Cannot open " + std::string(winPath));
  struct stat st;
  if (fstat(f.fd_, &st) == 0 && S_ISDIR(st.st_mode))
    throw vb::RuntimeError(vb::ErrPathFileAccess, "Is a folder: " + std::string(winPath));
  return f;
}

File File::OpenReadWrite(std::string_view winPath) {
  File f;
  f.host_ = ExistingHost(winPath);
  f.fd_ = ::open(f.host_.c_str(), O_RDWR | O_CLOEXEC);
  if (f.fd_ < 0) Fail(errno, "Cannot open " + std::string(winPath));
  return f;
}

File File::Create(std::string_view winPath) {
  File f;
  f.host_ = TargetHost(winPath);
  f.fd_ = ::open(f.host_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (f.fd_ < 0) {
    int err = errno;
    if (err == ENOENT) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
    Fail(err, "Cannot create " + std::string(winPath));
  }
  return f;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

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

void File::Seek(int64_t pos) {
  RequireOpen(fd_);
  if (pos < 0) throw vb::RuntimeError(63, "Bad record number");
  if (::lseek(fd_, off_t(pos), SEEK_SET) < 0) Fail(errno, "Cannot seek " + host_);
}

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

void File::ReadExact(void* buf, size_t n) {
  if (Read(buf, n) != n) throw vb::RuntimeError(vb::ErrInputPastEnd, "Input past end of file: " + host_);
}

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

void File::Truncate(int64_t size) {
  RequireOpen(fd_);
  if (::ftruncate(fd_, off_t(size)) != 0) Fail(errno, "Cannot set the length of " + host_);
}

void File::Sync() {
  RequireOpen(fd_);
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno, "Cannot flush " + host_);
}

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
  data.resize(f.Read(data.data(), data.size()));
  return data;
}

void WriteFileAtomic(std::string_view winPath, const void* data, size_t n) {
  std::string target = TargetHost(winPath);
  std::string tmpl = target + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
    Fail(err, "Cannot write " + std::string(winPath));
  }
  // Keep the old file's permission bits; a new file gets the usual 0666 & ~umask.
  struct stat st;
  mode_t mode;
  if (HostStat(target, &st)) mode = st.st_mode & 07777;
  else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  try {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::write(fd, p + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
        Fail(errno, "Cannot write " + std::string(winPath));
      }
      done += size_t(r);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) Fail(errno, "Cannot write " + std::string(winPath));
    if (::close(fd) != 0) {
      fd = -1;
      Fail(errno, "Cannot write " + std::string(winPath));
    }
    fd = -1;
    if (::rename(tmpl.c_str(), target.c_str()) != 0) Fail(errno, "Cannot replace " + std::string(winPath));
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmpl.c_str());
    throw;
  }
}

void DeleteFileA(std::string_view winPath) {
  std::string host = ExistingHost(winPath);
  struct stat st;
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
  std::string dst = TargetHost(folder.size() == 2 ? folder + "\\" : folder);
  if (dst.empty() || dst.back() != '/') dst += "/";
  dst += FileNamePart(to);
  bool caseOnly = false;
  if (auto existing = FindStoredName(to)) {
    struct stat a, b;
    std::string e = ToHost(*existing);
    caseOnly = ::lstat(src.c_str(), &a) == 0 && ::lstat(e.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino && e == src;
    if (!caseOnly) throw vb::RuntimeError(vb::ErrFileExists, "File already exists: " + std::string(to));
    if (src == dst) return;
  }
  // RENAME_NOREPLACE closes the window between the test above and the rename.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), caseOnly ? 0 : RENAME_NOREPLACE) == 0) return;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing target.
    if (caseOnly) {
      if (::rename(src.c_str(), dst.c_str()) == 0) return;
    } else if (::link(src.c_str(), dst.c_str()) == 0) {
      ::unlink(src.c_str());
      return;
    }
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
  if (!HostStat(host, &st) || !S_ISDIR(st.st_mode))
    throw vb::RuntimeError(vb::ErrPathFileAccess, "Path/File access error: " + std::string(winPath));
}

int GetAttr(std::string_view winPath) {
  std::string host = ExistingHost(winPath);
  struct stat st;
  if (!HostStat(host, &st)) Fail(errno, "Cannot read attributes of " + std::string(winPath));
  int attr = S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
  // Read-only as a property of the file: no write bit at all (which the
  // superuser's access() would not report), or writing is refused to us, as on
  // a read-only mount.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
      (::access(host.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)))
    attr |= ATTR_READONLY;
  return attr;
}

std::vector<std::string> ListFiles(std::string_view winFolder) { return ListEntries(winFolder, false); }
std::vector<std::string> ListFolders(std::string_view winFolder) { return ListEntries(winFolder, true); }

}  // namespace win
