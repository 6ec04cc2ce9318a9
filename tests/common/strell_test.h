// Test fixture for everything that touches the program folder, forms, dialogs
// or the clock.
//
// Each test gets a fresh program folder (STRELL_HOME in a temp folder, seeded
// from templates/), a dialog script whose unanswered boxes fail the test, and a
// fast clock. Host paths of the test's scratch space are under Tmp().
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/vb_msgbox.h"

class StrellTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh host folder for the test's own files (removed after the test).
  const std::string& Tmp() const { return tmp_; }
  // The test's program folder (host path).
  const std::string& Home() const { return home_; }
  // Windows path of a host path (through the drive table).
  static std::string Win(const std::string& hostPath);

  // Script the next message box answers; read what was shown.
  void Answer(int code) { script_.answers.push_back(code); }
  void AnswerFile(std::optional<std::string> winPath) { script_.fileAnswers.push_back(winPath); }
  const std::vector<vb::ShownBox>& Boxes() const { return script_.log; }
  // The texts of the boxes shown so far, in order.
  std::vector<std::string> BoxTexts() const;

  vb::DialogScript script_;

private:
  std::string tmp_, home_;
};

// What a test sees of vb::EndProcess: the fixture's hook throws this instead of
// ending the test binary.
struct EndProcessCalled {
  int code;
};

// A small disk of its own (tmpfs) mounted at a host folder for the life of the
// object, as a disk mounted below a drive's root. Mounting needs root: Mounted()
// is false elsewhere and the caller skips.
class SmallDisk {
public:
  SmallDisk(const std::string& hostFolder, long long bytes);
  ~SmallDisk();
  bool Mounted() const { return mounted_; }

private:
  std::string folder_;
  bool mounted_ = false;
};

// A host file or folder made immutable (chattr +i) for the life of the
// object: even root can then neither delete the file nor change the folder's
// entries. Set() is false where the file system or the tool refuses; the
// caller skips.
class Immutable {
public:
  explicit Immutable(const std::string& hostPath);
  ~Immutable();
  bool Set() const { return set_; }

private:
  std::string path_;
  bool set_ = false;
};

// Another process holds the name lock (win::NameLock) of a Windows path, as a
// second station would, until Release() or the end of the object.
class NameHeldElsewhere {
public:
  explicit NameHeldElsewhere(const std::string& winPath);
  ~NameHeldElsewhere() { Release(); }
  void Release();

private:
  int pid_ = -1;
  int release_[2] = {-1, -1};
};

// Where the source tree and the built binaries are.
std::string SourceDir();
std::string BinDir();
// Runs a shell command line (test tools only: the program never does), returns
// its exit code and fills `out` with stdout+stderr.
int RunCommand(const std::string& cmd, std::string* out = nullptr);

// The STRELL_AUTOMATION steps that take the real executable through the
// start-up pages (warning, new recording session, region "ALL", the kept work
// folder) to its ready main window; `hostHome` is its program folder, whose
// free space decides whether the small-disk question is answered.
std::string StartUpSteps(const std::string& hostHome);

// The whole of a file's bytes; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// A file that starts as the station's disc images do (the ISO 9660 primary
// volume descriptor at sector 16), `sectors` of 2048 bytes long (17 at least).
void WriteTinyDiscImage(const std::string& hostPath, size_t sectors = 17);
