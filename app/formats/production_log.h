// The production log: an append-only file of 16-byte records in packed BCD,
// one per written disc, failed write, created image and stopped image, each
// with a running count of its kind.
//
//   offset size field
//   0      3    board serial: the serial text followed by the digit 0, first six digits
//   3      1    month    4 1 day    5 1 year modulo 100
//   6      1    hour (24-hour clock)    7 1 minute    8 1 second
//   9      1    set hours    10 1 set minutes    11 1 set seconds
//   12     1    kind (LogRecordKind)
//   13     3    count of records of this kind, 000000-999999
//
// The file functions take host paths and report failures as errno values; they
// open the log around each call and never hold it open, through the caller's
// opener when one is given.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plog {

enum class LogRecordKind : uint8_t {
  DiscWriteFailed = 0x00,
  DiscWritten = 0x01,
  ImageStopped = 0x10,
  ImageCreated = 0x11,
};

constexpr int64_t kRecordSize = 16;
using ProductionLogRecord = std::array<uint8_t, kRecordSize>;

// Local date and time of a record.
struct RecordStamp {
  int month = 1, day = 1, year = 0, hour = 0, minute = 0, second = 0;
};

// The serial text of an unreadable board.
inline constexpr std::string_view kUnreadableSerial = "00001";

// A value 0-99 as one packed BCD byte (12 -> 0x12); larger values keep their
// last two digits.
uint8_t Bcd(int value);
// Two packed BCD digits; a nibble above 9 counts as 0.
int FromBcd(uint8_t byte);

// The board serial as the start form keeps it: the digits of its absolute
// value, with zeros in front up to five digits (7 -> "00007").
std::string SerialText(int32_t serial);

// Bytes 0-12 of a record (the count stays 000000). A serial text that is not
// all digits is taken as the unreadable board's; a set time that is not
// "hh:mm:ss" gives 0x00 for each field it lacks.
ProductionLogRecord BuildRecord(std::string_view serial, const RecordStamp& when, std::string_view setTime,
                                LogRecordKind kind);
uint32_t ReadCount(const uint8_t* record);
void SetCount(ProductionLogRecord& record, uint32_t count);
// The count after `count`: one more, 999999 wraps to 0.
inline uint32_t NextCount(uint32_t count) { return (count + 1) % 1000000; }

// open(2)'s form; the station's refuses what is not a regular file, without
// waiting on it. Null: open(2) itself.
using OpenFn = int (*)(const char* path, int flags, mode_t mode);

struct LogResult {
  int error = 0;            // errno of the failing step, 0 when it went through
  uint32_t count = 0;       // the count written, or the newest count read
  bool found = false;       // a record of the kind was there
  int64_t nextPosition = 1; // 1-based position of the next record: whole length + 1
};

// Appends a record of `record`'s kind (bytes 0-12 built) with the next count
// of that kind, in one write followed by fsync, and reads the count back. A
// kind with no earlier record counts from 0. A torn tail (the file's length not
// a multiple of 16) is passed over by the scan and written over by the record.
// Creates the log when it is missing.
LogResult AppendRecord(const std::string& logPath, ProductionLogRecord record, OpenFn open = nullptr);

// The count of the newest record of a kind; opens the log read-only and never
// creates it. A kind with no record reads 0 (found false).
LogResult NewestCount(const std::string& logPath, LogRecordKind kind, OpenFn open = nullptr);

// Copies the seed byte for byte to the log when the log is missing or empty.
// Returns 0 or the errno of the failing step.
int SeedLog(const std::string& seedPath, const std::string& logPath, OpenFn open = nullptr);

}  // namespace plog
