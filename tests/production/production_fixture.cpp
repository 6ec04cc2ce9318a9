/*
 * Plays the recorder library from a script and gives each production test a known starting state.
 * A start call takes the next Attempt from its queue and loads that attempt's polls, which the
 * status calls then hand out in turn. SetUp connects the report and console logs, installs the
 * recorder and resets the shared job state before it seeds the production log. The log can then be
 * read back as short texts and compared with the number of seeded records.
 */
#include "production_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "console/DVD_KEL_main.h"
#include "production/RecordingStatus.h"
#include "production/disc_counter.h"

int32_t ScriptedRecorder::GetRecorderInfo(int32_t index, char* vendor, int32_t vendorSize, char* product,
                                          int32_t productSize, int32_t* bus, int32_t* id) {
  // The first query after a successful start of a recording can be made to fail through
  // infoResult. The flag is cleared either way, so later queries look at the drive again.
  if (started_) {
    started_ = false;
    if (infoResult != 1) return infoResult;
  }
  if (index < 0 || index >= int32_t(drives.size()) || drives[size_t(index)].result != 1) return 0;
  const Drive& d = drives[size_t(index)];
  // Raw bytes are cut to the buffer and get no ending zero, unlike the snprintf texts.
  if (!d.raw.empty()) std::memcpy(vendor, d.raw.data(), std::min(d.raw.size(), size_t(vendorSize)));
  else std::snprintf(vendor, size_t(vendorSize), "%s", d.vendor.c_str());
  std::snprintf(product, size_t(productSize), "%s", d.product.c_str());
  *bus = d.bus;
  *id = d.id;
  return 1;
}

int32_t ScriptedRecorder::RecordImage(const std::string& image, int32_t index, int32_t test, int32_t) {
  calls.push_back(std::string(test ? "test " : "record ") + std::to_string(index) + " " + image);
  // Without a script the default Attempt starts with 1 and has no polls, so the status calls
  // answer 0.
  Attempt a = records.empty() ? Attempt{} : records.front();
  if (!records.empty()) records.pop_front();
  recording_.assign(a.polls.begin(), a.polls.end());
  started_ = a.start == 1;
  return a.start;
}

int32_t ScriptedRecorder::VerifyImage(const std::string& image, int32_t index, int32_t) {
  calls.push_back("verify " + std::to_string(index) + " " + image);
  Attempt a = verifies.empty() ? Attempt{} : verifies.front();
  if (!verifies.empty()) verifies.pop_front();
  verifying_.assign(a.polls.begin(), a.polls.end());
  return a.start;
}

int32_t ScriptedRecorder::Cancel(const char* what) {
  calls.push_back(what);
  if (cancelResults.empty()) return 1;
  int32_t r = cancelResults.front();
  cancelResults.pop_front();
  return r;
}

int32_t ScriptedRecorder::Next(std::deque<Poll>& polls, int32_t* percent) {
  if (polls.empty()) return 0;
  Poll p = polls.front();
  // Polls A, B answer A, B, B and so on, because the last one stays in the queue.
  if (polls.size() > 1) polls.pop_front();
  else polls.front().stop = false;  // the last answer repeats, its Stop once
  // Stop is set before the answer is returned, so the caller finds both together.
  if (p.stop) RecordingStatus().bCancel = vbTrue;
  if (percent) *percent = p.percent;
  return p.state;
}

ReportLog& ProductionTest::Report() {
  static ReportLog r;
  return r;
}
ConsoleLog& ProductionTest::Console() {
  static ConsoleLog c;
  return c;
}

void ProductionTest::SetUp() {
  StrellTest::SetUp();
  // The logs are static and outlive a test, so they are emptied here.
  Report() = ReportLog{};
  Console() = ConsoleLog{};
  Link<StageReport>::Connect([]() -> StageReport& { return Report(); });
  Link<ProductionConsole>::Connect([]() -> ProductionConsole& { return Console(); });
  recorder = ScriptedRecorder{};
  SetRecorderForTests(&recorder);
  // The cast assigns only the state part of the main window's object and leaves the rest of it as
  // it is.
  static_cast<DVD_KEL_mainState&>(DVD_KEL_main()) = DVD_KEL_mainState{};
  Advanced_table_state() = Advanced_tableState{};
  UDF_COPY_state() = UDF_COPYState{};
  Keep_copy_info_state() = Keep_copy_infoState{};
  Job_discs() = JobDiscsState{};
  DVD_copy_right_state().SN_number = "12345";
  JobAbortFlag = 0;
  ImageFileName = "C:\\Work\\movie.dvi";
  SeedProductionLog();
  seedRecords_ = LogRecords().size();
}

void ProductionTest::TearDown() {
  // The recorder is a member of the fixture, so the pointer to it must be withdrawn before the
  // fixture goes.
  SetRecorderForTests(nullptr);
  StrellTest::TearDown();
}

std::vector<std::string> ProductionTest::LogRecords() const {
  std::ifstream in(LogHost(), std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  // Records are 16 bytes, and an incomplete one at the end is ignored. Byte 12 is the kind and
  // bytes 13 to 15 hold the count as two decimal digits each: 01 with 00 01 25 gives "01:125".
  for (size_t at = 0; at + 16 <= all.size(); at += 16) {
    auto b = [&](size_t i) { return unsigned(uint8_t(all[at + i])); };
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%u", b(12),
                  ((b(13) >> 4) * 10 + (b(13) & 15)) * 10000 + ((b(14) >> 4) * 10 + (b(14) & 15)) * 100 +
                      (b(15) >> 4) * 10 + (b(15) & 15));
    out.push_back(text);
  }
  return out;
}
