// The recorder library "record", bound by name at its first call. Every call
// of disc production goes through Recorder(), so tests can put a scripted
// recorder in its place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class RecorderApi {
public:
  virtual ~RecorderApi() = default;
  virtual int32_t GetNumRecorders() = 0;
  virtual int32_t GetRecorderInfo(int32_t index, char* vendor, int32_t vendorSize, char* product,
                                  int32_t productSize, int32_t* bus, int32_t* targetId) = 0;
  virtual int32_t RecordImage(const std::string& image, int32_t index, int32_t test, int32_t flags) = 0;
  virtual int32_t GetRecordingStatus(int32_t index, int32_t* percent) = 0;
  virtual int32_t CancelRecording(int32_t index) = 0;
  virtual int32_t VerifyImage(const std::string& image, int32_t index, int32_t flags) = 0;
  virtual int32_t GetVerifyStatus(int32_t index, int32_t* percent) = 0;
  virtual int32_t CancelVerify(int32_t index) = 0;
  virtual int32_t EjectDrive(int32_t index) = 0;
  virtual int32_t LoadDrive(int32_t index) = 0;
};

// The library, or the recorder a test installed. A library that cannot be
// loaded is a run-time error of the first call.
RecorderApi& Recorder();
// nullptr puts the library back.
void SetRecorderForTests(RecorderApi* recorder);

// A recorder text as the library returned it in a buffer: cut at the first
// NUL, then the blanks at both ends removed.
std::string RecorderText(const char* buffer, size_t size);
