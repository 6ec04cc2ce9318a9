/*
 * Keeps a log of fixed-size records in which each kind of record carries its own running count. An
 * append scans back for the newest record of its kind, stamps the next count into the new one,
 * writes it after the last whole record, syncs it, then reopens the log and reports the count
 * found there. Failures come back as errno values, which is why the helpers leave errno set when
 * they return false. Dates, times and counts are packed as BCD, two digits to a byte.
 */
#include "formats/production_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace plog {
namespace {

constexpr int kKindOffset = 12;
// The count takes three bytes from here, six decimal digits with the highest pair first.
constexpr int kCountOffset = 13;

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Closes the descriptor at the end of a call.
class Fd {
public:
  // Takes ownership of the descriptor. A negative one from a failed open is accepted, reported by
  // ok() and not closed.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

private:
  int fd_;
};

int Open(OpenFn open, const std::string& path, int flags, mode_t mode = 0) {
  // The system call gets O_CLOEXEC so that a program started meanwhile does not inherit the log; a
  // supplied open function receives the flags as given.
  return open ? open(path.c_str(), flags, mode) : ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

bool ReadAt(int fd, void* buf, size_t n, int64_t at) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, p + got, n - got, off_t(at + int64_t(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // The end of the file is no error to pread and leaves errno alone, so it is set here for
      // callers that report it.
      if (r == 0) errno = EIO;
      return false;
    }
    got += size_t(r);
  }
  return true;
}

// The length of the file's whole records.
bool WholeLength(int fd, int64_t* length) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  *length = int64_t(st.st_size) - int64_t(st.st_size) % kRecordSize;
  return true;
}

// The backward scan: reads only the kind byte of each record from the newest
// back to the file's first; the offset of the newest record of `kind`.
bool FindNewest(int fd, int64_t wholeLength, LogRecordKind kind, std::optional<int64_t>* found) {
  // An empty result with a true return means the kind has no record; false is kept for a failed
  // read. In an empty log the first offset is negative and the loop does not run.
  found->reset();
  for (int64_t at = wholeLength - kRecordSize; at >= 0; at -= kRecordSize) {
    uint8_t k = 0;
    if (!ReadAt(fd, &k, 1, at + kKindOffset)) return false;
    if (k == uint8_t(kind)) {
      *found = at;
      return true;
    }
  }
  return true;
}

bool CountAt(int fd, int64_t at, uint32_t* count) {
  ProductionLogRecord rec{};
  // The three bytes go to their usual place in a zeroed record, so that ReadCount can decode them.
  if (!ReadAt(fd, rec.data() + kCountOffset, 3, at + kCountOffset)) return false;
  *count = ReadCount(rec.data());
  return true;
}

// The newest count of `kind` in an open log; 0 when the kind has no record.
bool ScanCount(int fd, LogRecordKind kind, LogResult* r) {
  int64_t length = 0;
  std::optional<int64_t> at;
  if (!WholeLength(fd, &length) || !FindNewest(fd, length, kind, &at)) return false;
  r->found = at.has_value();
  r->count = 0;
  // Counted from 1: the byte position where the next record starts, behind the whole records and
  // not behind a torn tail.
  r->nextPosition = length + 1;
  return !at || CountAt(fd, *at, &r->count);
}

}  // namespace

uint8_t Bcd(int value) {
  // Only the last two digits are kept, so a year of 2024 is stored as 0x24.
  value = std::abs(value) % 100;
  return uint8_t((value / 10) << 4 | (value % 10));
}

int FromBcd(uint8_t byte) {
  int hi = byte >> 4, lo = byte & 0x0F;
  // A half-byte above 9 counts as 0 instead of failing: 0x3A reads as 30.
  return (hi > 9 ? 0 : hi) * 10 + (lo > 9 ? 0 : lo);
}

std::string SerialText(int32_t serial) {
  // Widened before the sign is turned, because the lowest int32_t has no positive counterpart in
  // its own type.
  std::string digits = std::to_string(serial < 0 ? -int64_t(serial) : int64_t(serial));
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return digits;
}

