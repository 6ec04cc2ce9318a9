/*
 * Writes one record per production event to a log and shows the newest totals on the main window.
 * Append and Newest do the log work: each clears g_logOpenError, gives the plog functions
 * OpenLogFile as their opener and hands a returned error to Fail. Since the opener notes when the
 * log itself refuses to open, Fail can throw ProductionLogUnusable instead of the plain run-time
 * error. ReadBoardSerial has to run before the first append if the records are to carry the
 * board's number.
 */
#include "production/disc_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "common/board_serial.h"
#include "common/job_members.h"
#include "common/production_console.h"
#include "common/settings_state.h"
#include "formats/production_log.h"
#include "platform/regular_file.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

int32_t LogFilePosition = 1;

namespace {

using plog::LogRecordKind;

constexpr const char* kLogPath = "C:\\SDSCT104";

std::string LogHostPath() { return win::ToHost(kLogPath); }

// The errno with which the log itself could not be opened during the running
// procedure, else 0. A log that is only missing where it is read is not there
// yet, so it does not count; the seed's openings do not either.
int g_logOpenError = 0;
// The operator has been told that the log cannot be opened.
bool g_unusableReported = false;

int OpenLogFile(const char* path, int flags, mode_t mode) {
  const int fd = win::OpenRegularFile(path, flags, mode);
  // Saved before the comparison, because building the host path may change errno, and put back at
  // the end so that callers still read the cause of a failed open.
  const int err = errno;
  if (path == LogHostPath()) {
    if (fd >= 0) g_unusableReported = false;
    else if (err != ENOENT || (flags & O_CREAT)) g_logOpenError = err;
  }
  errno = err;
  return fd;
}

[[noreturn]] void Fail(int error) {
  int number = vb::ErrDeviceIO;
  if (error == ENOENT) number = vb::ErrFileNotFound;
  else if (error == ENOSPC) number = vb::ErrDiskFull;
  else if (error == EACCES || error == EPERM || error == EROFS) number = vb::ErrPermissionDenied;
  else if (error == EISDIR || error == ENXIO) number = vb::ErrPathFileAccess;
  const std::string what = std::string("production log ") + kLogPath + ": " +
                           (error == ENXIO ? "not a regular file" : std::strerror(error));
  // The type follows what OpenLogFile noted, not the error number: a write that fails after a good
  // open leaves g_logOpenError at 0 and throws the plain error.
  if (g_logOpenError) throw ProductionLogUnusable(number, what);
  throw vb::RuntimeError(number, what);
}

std::string TotalText(uint32_t count) { return " " + std::to_string(count); }

plog::RecordStamp Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_mon counts from 0 and tm_year from 1900, so a year field of 124 is stored as 24.
  return {.month = tm.tm_mon + 1, .day = tm.tm_mday, .year = tm.tm_year % 100,
          .hour = tm.tm_hour, .minute = tm.tm_min, .second = tm.tm_sec};
}

uint32_t Append(LogRecordKind kind) {
  auto record = plog::BuildRecord(DVD_copy_right_state().SN_number, Now(), Advanced_table_state().temp_set_time, kind);
  // A value left by an earlier procedure would make Fail throw the wrong type.
  g_logOpenError = 0;
  plog::LogResult r = plog::AppendRecord(LogHostPath(), record, OpenLogFile);
  if (r.error) Fail(r.error);
  // Fail does not return, so a failed append leaves the position as it was.
  LogFilePosition = int32_t(r.nextPosition);
  return r.count;
}

uint32_t Newest(LogRecordKind kind) {
  g_logOpenError = 0;
  plog::LogResult r = plog::NewestCount(LogHostPath(), kind, OpenLogFile);
  if (r.error) Fail(r.error);
  LogFilePosition = int32_t(r.nextPosition);
  return r.count;
}

}  // namespace

// The append runs first, as the argument: if it throws, the shown total stays unchanged.
void LogDiscWritten() { Production_console().SetBurnedDiscsTotal(TotalText(Append(LogRecordKind::DiscWritten))); }
void LogDiscWriteFailed() { Append(LogRecordKind::DiscWriteFailed); }
void LogImageCreated() { Production_console().SetImageFilesTotal(TotalText(Append(LogRecordKind::ImageCreated))); }
void LogImageStopped() { Append(LogRecordKind::ImageStopped); }

void ShowProductionTotals() {
  Production_console().SetImageFilesTotal(TotalText(Newest(LogRecordKind::ImageCreated)));
  Production_console().SetBurnedDiscsTotal(TotalText(Newest(LogRecordKind::DiscWritten)));
}

void SeedProductionLog() {
  LogFilePosition = 1;
  g_logOpenError = 0;
  if (int error = plog::SeedLog(win::AppHostPath() + "/DiscCounter", LogHostPath(), OpenLogFile)) Fail(error);
}

void ReadBoardSerial() { DVD_copy_right_state().SN_number = plog::SerialText(ReadBoardSerialNumber(0)); }

std::string ProductionLogName() { return kLogPath; }

void CheckProductionLogOpens() {
  g_logOpenError = 0;
  const int fd = OpenLogFile(LogHostPath().c_str(), O_RDWR | O_CREAT, 0644);
  // Relies on OpenLogFile having restored errno.
  if (fd < 0) Fail(errno);
  ::close(fd);
}

void ReportUnusableProductionLog() {
  if (g_unusableReported) return;
  // Set before the box opens, so a call made while it is up returns at once.
  g_unusableReported = true;
  vb::MsgBox("Strell-DVD can not open its production log\n" + ProductionLogName() +
                 "\nNo disc will be written until it can be opened!",
             vb::vbExclamation, "Message");
}
