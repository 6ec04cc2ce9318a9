// A station ready for whole jobs: the encoder program started and linked as
// start-up leaves it, the file-backed recorder of a fresh program folder, the
// job's options set as the Properties dialog's OK leaves them, and the main
// button pressed as an operator would, with the confirmation answered when it
// shows.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "encoding_fixture.h"

struct JobOptions {
  int copies = 1;
  bool test = false, write = true, verify = false, preview = false;
  const char* setTime = "00:00:03";
};

class JobTest : public EncodingTest {
protected:
  void SetUp() override;
  void TearDown() override;

  void Choose(const JobOptions& o);
  // Answers the confirmation once it shows: 1 Yes, 2 No, 0 never.
  void AnswerConfirmation(int code);
  // One press of the main button; returns when its handler does.
  void Press();
  // Presses the main button while the job waits at "Start" or "Record", so a
  // whole job runs; at most `presses`.
  void RunWholeJob(int presses = 4);
  // Runs `action` once, the first time `when` holds during a press.
  void At(std::function<bool()> when, std::function<void()> action);

  // The kinds of the production-log records added since the fixture began
  // ("11" image created, "10" image stopped, "01" disc written, "00" failed).
  std::vector<std::string> NewLogKinds() const;
  // Every record of the production log as "kind:count" ("01:7"), in file order.
  std::vector<std::string> LogRecords() const;
  size_t SeedRecords() const { return seedRecords_; }
  // Written discs of the file-backed drive, in order.
  std::vector<std::string> WrittenDiscs() const;
  std::vector<std::string> StageTexts();

private:
  size_t seedRecords_ = 0;
  int confirmAnswer_ = 0;
};