ProductionLogRecord BuildRecord(std::string_view serial, const RecordStamp& when, std::string_view setTime,
                                LogRecordKind kind) {
  ProductionLogRecord r{};
  // Text that is not all digits is replaced by kUnreadableSerial, since the packing below
  // subtracts '0' from each character. Serial "1234" is padded to "01234", gets a closing 0 and is
  // packed as 0x01 0x23 0x40. The count bytes stay zero until AppendRecord sets them.
  std::string text(AllDigits(serial) ? serial : kUnreadableSerial);
  if (text.size() < 5) text.insert(0, 5 - text.size(), '0');
  text += '0';
  for (int i = 0; i < 3; ++i) r[size_t(i)] = uint8_t((text[size_t(2 * i)] - '0') << 4 | (text[size_t(2 * i + 1)] - '0'));
  r[3] = Bcd(when.month);
  r[4] = Bcd(when.day);
  r[5] = Bcd(when.year);
  r[6] = Bcd(when.hour);
  r[7] = Bcd(when.minute);
  r[8] = Bcd(when.second);
  // "hh:mm:ss": each field its number, a missing or malformed one 0.
  for (int i = 0; i < 3; ++i) {
    size_t at = size_t(3 * i);
    // The fields start at 0, 3 and 6. The length test is needed because substr throws for a start
    // beyond the end; "12:3" gives 12, 3 and 0.
    std::string_view field = at < setTime.size() ? setTime.substr(at, 2) : std::string_view();
    r[size_t(9 + i)] = AllDigits(field) ? Bcd(std::atoi(std::string(field).c_str())) : 0;
  }
  r[kKindOffset] = uint8_t(kind);
  return r;
}

uint32_t ReadCount(const uint8_t* record) {
  return uint32_t(FromBcd(record[13]) * 10000 + FromBcd(record[14]) * 100 + FromBcd(record[15]));
}

void SetCount(ProductionLogRecord& record, uint32_t count) {
  // Six digits are all the record holds, so 1000000 wraps to 0. A count of 12345 is stored as 0x01
  // 0x23 0x45.
  count %= 1000000;
  record[13] = Bcd(int(count / 10000));
  record[14] = Bcd(int(count / 100 % 100));
  record[15] = Bcd(int(count % 100));
}

LogResult AppendRecord(const std::string& logPath, ProductionLogRecord record, OpenFn open) {
  LogResult r;
  const auto kind = LogRecordKind(record[kKindOffset]);
  {
    // A missing log is created and scans as empty, with an earlier count of 0. The block closes
    // this descriptor before the log is opened again below.
    Fd fd(Open(open, logPath, O_RDWR | O_CREAT, 0644));
    LogResult earlier;
    int64_t length = 0;
    if (!fd.ok() || !ScanCount(fd.get(), kind, &earlier) || !WholeLength(fd.get(), &length)) {
      r.error = errno;
      return r;
    }
    // Whatever count the caller's record held is replaced; its kind byte alone decides which
    // series it continues.
    SetCount(record, NextCount(earlier.count));
    // One write of the whole record, then to the disk, so a crash leaves whole
    // records only (or a torn tail the next append writes over).
    ssize_t n;
    do n = pwrite(fd.get(), record.data(), record.size(), off_t(length));
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(record.size()) || fsync(fd.get()) != 0) {
      // A short write does not set errno, so it is reported as EIO.
      r.error = n >= 0 && n != ssize_t(record.size()) ? EIO : errno;
      return r;
    }
  }
  // The count as the log now holds it.
  Fd fd(Open(open, logPath, O_RDONLY));
  // A failure must not be returned as 0, which would read as success.
  if (!fd.ok() || !ScanCount(fd.get(), kind, &r)) r.error = errno ? errno : EIO;
  return r;
}

LogResult NewestCount(const std::string& logPath, LogRecordKind kind, OpenFn open) {
  LogResult r;
  // Opened without O_CREAT, so a missing log is an error here, while a log without this kind
  // succeeds with a count of 0.
  Fd fd(Open(open, logPath, O_RDONLY));
  if (!fd.ok() || !ScanCount(fd.get(), kind, &r)) r.error = errno ? errno : EIO;
  return r;
}

int SeedLog(const std::string& seedPath, const std::string& logPath, OpenFn open) {
  struct stat st;
  // A log that already has content is kept and counts as success; a missing or empty one goes on
  // to be seeded.
  if (stat(logPath.c_str(), &st) == 0 && st.st_size > 0) return 0;
  Fd seed(Open(open, seedPath, O_RDONLY));
  if (!seed.ok()) return errno;
  // The seed is read completely before the log is opened, so a failed read creates no log.
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = read(seed.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  Fd log(Open(open, logPath, O_RDWR | O_CREAT, 0644));
  if (!log.ok()) return errno;
  if (fstat(log.get(), &st) != 0) return errno;
  if (st.st_size > 0) return 0;  // appeared meanwhile: never overwritten
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(log.get(), bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A write that makes no progress ends the loop as EIO instead of repeating forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += size_t(n);
  }
  return fsync(log.get()) == 0 ? 0 : errno;
}

}  // namespace plog
