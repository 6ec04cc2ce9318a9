// Disc production on a scripted recorder: every library call answers from a
// script, and the stage's reports, waits and totals are recorded instead of
// reaching the main window.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/production_console.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "common/stage_report.h"
#include "production/recorder_link.h"
#include "strell_test.h"

// One answer of a status poll; `stop` presses Stop just before it.
struct Poll {
  // Handed to the caller unchanged as the result of the status call.
  int32_t state;
  int32_t percent = 0;
  bool stop = false;
};
struct Attempt {
  // The result of the start call itself. For a recording, 1 also makes infoResult apply to the
  // next drive query.
  int32_t start = 1;
  std::vector<Poll> polls;  // the last one repeats
};
struct Drive {
  // With a value other than 1 the drive is still counted by GetNumRecorders, but a query for it
  // answers 0 and fills in nothing.
  int32_t result = 1;
  std::string vendor = "VENDOR", product = "DVD-R WRITER";
  int32_t bus = 0, id = 0;
  std::string raw;  // bytes written into the vendor buffer as they are, when set
};

// Tests fill the public members before the stage runs and read calls afterwards. Status polls are
// not logged, so calls stays short however often the stage asks.
class ScriptedRecorder : public RecorderApi {
public:
  std::vector<Drive> drives{Drive{}};
  // One entry is used up per start, in order, so a failed attempt followed by a good one is two
  // entries.
  std::deque<Attempt> records, verifies;
  // Used for one query only; 1 lets that query go on to the drive's own answer.
  int32_t infoResult = 1;                 // for queries after a start
  std::deque<int32_t> cancelResults;      // 1 when empty
  std::vector<std::string> calls;         // tray, start and cancel calls

  int32_t GetNumRecorders() override { return int32_t(drives.size()); }
  int32_t GetRecorderInfo(int32_t index, char* vendor, int32_t vendorSize, char* product, int32_t productSize,
                          int32_t* bus, int32_t* id) override;
  int32_t RecordImage(const std::string& image, int32_t index, int32_t test, int32_t) override;
  // The drive number is ignored, as the script follows one recording at a time.
  int32_t GetRecordingStatus(int32_t, int32_t* percent) override { return Next(recording_, percent); }
  int32_t CancelRecording(int32_t) override { return Cancel("cancel"); }
  int32_t VerifyImage(const std::string& image, int32_t index, int32_t) override;
  int32_t GetVerifyStatus(int32_t, int32_t* percent) override { return Next(verifying_, percent); }
  int32_t CancelVerify(int32_t) override { return Cancel("cancel verify"); }
  int32_t EjectDrive(int32_t index) override { return Call("eject " + std::to_string(index)); }
  int32_t LoadDrive(int32_t index) override { return Call("load " + std::to_string(index)); }

private:
  int32_t Call(const std::string& what) {
    calls.push_back(what);
    return 1;
  }
  int32_t Cancel(const char* what);
  // Leaves percent alone when there is no poll to answer from.
  int32_t Next(std::deque<Poll>& polls, int32_t* percent);
  bool started_ = false;
  // Kept apart so that a verification does not use up the polls of a recording.
  std::deque<Poll> recording_, verifying_;
};

class ReportLog : public StageReport {
public:
  // Of the stage texts only those for DiscWriting are kept; the other stages are dropped.
  std::vector<std::string> work, stage4;
  int min = 0, max = 100, value = 0;
  bool visible = false;
  void SetStageStatus(Stage stage, const std::string& text) override {
    if (stage == DiscWriting) stage4.push_back(text);
  }
  void SetWorkStatus(const std::string& text) override { work.push_back(text); }
  int ProgressMin() override { return min; }
  int ProgressMax() override { return max; }
  int ProgressValue() override { return value; }
  void SetProgressMin(int v) override { min = v; }
  void SetProgressMax(int v) override { max = v; }
  // Held within the current range: with 0 to 100, a value of 130 is stored as 100. Changing the
  // range later does not adjust a value already stored.
  void SetProgressValue(int v) override { value = v < min ? min : v > max ? max : v; }
  void SetProgressVisible(bool v) override { visible = v; }
  void SetRemainingTime(const std::string&) override {}
  // Stop never comes from here. A scripted Stop goes through bCancel of the recording status
  // instead.
  bool StopRequested() override { return false; }
};

// Waits return at once and are only noted, so a test can check their lengths without spending the
// time.
class ConsoleLog : public ProductionConsole {
public:
  std::vector<int> delays;
  // Runs inside the wait, after its length was noted, so a test can change state at the moment the
  // stage is waiting.
  std::function<void(int)> onDelay;
  std::string burned, images, lastImage, sessionImage;
  void Delay(int ms) override {
    delays.push_back(ms);
    if (onDelay) onDelay(ms);
  }
  void SetBurnedDiscsTotal(const std::string& t) override { burned = t; }
  void SetImageFilesTotal(const std::string& t) override { images = t; }
  std::string LastImageName() override { return lastImage; }
  void SetLastImageName(const std::string& p) override { lastImage = p; }
  void ShowSessionImage(const std::string& p) override { sessionImage = p; }
};

class ProductionTest : public StrellTest {
protected:
  void SetUp() override;
  void TearDown() override;

  static ReportLog& Report();
  static ConsoleLog& Console();
  // SetUp replaces it with a fresh one, so a test scripts it after SetUp has run.
  ScriptedRecorder recorder;

  // The log's records as "kind:count" texts ("01:1"), in file order.
  std::vector<std::string> LogRecords() const;
  std::string LogHost() const { return Home() + "/drive_c/SDSCT104"; }
  // The number of records already in the log when the test begins; records from this index on were
  // added by the test.
  size_t seedRecords_ = 0;
};
