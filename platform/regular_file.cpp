#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win {
namespace {

int Refuse(mode_t kind) {
  errno = S_ISDIR(kind) ? EISDIR : ENXIO;
  return -1;
}

int CloseAndFail(int fd) {
  const int err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace

int OpenRegularFile(const char* hostPath, int flags, mode_t mode) {
  // A device is not even opened when its name shows what it is: its driver's
  // open may act on the hardware.
  struct stat st;
  if (::stat(hostPath, &st) == 0 && !S_ISREG(st.st_mode)) return Refuse(st.st_mode);
  // The name may change between the look and the open, so the open must not
  // wait either, and what it opened is looked at again.
  const int fd = ::open(hostPath, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) return CloseAndFail(fd);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refuse(st.st_mode);
  }
  const int now = ::fcntl(fd, F_GETFL);
  if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) return CloseAndFail(fd);
  return fd;
}

bool ReadRegularFile(const std::string& hostPath, std::string* bytes) {
  bytes->clear();
  const int fd = OpenRegularFile(hostPath.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CloseAndFail(fd) == 0;
    if (n == 0) break;
    bytes->append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

}  // namespace win
