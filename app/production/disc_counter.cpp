#include "production/disc_counter.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "common/board_serial.h"
#include "common/job_members.h"
#include "common/production_console.h"
#include "common/settings_state.h"
#include "formats/production_log.h"
#include "platform/vb_error.h"
#include "platform/win_paths.h"

int32_t LogFilePosition = 1;

namespace {

using plog::LogRecordKind;

constexpr const char* kLogPath = "C:\\SDSCT104";

[[noreturn]] void Fail(int error) {
  int number = vb::ErrDeviceIO;
  if (error == ENOENT) number = vb::ErrFileNotFound;
  else if (error == ENOSPC) number = vb::ErrDiskFull;
  else if (error == EACCES || error == EPERM || error == EROFS) number = vb::ErrPermissionDenied;
  throw vb::RuntimeError(number, std::string("production log ") + kLogPath + ": " + std::strerror(error));
}

std::string LogHostPath() { return win::ToHost(kLogPath); }

std::string TotalText(uint32_t count) { return " " + std::to_string(count); }

plog::RecordStamp Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {.month = tm.tm_mon + 1, .day = tm.tm_mday, .year = tm.tm_year % 100,
          .hour = tm.tm_hour, .minute = tm.tm_min, .second = tm.tm_sec};
}

uint32_t Append(LogRecordKind kind) {
  auto record = plog::BuildRecord(DVD_copy_right_state().SN_number, Now(), Advanced_table_state().temp_set_time, kind);
  plog::LogResult r = plog::AppendRecord(LogHostPath(), record);
  if (r.error) Fail(r.error);
  LogFilePosition = int32_t(r.nextPosition);
  return r.count;
}

uint32_t Newest(LogRecordKind kind) {
  plog::LogResult r = plog::NewestCount(LogHostPath(), kind);
  if (r.error) Fail(r.error);
  LogFilePosition = int32_t(r.nextPosition);
  return r.count;
}

}  // namespace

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
  if (int error = plog::SeedLog(win::AppHostPath() + "/DiscCounter", LogHostPath())) Fail(error);
}

void ReadBoardSerial() { DVD_copy_right_state().SN_number = plog::SerialText(ReadBoardSerialNumber(0)); }
