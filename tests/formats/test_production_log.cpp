// The production-log record and its append, scan and seed rules, on files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/production_log.h"

namespace fs = std::filesystem;
using plog::LogRecordKind;

namespace {

// Gives each test an empty folder and a log path in it that does not exist yet, so a test decides
// itself whether the log starts missing, empty or filled.
class ProductionLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's folders.
    dir_ = (fs::temp_directory_path() / ("strell-plog-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    // A run that was killed never reached TearDown, so leftovers under the same name are cleared
    // first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    log_ = dir_ + "/SDSCT104";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Bytes(const std::vector<int>& b) { return std::string(b.begin(), b.end()); }
  // A missing file reads as an empty string, just like an empty one; tests that care about the
  // difference ask fs::exists or check the error code.
  static std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the log code opens it.
  static void Write(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

  // A record of `kind` with `count`, everything else zero.
  static std::string Rec(LogRecordKind kind, uint32_t count) {
    plog::ProductionLogRecord r{};
    // Byte 12 holds the kind and bytes 13-15 the count as six BCD digits, so 17 is stored as 00 00
    // 17.
    r[12] = uint8_t(kind);
    plog::SetCount(r, count);
    return std::string(r.begin(), r.end());
  }

  uint32_t Append(LogRecordKind kind) {
    // The record is built without a count; AppendRecord picks the next one for this kind and
    // returns it.
    auto r = plog::AppendRecord(log_, plog::BuildRecord("12345", {}, "", kind));
    EXPECT_EQ(r.error, 0);
    return r.count;
  }

  std::string dir_, log_;
};

TEST_F(ProductionLogTest, GoldenRecordAndFields) {
  auto r = plog::BuildRecord("12345", {.month = 3, .day = 7, .year = 2003 % 100, .hour = 13, .minute = 5, .second = 9},
                             "02:00:00", LogRecordKind::DiscWritten);
  plog::SetCount(r, 42);
  // The layout is serial (3 bytes), month, day, year, time of day, set time, kind, count, with
  // decimal digits packed two to a byte: hour 13 is 0x13 and count 42 is 00 00 42.
  EXPECT_EQ(std::string(r.begin(), r.end()),
            Bytes({0x12, 0x34, 0x50, 0x03, 0x07, 0x03, 0x13, 0x05, 0x09, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x42}));

  struct SerialCase {
    std::string text;
    // Digits fill from the left, so five digits leave the last half byte 0 and a seventh digit is
    // dropped. Empty text or a non-digit anywhere gives the bytes of serial 00001.
    std::vector<int> bytes;
  } serials[] = {
      {"12345", {0x12, 0x34, 0x50}}, {"00007", {0x00, 0x00, 0x70}}, {"123456", {0x12, 0x34, 0x56}},
      {"1234567", {0x12, 0x34, 0x56}}, {"", {0x00, 0x00, 0x10}},      {"12a45", {0x00, 0x00, 0x10}},
  };
  for (const auto& c : serials) {
    auto rec = plog::BuildRecord(c.text, {}, "", LogRecordKind::ImageCreated);
    EXPECT_EQ(std::string(rec.begin(), rec.begin() + 3), Bytes(c.bytes)) << c.text;
  }
  EXPECT_EQ(plog::SerialText(7), "00007");
  EXPECT_EQ(plog::SerialText(1234), "01234");
  EXPECT_EQ(plog::SerialText(123456), "123456");
  EXPECT_EQ(plog::SerialText(-1), "00001");  // an unreadable board

  struct TimeCase {
    plog::RecordStamp when;
    std::string setTime;
    // The hour stays on the 24-hour clock. Each part of the set time is read separately: in "1x:2"
    // the first part is not a number and gives 00, the second gives 02, and the absent third gives
    // 00.
    std::vector<int> bytes;  // 6..11
  } times[] = {
      {{.hour = 12, .minute = 30, .second = 5}, "02:45:30", {0x12, 0x30, 0x05, 0x02, 0x45, 0x30}},
      {{.hour = 0, .minute = 30, .second = 5}, "", {0x00, 0x30, 0x05, 0x00, 0x00, 0x00}},
      {{.hour = 13, .minute = 5, .second = 9}, "1x:2", {0x13, 0x05, 0x09, 0x00, 0x02, 0x00}},
  };
  for (const auto& c : times) {
    auto rec = plog::BuildRecord("12345", c.when, c.setTime, LogRecordKind::ImageCreated);
    EXPECT_EQ(std::string(rec.begin() + 6, rec.begin() + 12), Bytes(c.bytes)) << c.setTime;
  }
  // Count digits that are not BCD count as 0.
  uint8_t bad[16] = {};
  bad[13] = 0x1F;
  bad[14] = 0xA2;
  bad[15] = 0x34;
  // The digits are 1, F, A, 2, 3, 4; F and A each become 0 but keep their place, which gives
  // 100234.
  EXPECT_EQ(plog::ReadCount(bad), 100234u);
}

TEST_F(ProductionLogTest, CountsRunPerKind) {
  struct Case {
    const char* name;
    std::string log;
    LogRecordKind kind;
    // One more than the newest record of the same kind, even when other kinds follow it. A kind
    // without a record starts at 1, but after 999999 the count wraps to 0, as six digits hold no
    // more.
    uint32_t next;
  } cases[] = {
      {"seed only", Rec(LogRecordKind::DiscWritten, 17) + Rec(LogRecordKind::ImageCreated, 5), LogRecordKind::DiscWritten, 18},
      {"wraps after 999999", Rec(LogRecordKind::DiscWritten, 999999), LogRecordKind::DiscWritten, 0},
      {"interleaved kinds",
       Rec(LogRecordKind::DiscWritten, 3) + Rec(LogRecordKind::ImageCreated, 9) + Rec(LogRecordKind::DiscWritten, 4) +
           Rec(LogRecordKind::DiscWriteFailed, 8),
       LogRecordKind::DiscWritten, 5},
      {"failed writes count apart", Rec(LogRecordKind::DiscWritten, 3) + Rec(LogRecordKind::DiscWriteFailed, 8),
       LogRecordKind::DiscWriteFailed, 9},
      {"kind missing from the seed", Rec(LogRecordKind::DiscWritten, 3), LogRecordKind::ImageStopped, 1},
      {"empty log", "", LogRecordKind::ImageCreated, 1},
      {"torn tail passed over", Rec(LogRecordKind::ImageCreated, 6) + std::string(7, '\x11'), LogRecordKind::ImageCreated, 7},
  };
  for (const auto& c : cases) {
    Write(log_, c.log);
    auto r = plog::AppendRecord(log_, plog::BuildRecord("12345", {}, "", c.kind));
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_EQ(r.count, c.next) << c.name;
    std::string after = Read(log_);
    // Only whole 16-byte records count. The torn row has 16 + 7 = 23 bytes, so whole is 16 and the
    // new record replaces the 7 loose bytes, leaving 32.
    const size_t whole = c.log.size() / 16 * 16;
    EXPECT_EQ(after.size(), whole + 16) << c.name;
    EXPECT_EQ(after.substr(0, whole), c.log.substr(0, whole)) << c.name << ": earlier records unchanged";
    // Positions count from 1, so a 32-byte log gives 33.
    EXPECT_EQ(r.nextPosition, int64_t(after.size()) + 1) << c.name;
  }
}

TEST_F(ProductionLogTest, TotalsReadOnlyAndSeeding) {
  // Reading a total never creates the log.
  auto missing = plog::NewestCount(log_, LogRecordKind::DiscWritten);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(fs::exists(log_));

  std::string seed = dir_ + "/DiscCounter";
  Write(seed, Rec(LogRecordKind::DiscWritten, 10) + Rec(LogRecordKind::DiscWriteFailed, 2) +
                  Rec(LogRecordKind::ImageCreated, 20) + Rec(LogRecordKind::ImageStopped, 1));
  EXPECT_EQ(plog::SeedLog(seed, log_), 0);
  EXPECT_EQ(Read(log_), Read(seed));
  EXPECT_EQ(plog::NewestCount(log_, LogRecordKind::ImageCreated).count, 20u);
  // The seed's counts carry on: 10 becomes 11. This also makes the log longer than the seed, which
  // the next check relies on.
  EXPECT_EQ(Append(LogRecordKind::DiscWritten), 11u);

  // A log that holds records is never seeded again; an empty one is.
  std::string grown = Read(log_);
  // Leaving a filled log alone still returns 0; copying the seed again would lose the count 11 and
  // hand it out twice.
  EXPECT_EQ(plog::SeedLog(seed, log_), 0);
  EXPECT_EQ(Read(log_), grown);
  Write(log_, "");
  EXPECT_EQ(plog::SeedLog(seed, log_), 0);
  EXPECT_EQ(Read(log_), Read(seed));

  auto none = plog::NewestCount(log_ + "x", LogRecordKind::ImageStopped);
  EXPECT_NE(none.error, 0);
  Write(log_, Rec(LogRecordKind::DiscWritten, 4));
  auto absent = plog::NewestCount(log_, LogRecordKind::ImageStopped);
  // A readable log without this kind is no error: found tells it apart from a stored count of 0,
  // and error tells it apart from a missing log.
  EXPECT_EQ(absent.error, 0);
  EXPECT_FALSE(absent.found);
  EXPECT_EQ(absent.count, 0u);
  EXPECT_EQ(plog::SeedLog(dir_ + "/no-seed", dir_ + "/other"), ENOENT);
}

TEST_F(ProductionLogTest, KilledWriterLeavesWholeRecordsWithoutAGap) {
  // Starting at count 0 makes each record's count equal its index, which the loop below uses to
  // find gaps and duplicates.
  Write(log_, Rec(LogRecordKind::DiscWritten, 0));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child never leaves this loop, so it cannot run TearDown and delete the folder the parent
    // still reads.
    for (;;) plog::AppendRecord(log_, plog::BuildRecord("12345", {}, "", LogRecordKind::DiscWritten));
  }
  // Let it write a good number of records, then kill it mid-run.
  for (int i = 0; i < 400 && fs::file_size(log_) < 16 * 50; ++i) usleep(5000);
  // SIGKILL cannot be caught, so the writer gets no chance to finish or tidy up. The wait before
  // it ends at 50 records or after about 2 seconds (400 times 5 ms).
  kill(child, SIGKILL);
  int status = 0;
  // The child must be gone before the log is read, or the file could still grow between the
  // checks.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string all = Read(log_);
  // A kill in the middle of an append must not leave part of a record behind.
  ASSERT_EQ(all.size() % 16, 0u);
  // Guards against an empty success: with only a few records, the kill would hardly have met a
  // writer at work.
  ASSERT_GT(all.size(), 16u * 10);
  for (size_t i = 0; i < all.size() / 16; ++i)
    ASSERT_EQ(plog::ReadCount(reinterpret_cast<const uint8_t*>(all.data() + 16 * i)), i) << "record " << i;
  // The log must still accept records after the kill, and the count goes on from the last one:
  // with 50 records, numbered 0 to 49, the next is 50.
  EXPECT_EQ(Append(LogRecordKind::DiscWritten), all.size() / 16);
}

}  // namespace
