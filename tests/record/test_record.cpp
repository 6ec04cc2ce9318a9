// The recorder library over libburn, on file-backed drives, checked against
// what its callers rely on and by outside readers of the written discs.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "outside_tools.h"
#include "platform/record/record.h"
#include "platform/win_dll.h"
#include "strell_test.h"
#include "video_ts_folders.h"

namespace fs = std::filesystem;

namespace {

// Calls the recorder library through function pointers bound by name and compares its return
// codes, its progress and the disc files it leaves. A test may first write its own recorder list,
// then starts an operation on drive 0 and polls it to the end; the fixture's Record and Verify
// join the start and the polling and hand back what the polls saw. Operations on a drive exclude
// each other, so one must have ended before the next may start. The list file and numbered discs
// are shared within a test, so the order of writes matters.
struct Lib {
  fnGetNumRecorders_fn* count = win::Bind<fnGetNumRecorders_fn>("record", "fnGetNumRecorders");
  fnGetRecorderInfo_fn* info = win::Bind<fnGetRecorderInfo_fn>("record", "fnGetRecorderInfo");
  fnRecordImage_fn* record = win::Bind<fnRecordImage_fn>("record", "fnRecordImage");
  fnGetRecordingStatus_fn* recordStatus = win::Bind<fnGetRecordingStatus_fn>("record", "fnGetRecordingStatus");
  fnCancelRecording_fn* cancelRecord = win::Bind<fnCancelRecording_fn>("record", "fnCancelRecording");
  fnVerifyImage_fn* verify = win::Bind<fnVerifyImage_fn>("record", "fnVerifyImage");
  fnGetVerifyStatus_fn* verifyStatus = win::Bind<fnGetVerifyStatus_fn>("record", "fnGetVerifyStatus");
  fnCancelVerify_fn* cancelVerify = win::Bind<fnCancelVerify_fn>("record", "fnCancelVerify");
  fnEjectDrive_fn* eject = win::Bind<fnEjectDrive_fn>("record", "fnEjectDrive");
  fnLoadDrive_fn* load = win::Bind<fnLoadDrive_fn>("record", "fnLoadDrive");
};

// What the polls of one operation saw.
struct Course {
  std::vector<int> states;   // each distinct state in the order seen
  // One entry per poll, repeats included, so the last entry belongs to the same poll as `last`.
  std::vector<int> percents;
  int last = 0;
};

class RecordTest : public StrellTest {
protected:
  Lib lib;

  void SetUp() override {
    StrellTest::SetUp();
    ASSERT_EQ(lib.count(), 1);  // rereads the list of this test's program folder
  }

  // Numbers start at 1 and take four digits: Disc(2) ends in /Discs/disc-0002.iso.
  std::string Disc(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/Discs/disc-%04d.iso", n);
    return Home() + name;
  }

