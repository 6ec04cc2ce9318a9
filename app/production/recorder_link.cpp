/*
 * Forwards each recorder call to the function of that name in the library "record" and tidies the
 * texts that come back in buffers. Callers get the object from Recorder(), which prefers one
 * installed by SetRecorderForTests.
 */
#include "production/recorder_link.h"

#include "platform/record/record.h"
#include "platform/win_dll.h"

namespace {

constexpr const char* kLibrary = "record";

// The string picks the entry point and F fixes how it is called, so the two must name the same
// function.
template <class F>
F* Fn(const char* name) {
  return win::Bind<F>(kLibrary, name);
}

class BoundRecorder : public RecorderApi {
public:
  int32_t GetNumRecorders() override { return Fn<fnGetNumRecorders_fn>("fnGetNumRecorders")(); }
  int32_t GetRecorderInfo(int32_t index, char* vendor, int32_t vendorSize, char* product, int32_t productSize,
                          int32_t* bus, int32_t* targetId) override {
    return Fn<fnGetRecorderInfo_fn>("fnGetRecorderInfo")(index, vendor, vendorSize, product, productSize, bus,
                                                         targetId);
  }
  int32_t RecordImage(const std::string& image, int32_t index, int32_t test, int32_t flags) override {
    return Fn<fnRecordImage_fn>("fnRecordImage")(image.c_str(), index, test, flags);
  }
  int32_t GetRecordingStatus(int32_t index, int32_t* percent) override {
    return Fn<fnGetRecordingStatus_fn>("fnGetRecordingStatus")(index, percent);
  }
  int32_t CancelRecording(int32_t index) override { return Fn<fnCancelRecording_fn>("fnCancelRecording")(index); }
  int32_t VerifyImage(const std::string& image, int32_t index, int32_t flags) override {
    return Fn<fnVerifyImage_fn>("fnVerifyImage")(image.c_str(), index, flags);
  }
  int32_t GetVerifyStatus(int32_t index, int32_t* percent) override {
    return Fn<fnGetVerifyStatus_fn>("fnGetVerifyStatus")(index, percent);
  }
  int32_t CancelVerify(int32_t index) override { return Fn<fnCancelVerify_fn>("fnCancelVerify")(index); }
  int32_t EjectDrive(int32_t index) override { return Fn<fnEjectDrive_fn>("fnEjectDrive")(index); }
  int32_t LoadDrive(int32_t index) override { return Fn<fnLoadDrive_fn>("fnLoadDrive")(index); }
};

// Not owned: whoever installs it must keep it alive until nullptr is set.
RecorderApi* g_test = nullptr;

}  // namespace

RecorderApi& Recorder() {
  static BoundRecorder library;
  // Looked at on every call, so a switch takes effect at once.
  return g_test ? *g_test : library;
}

void SetRecorderForTests(RecorderApi* recorder) { g_test = recorder; }

std::string RecorderText(const char* buffer, size_t size) {
  // Bounded by size, so a buffer without a NUL is read to its end and no further.
  size_t n = 0;
  while (n < size && buffer[n] != '\0') ++n;
  std::string t(buffer, n);
  size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  // For "  ABC " a is 2 and the last non-blank is at 4, which gives 3 characters.
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}
