// The DVD recorder library "record" (librecord.so) over libburn, bound by the
// program at run time under the plain names below.
//
// Recorders are listed in the file "recorders" of the program folder, one
// libburn address a line ("/dev/sr0" for a real drive, "stdio:PATH" for a
// file-backed one, optionally followed by a blank and a write speed in kB/s of
// 1000 bytes for a file-backed drive); "#" starts a comment line. Without the
// file there is one file-backed drive, "stdio:<program folder>/Discs/disc.iso",
// at full speed.
//
// A file-backed drive keeps every disc as a file of its own: disc N of
// "stdio:DIR/disc.iso" is DIR/disc-000N.iso; a folder as the address
// ("stdio:DIR/", or DIR when it is one) names its discs DIR/disc-000N.iso too.
// A written disc is put aside: the next write goes onto a blank disc with the
// next number, and a verify reads back the disc written last. Eject and load
// of a file-backed drive have nothing else to do and answer 1.
//
// What callers rely on:
//  - A start (fnRecordImage, fnVerifyImage) returns 1 or a negative code of
//    RecordCode, never 0.
//  - A recording reads RecordingLeadIn from the moment it starts (its first
//    poll always sees it, however fast it runs); its states
//    only move forward (lead-in, writing, lead-out, then finished or a negative
//    code), never a passing idle and never a finished state of an earlier run.
//    Percent only rises, within 0-100.
//  - A verify reads the disc back through libburn and compares it with the
//    image. It reads Verifying until it has been polled once, then Verified or a
//    negative code.
//  - Cancel returns 1 (the operation has ended) or 0 (it goes on, or nothing
//    runs), never a negative code.
//  - Eject, load and a new operation are refused while an operation runs
//    (eject and load return 0, a start returns RecordBusy).
//  - Recorder texts come back NUL-terminated, cut to the buffer sizes given.
//  - A test write uses libburn's simulation and leaves the disc blank.
//  - libburn's messages go to standard error; the library installs no signal
//    handler and leaves the program's handlers as they were.
// Image paths are Windows paths of the program's drive table ("C:\x\a.dvi") or
// absolute host paths.
#pragma once
#include <cstdint>

extern "C" {
int32_t fnGetNumRecorders();
// 1 when the recorder could be queried: vendor and product texts (NUL-terminated,
// at most size - 1 characters each), SCSI bus and target id; 0 otherwise.
int32_t fnGetRecorderInfo(int32_t index, char* vendor, int32_t vendorSize, char* product, int32_t productSize,
                          int32_t* bus, int32_t* targetId);
// test: nonzero for a test write. flags: unused, pass 0.
int32_t fnRecordImage(const char* imagePath, int32_t index, int32_t test, int32_t flags);
int32_t fnGetRecordingStatus(int32_t index, int32_t* percent);
int32_t fnCancelRecording(int32_t index);
int32_t fnVerifyImage(const char* imagePath, int32_t index, int32_t flags);
int32_t fnGetVerifyStatus(int32_t index, int32_t* percent);
int32_t fnCancelVerify(int32_t index);
int32_t fnEjectDrive(int32_t index);
int32_t fnLoadDrive(int32_t index);
}

using fnGetNumRecorders_fn = int32_t();
using fnGetRecorderInfo_fn = int32_t(int32_t, char*, int32_t, char*, int32_t, int32_t*, int32_t*);
using fnRecordImage_fn = int32_t(const char*, int32_t, int32_t, int32_t);
using fnGetRecordingStatus_fn = int32_t(int32_t, int32_t*);
using fnCancelRecording_fn = int32_t(int32_t);
using fnVerifyImage_fn = int32_t(const char*, int32_t, int32_t);
using fnGetVerifyStatus_fn = int32_t(int32_t, int32_t*);
using fnCancelVerify_fn = int32_t(int32_t);
using fnEjectDrive_fn = int32_t(int32_t);
using fnLoadDrive_fn = int32_t(int32_t);

// States read by the status calls; 0 is an index with no operation of that kind.
enum RecorderState : int32_t {
  RecorderIdle = 0,
  RecordingLeadIn = 2,
  RecordingLeadOut = 3,
  RecordingWriting = 4,
  RecordingFinished = 5,
  Verifying = 6,
  Verified = 7,
};

// Result codes of a start, and the failure states of an operation.
enum RecordCode : int32_t {
  RecordStarted = 1,
  RecordBusy = -1,            // an operation runs, or libburn could not start
  RecordBadDrive = -2,        // no recorder of that index
  RecordNoImage = -3,         // the image cannot be opened
  RecordNoDrive = -9,         // the drive cannot be grabbed (loaded)
  RecordBadParameters = -12,  // the medium takes no write of this kind
  RecordZeroSize = -21,
  RecordFailed = -22,         // the write failed part way
  RecordCancelled = -23,
  VerifyCancelled = -24,
  VerifyFailed = -25,         // the disc differs from the image or cannot be read
  RecordNoCapacity = -26,     // no blank disc in a real drive
  RecordTooLarge = -27,       // the image is larger than the blank disc
};