  std::string MakeImage(size_t bytes, char fill = 0) {
    std::string path = Tmp() + "/image-" + std::to_string(bytes) + ".dvi";
    std::string data(bytes, fill);
    // 4093 is three less than two sectors, so each mark sits three bytes earlier in its sector
    // than the one before and shifted data shows in a compare. The value is the low byte: i = 4093
    // gives 28652, stored as 0xEC.
    for (size_t i = 0; i < bytes; i += 4093) data[i] = char(i * 7 + 1);
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  // The temporary stream closes at the end of the statement, so the file is complete when the
  // caller's lib.count() rereads it. Without that call the library would still work from the
  // former list.
  void WriteRecorders(const std::string& text) { std::ofstream(Home() + "/recorders") << text; }

  // Polls a running operation every 5 ms until its state leaves the running ones.
  Course Follow(bool verify) {
    Course c;
    // 200000 rounds of 5 ms give up after about 1000 seconds. A stuck operation then leaves a
    // running state in c.last, which fails the caller's comparison instead of hanging the test.
    for (int i = 0; i < 200000; ++i) {
      // A status call that does not fill in the percentage leaves -1, which ExpectRising rejects.
      int pct = -1;
      int st = verify ? lib.verifyStatus(0, &pct) : lib.recordStatus(0, &pct);
      // Only a repeat of the latest state is dropped. A state that came back later would be listed
      // again, and the forward-only check relies on seeing it.
      if (c.states.empty() || c.states.back() != st) c.states.push_back(st);
      c.percents.push_back(pct);
      c.last = st;
      bool running = verify ? st == Verifying : (st == RecordingLeadIn || st == RecordingWriting || st == RecordingLeadOut);
      if (!running) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return c;
  }

  // A refused start is noted as a failed expectation but does not stop the test; Follow still
  // reports the state the drive shows. The third argument is -1 for a test write and 0 for a real
  // one.
  Course Record(const std::string& image, bool test) {
    EXPECT_EQ(lib.record(image.c_str(), 0, test ? -1 : 0, 0), RecordStarted);
    return Follow(false);
  }
  Course Verify(const std::string& image) {
    EXPECT_EQ(lib.verify(image.c_str(), 0, 0), RecordStarted);
    return Follow(true);
  }

  // Equal neighbours pass, since several polls may see the same percentage; only a fall or a value
  // outside 0 to 100 fails.
  static void ExpectRising(const std::vector<int>& percents) {
    for (size_t i = 0; i < percents.size(); ++i) {
      EXPECT_GE(percents[i], 0);
      EXPECT_LE(percents[i], 100);
      if (i) {
        EXPECT_GE(percents[i], percents[i - 1]);
      }
    }
  }
};

TEST_F(RecordTest, RecorderListAndTexts) {
  char vendor[256], product[4];
  int32_t bus = -5, id = -5;
  // Blanks leave no zero byte in the buffers, so the strlen checks below can only pass if the call
  // itself wrote the terminator.
  std::memset(vendor, ' ', sizeof vendor);
  std::memset(product, ' ', sizeof product);
  ASSERT_EQ(lib.info(0, vendor, sizeof vendor, product, sizeof product, &bus, &id), 1);
  EXPECT_GT(std::strlen(vendor), 0u);
  EXPECT_EQ(std::strlen(product), 3u);  // cut to the buffer, NUL-terminated
  EXPECT_EQ(bus, 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(lib.info(1, vendor, sizeof vendor, product, sizeof product, &bus, &id), 0);

  // The list file: comments and blank lines skipped, a folder that is not
  // there is a recorder that cannot be queried, a speed follows the address.
  fs::create_directories(Tmp() + "/b");
  WriteRecorders("# drives\n\nstdio:" + Tmp() + "/missing/disc.iso\nstdio:" + Tmp() + "/b/disc.iso 1385\n");
  ASSERT_EQ(lib.count(), 2);
  EXPECT_EQ(lib.info(0, vendor, sizeof vendor, product, sizeof product, &bus, &id), 0);
  EXPECT_EQ(lib.info(1, vendor, sizeof vendor, product, sizeof product, &bus, &id), 1);
  // The entry that cannot be queried keeps number 0, so the second line of the list is still
  // recorder 1.
  EXPECT_EQ(id, 1);
  WriteRecorders("# none\n");
  EXPECT_EQ(lib.count(), 0);
}

TEST_F(RecordTest, AFolderAsTheDriveKeepsNamedDiscsInIt) {
  const std::string image = MakeImage(2048 * 64);
  // With its separator, and an existing folder without one.
  for (const char* sub : {"slash", "plain"}) {
    SCOPED_TRACE(sub);
    const std::string folder = Tmp() + "/" + sub;
    fs::create_directories(folder);
    WriteRecorders("stdio:" + folder + (std::string(sub) == "slash" ? "/" : "") + "\n");
    ASSERT_EQ(lib.count(), 1);
    EXPECT_EQ(Record(image, false).last, RecordingFinished);
    EXPECT_GT(fs::file_size(folder + "/disc-0001.iso"), 0u);
    EXPECT_EQ(Verify(image).last, Verified);
    // The second write finds disc-0001 used and must go to a new file beside it, not over it.
    EXPECT_EQ(Record(image, false).last, RecordingFinished);
    EXPECT_TRUE(fs::exists(folder + "/disc-0002.iso"));
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().rfind("disc-", 0), 0u) << e.path();
  }
}

TEST_F(RecordTest, StartRefusalsAreNegativeCodes) {
  std::string empty = Tmp() + "/empty.dvi";
  std::ofstream(empty).close();
  std::string image = MakeImage(2048 * 10);
  EXPECT_EQ(lib.record(image.c_str(), 3, 0, 0), RecordBadDrive);
  EXPECT_EQ(lib.record((Tmp() + "/none.dvi").c_str(), 0, 0, 0), RecordNoImage);
  EXPECT_EQ(lib.record(empty.c_str(), 0, 0, 0), RecordZeroSize);
  EXPECT_EQ(lib.verify(nullptr, 0, 0), RecordNoImage);
  EXPECT_EQ(lib.verify(image.c_str(), -1, 0), RecordBadDrive);
  // With nothing running there is nothing to cancel, hence 0; a cancel that ends a recording
  // returns 1.
  EXPECT_EQ(lib.cancelRecord(0), 0);
  EXPECT_EQ(lib.cancelVerify(0), 0);
  // The refused starts have left the drive idle, and the percentage pointer may be null.
  EXPECT_EQ(lib.recordStatus(0, nullptr), RecorderIdle);
}

TEST_F(RecordTest, TestWriteWriteAndVerifyOfOneDisc) {
  // The test's own handler is installed before the recordings and compared with the current one at
  // the end.
  struct sigaction ours {}, seen {};
  ours.sa_handler = [](int) {};
  sigaction(SIGINT, &ours, nullptr);

  std::string image = MakeImage(2048 * 3000 + 100);  // a partial last sector is padded
  std::string winImage = Win(image);
  Course test = Record(winImage, true);
  EXPECT_EQ(test.states.front(), RecordingLeadIn);
  EXPECT_EQ(test.last, RecordingFinished);
  EXPECT_TRUE(!fs::exists(Disc(1)) || fs::file_size(Disc(1)) == 0) << "a test write leaves the disc blank";

  Course write = Record(winImage, false);
  EXPECT_EQ(write.states.front(), RecordingLeadIn);
  EXPECT_EQ(write.last, RecordingFinished);
  for (size_t i = 1; i < write.states.size(); ++i) {
    // Ranks the states lead-in 0, writing 1, lead-out 2 and any ending 3. A state missed between
    // two polls is fine, as 0 to 2 still rises; writing back to lead-in, 1 to 0, fails.
    auto rank = [](int s) { return s == RecordingLeadIn ? 0 : s == RecordingWriting ? 1 : s == RecordingLeadOut ? 2 : 3; };
    EXPECT_LT(rank(write.states[i - 1]), rank(write.states[i])) << "states only move forward";
  }
  ExpectRising(write.percents);
  EXPECT_EQ(write.percents.back(), 100);
  std::string disc = testfolders::ReadAll(Disc(1)), data = testfolders::ReadAll(image);
  // The disc may be longer than the image: 6144100 bytes fill 3000 sectors and 100 bytes of
  // another, padded to 3001 sectors or 6146048 bytes. Therefore only the leading part is compared.
  ASSERT_GE(disc.size(), data.size());
  EXPECT_EQ(disc.substr(0, data.size()), data);

  // A second recording starts at lead-in again, never with the finished state.
  EXPECT_EQ(lib.record(winImage.c_str(), 0, -1, 0), RecordStarted);
  EXPECT_EQ(lib.recordStatus(0, nullptr), RecordingLeadIn);
  EXPECT_EQ(Follow(false).last, RecordingFinished);

  Course verify = Verify(winImage);
  EXPECT_EQ(verify.states.front(), Verifying);
  EXPECT_EQ(verify.last, Verified);
  ExpectRising(verify.percents);

  {
    std::fstream f(Disc(1), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2048 * 1500 + 17);
    // XOR with a value other than zero changes the byte whatever it was. It is byte 17 of sector
    // 1500, about halfway, and the closing brace flushes it to the file before the verify reads
    // the disc.
    f.put('\x5a' ^ data[2048 * 1500 + 17]);
  }
  EXPECT_EQ(Verify(winImage).last, VerifyFailed);

  // The next write goes onto a blank disc of its own.
  EXPECT_EQ(Record(winImage, false).last, RecordingFinished);
  EXPECT_TRUE(fs::exists(Disc(2)));
  // Disc 1 is still damaged, so this result also shows that the verify reads the disc written
  // last.
  EXPECT_EQ(Verify(winImage).last, Verified);

  sigaction(SIGINT, nullptr, &seen);
  EXPECT_EQ(seen.sa_handler, ours.sa_handler) << "libburn took over a signal";
  signal(SIGINT, SIG_DFL);
}

TEST_F(RecordTest, WrittenDiscIsReadByOutsideReaders) {
  std::string why;
  std::string folder = testfolders::Folder(testfolders::Kind::OneTitleVob, &why);
  ASSERT_FALSE(folder.empty()) << why;
  testfolders::CopyFolder(folder, Tmp() + "/tree/VIDEO_TS");
  std::string image = Tmp() + "/movie.dvi", out;
  ASSERT_EQ(outside::Run("genisoimage -quiet -dvd-video -V MOVIE -o " + outside::Quote(image) + " " +
                             outside::Quote(Tmp() + "/tree"),
                         &out),
            0)
      << out;
  ASSERT_EQ(Record(Win(image), false).last, RecordingFinished);
  ASSERT_EQ(Verify(Win(image)).last, Verified);

  // The same disc is read three ways, as an ISO 9660 listing, as UDF and as DVD titles, because an
  // error in one structure need not show in the others.
  auto iso = outside::IsoInfo(Disc(1));
  EXPECT_EQ(iso.exitCode, 0) << iso.raw;
  EXPECT_NE(iso.Find("/VIDEO_TS/VTS_01_1.VOB"), nullptr) << iso.raw;
  auto seven = outside::SevenZip(Disc(1), "udf");
  EXPECT_EQ(seven.exitCode, 0) << seven.raw;
  EXPECT_TRUE(seven.problems.empty()) << seven.raw;
  auto dvd = outside::Lsdvd(Disc(1));
  EXPECT_EQ(dvd.exitCode, 0) << dvd.raw;
  ASSERT_EQ(dvd.titles.size(), 1u) << dvd.raw;
}

TEST_F(RecordTest, CancelDuringWritingEndsTheOperation) {
  // 16 MB at 4000 kB/s: about four seconds of writing.
  WriteRecorders("stdio:" + Home() + "/Discs/disc.iso 4000\n");
  ASSERT_EQ(lib.count(), 1);
  std::string image = Win(MakeImage(2048 * 8000));
  ASSERT_EQ(lib.record(image.c_str(), 0, 0, 0), RecordStarted);
  // While the recording runs, a second start and a verify are turned away as busy, and eject and
  // load return 0. The same eject and load return 1 further down, once the drive is free.
  EXPECT_EQ(lib.record(image.c_str(), 0, 0, 0), RecordBusy);
  EXPECT_EQ(lib.verify(image.c_str(), 0, 0), RecordBusy);
  EXPECT_EQ(lib.eject(0), 0);
  EXPECT_EQ(lib.load(0), 0);
  int pct = 0, st = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits for real writing progress, so the cancel does not fall into the lead-in; the deadline
  // ends the wait if the recording gets stuck.
  while ((st = lib.recordStatus(0, &pct)) != RecordingWriting || pct < 5) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << st;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LT(pct, 80);
  EXPECT_EQ(lib.cancelRecord(0), 1);
  // Asked without any pause: by the time the cancel returns, the operation must already have its
  // final state.
  EXPECT_EQ(lib.recordStatus(0, &pct), RecordCancelled);

  // The next operation starts clean.
  WriteRecorders("stdio:" + Home() + "/Discs/disc.iso\n");
  ASSERT_EQ(lib.count(), 1);
  EXPECT_EQ(lib.eject(0), 1);
  EXPECT_EQ(lib.load(0), 1);
  EXPECT_EQ(Record(image, false).last, RecordingFinished);
  EXPECT_EQ(Verify(image).last, Verified);
}

TEST_F(RecordTest, WriteOntoAFullFileSystemFailsWithItsCode) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::string small = Tmp() + "/small";
  fs::create_directories(small);
  // The file system holds 4 MB while the image has 2048 * 4000 = 8192000 bytes, so the space runs
  // out about halfway through the write.
  ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
  WriteRecorders("stdio:" + small + "/disc.iso\n");
  ASSERT_EQ(lib.count(), 1);
  std::string image = Win(MakeImage(2048 * 4000));
  Course c = Record(image, false);
  EXPECT_EQ(c.last, RecordFailed);
  EXPECT_EQ(Verify(image).last, VerifyFailed);
  umount(small.c_str());
  WriteRecorders("");
  EXPECT_EQ(lib.count(), 0);
}

}  // namespace
