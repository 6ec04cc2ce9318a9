// The production log "C:\SDSCT104" as the station keeps it: a record per
// written disc, failed write, created image and stopped image, the two totals
// on the main window, the seeding at start-up and the board serial the records
// carry. A failure to open, read or write the log is a run-time error for the
// caller's trap; nothing here shows a message but ReportUnusableProductionLog.
#pragma once
#include <cstdint>
#include <string>

#include "platform/vb_error.h"

// 1-based position of the next record: the log's whole length + 1 after every
// procedure, 1 from the seeding until the first procedure runs.
extern int32_t LogFilePosition;

void LogDiscWritten();      // and its count in DVD_KEL_main.Label16
void LogDiscWriteFailed();
void LogImageCreated();     // and its count in DVD_KEL_main.Label18
void LogImageStopped();
// The newest image-created and written-disc counts in Label18 and Label16;
// reads the log without creating it.
void ShowProductionTotals();
// Start-up: the seed "DiscCounter" of the program folder becomes the log when
// the log is missing or empty.
void SeedProductionLog();
// DVD_copy_right.SN_number from board 0 through kqcheck: at least five digits,
// "00001" for a board that cannot be read or a kqcheck that cannot be loaded.
void ReadBoardSerial();

// The log itself cannot be opened: a folder, a FIFO or a device stands at its
// path, or it is refused to us. Every procedure above throws this in place of
// the plain run-time error, so a caller can say which file stops it.
struct ProductionLogUnusable : vb::RuntimeError {
  using vb::RuntimeError::RuntimeError;
};
// The log's name as the operator knows it.
std::string ProductionLogName();
// Opens the log as the writers do (creating it when missing) and closes it
// again; throws ProductionLogUnusable when it cannot be opened.
void CheckProductionLogOpens();
// Tells the operator which file the log is and that no disc is written until
// it opens: once, and again only after the log has opened meanwhile.
void ReportUnusableProductionLog();
