/*
 * Holds one encoder project image in process memory and lets callers load, edit and save it
 * through exported C functions. Each export forwards to the single ProjectFile: Read fills the
 * image from disk and validates it, the setters change it in memory through Set, and Write stores
 * the checksum and replaces the target file. Nothing reaches the disk until Write is called.
 * Failures of system calls are turned from errno into Windows error codes, while faults of the
 * content come back as halv result codes.
 */
#include "libs/halvupdate/halvupdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "formats/halv_project.h"
#include "platform/regular_file.h"
#include "platform/win_paths.h"

#define HALV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Windows system error codes the library reports.
constexpr int32_t kFileNotFound = 2, kPathNotFound = 3, kTooManyOpenFiles = 4, kAccessDenied = 5,
                  kWriteProtect = 19, kSharingViolation = 32, kDiskFull = 112, kFilenameTooLong = 206,
                  kIoDevice = 1117;

// Several errno values share one Windows code, and one that is not listed, such as EIO, falls
// through to kIoDevice (1117).
int32_t SystemCode(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO: return kAccessDenied;  // a folder, FIFO or device is no file to open
    case EROFS: return kWriteProtect;
    case ETXTBSY:
    case EBUSY: return kSharingViolation;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ENAMETOOLONG: return kFilenameTooLong;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    default: return kIoDevice;
  }
}

// A missing folder on the way is "path not found", a missing last name "file
// not found", as the system tells them apart.
int32_t OpenFailure(const std::string& host) {
  // errno is saved first, because the string and stat work below may overwrite it.
  int err = errno;
  if (err != ENOENT) return SystemCode(err);
  std::string folder = host.substr(0, host.find_last_of('/'));
  struct stat st;
  // For "/a/b/c" the folder tested is "/a/b". A name directly under the root leaves an empty
  // folder, which needs no test, so the answer is "file not found".
  if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return kPathNotFound;
  return kFileNotFound;
}

// Owns one descriptor and closes it on every way out of a scope. Copying is barred because two
// owners would close the same number twice.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor does nothing and the caller must close the descriptor
  // itself.
  int release() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

// Reads until n bytes or the end; -1 with errno on failure.
ssize_t ReadFully(int fd, uint8_t* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    // A single read may return fewer bytes than asked for, so the loop goes on from the offset
    // reached so far.
    ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += size_t(r);
  }
  return ssize_t(got);
}

class ProjectFile {
public:
  // A failure before the size is taken leaves the earlier image and size_ in place, so the setters
  // go on working on the earlier project.
  int32_t Read(const char* path) {
    auto host = win::TryToHost(path ? path : "");
    if (!host) return kPathNotFound;
    Fd fd(win::OpenRegularFile(host->c_str(), O_RDONLY));
    if (fd.get() < 0) return OpenFailure(*host);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return SystemCode(errno);
    // Set tests this value, so a file of the wrong size still counts as opened, while an empty one
    // makes the setters answer NotLoaded.
    size_ = uint32_t(uint64_t(st.st_size));  // the low 32 bits, before any check
    if (size_ != halv::kFileSize) return halv::WrongSize;
    ssize_t got = ReadFully(fd.get(), image_.data(), image_.size());
    if (got < 0) return SystemCode(errno);
    // The file can shrink between fstat and the read, so the count is checked again.
    if (size_t(got) < image_.size()) return halv::WrongSize;
    return halv::Validate(image_);
  }

  int32_t Write(const char* path) {
    // The checksum goes into the image in memory, so it stays there even when a later step fails.
    halv::StoreChecksum(image_);
    auto host = win::TryToHost(path ? path : "");
    if (!host) return kPathNotFound;
    if (!host->empty() && host->back() == '/') return kAccessDenied;
    // A file that may not be written is refused, not replaced by the rename.
    if (::access(host->c_str(), F_OK) == 0 && ::access(host->c_str(), W_OK) != 0) return SystemCode(errno);
    size_t slash = host->find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : host->substr(0, slash);
    std::string name = slash == std::string::npos ? *host : host->substr(slash + 1);
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // For "/a/b.x" the pattern is "/a/.b.x.XXXXXX", and mkostemp puts the real name into tmp.
    std::string tmp = folder + "/." + name + ".XXXXXX";
    Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0) return OpenFailure(tmp);
    // mkostemp creates the file for its owner only, so the mode of the file being replaced is
    // carried over, or 0644 is set for a new one.
    struct stat old;
    ::fchmod(fd.get(), ::stat(host->c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    int32_t rc = WriteAndSync(fd.get());
    // Closed by hand because close can report a late write error, which the destructor would drop.
    // An earlier error in rc is kept.
    if (::close(fd.release()) != 0 && rc == halv::Ok) rc = SystemCode(errno);
    if (rc == halv::Ok && ::rename(tmp.c_str(), host->c_str()) != 0) rc = SystemCode(errno);
    // The target has not been touched on this path, so removing the temporary file is the only
    // cleanup.
    if (rc != halv::Ok) {
      ::unlink(tmp.c_str());
      return rc;
    }
    // The rename is durable only once the folder is flushed too.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return halv::Ok;
  }

  template <class Fn>
  int32_t Set(Fn&& fn) {
    if (size_ == 0) return halv::NotLoaded;
    return fn(image_);
  }

private:
  int32_t WriteAndSync(int fd) {
    ssize_t w;
    do w = ::write(fd, image_.data(), image_.size());
    while (w < 0 && errno == EINTR);
    if (w < 0) return SystemCode(errno);
    // A partial write is reported, not continued; Write then discards the temporary file.
    if (size_t(w) < image_.size()) return halv::ShortWrite;
    if (::fsync(fd) != 0) return SystemCode(errno);
    return halv::Ok;
  }

  uint32_t size_ = 0;  // of the file the last read opened; not 0 = loaded
  halv::Image image_{};
};

// The one image of the process, all zero from the library's load on.
ProjectFile g_project;
ProjectFile& Project() { return g_project; }

}  // namespace

HALV_EXPORT int32_t Halv_FileRead(const char* path) { return Project().Read(path); }

HALV_EXPORT int32_t Halv_FileWrite(const char* path) { return Project().Write(path); }

HALV_EXPORT int32_t Halv_SetVobFilePath(const char* path) {
  // The setter's own result is passed on here, since a path can be refused. The value setters
  // below use the comma operator to answer Ok whatever the argument.
  return Project().Set([&](halv::Image& im) { return halv::SetVobFilePath(im, path ? path : ""); });
}

HALV_EXPORT int32_t Halv_SetVideoBitrate(int32_t bitsPerSecond) {
  return Project().Set([&](halv::Image& im) { return halv::SetVideoBitrate(im, bitsPerSecond), halv::Ok; });
}

HALV_EXPORT int32_t Halv_SetAudioFormat(int32_t format) {
  return Project().Set([&](halv::Image& im) { return halv::SetAudioFormat(im, format), halv::Ok; });
}

HALV_EXPORT int32_t Halv_SetVideoPreference(int32_t preference) {
  return Project().Set([&](halv::Image& im) { return halv::SetVideoPreference(im, preference), halv::Ok; });
}

HALV_EXPORT int32_t Halv_SetDuration(int32_t hours, int32_t minutes, int32_t seconds) {
  return Project().Set([&](halv::Image& im) { return halv::SetDuration(im, hours, minutes, seconds), halv::Ok; });
}
