// The shell's copy and move: whole copies, cancel, same-file refusal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/vb_app.h"
#include "platform/win_dosdev.h"
#include "platform/win_files.h"
#include "platform/win_shell.h"
#include "platform_test.h"

namespace {

// D: holds a large source in \in and a short older target in \out. Tests compare against source_
// to see that a copy is whole, and against "old target" to see that a failed one left the file
// alone.
class Shell : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    work_ = Tmp() + "/work";
    MapDrive('d', work_);
    // Larger than a copy chunk, so cancel and progress act mid-file.
    std::string data(20 << 20, '\0');
    // A fixed seed gives the same bytes in each run, and random data shows a chunk that was lost,
    // repeated or misplaced. The size, 20971520, divides by 8, so the last memcpy ends exactly at
    // the end.
    std::mt19937_64 rng(7);
    for (size_t i = 0; i < data.size(); i += 8) {
      uint64_t v = rng();
      std::memcpy(&data[i], &v, 8);
    }
    WriteHost(work_ + "/in/DVD_kel.vob", data);
    WriteHost(work_ + "/out/VTS_01_1.VOB", "old target");
    source_ = data;
  }
  void TearDown() override {
    // Takes back a cancel count set by a test, so it cannot stop a copy in the next one.
    win::SetShellCopyCancelAfterForTests(-1);
    PlatformTest::TearDown();
  }
  // Builds a copy unless told otherwise. The default flags leave the progress window on, which the
  // Cancel button test needs; other tests pass FOF_SILENT.
  static win::SHFILEOPSTRUCTA Op(const std::string& from, const std::string& to, unsigned func = win::FO_COPY,
                                 unsigned flags = 0x180) {
    win::SHFILEOPSTRUCTA op;
    op.wFunc = func;
    op.pFrom = from;
    op.pTo = to;
    op.fFlags = flags;
    return op;
  }
  std::vector<std::string> OutFiles() { return win::ListFiles("D:\\out"); }
  std::string work_, source_;
};

TEST_F(Shell, CopyReplacesTheTargetWhole) {
  auto op = Op("d:\\IN\\dvd_kel.VOB", "D:\\out\\VTS_01_1.VOB");
  EXPECT_EQ(win::SHFileOperationA(op), 0);
  EXPECT_FALSE(op.fAnyOperationsAborted);
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print the contents of both files
  // on a mismatch.
  EXPECT_TRUE(ReadHost(work_ + "/out/VTS_01_1.VOB") == source_);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});
  // Into a folder: the source's name is kept.
  auto into = Op("D:\\in\\DVD_kel.vob", "D:\\out", win::FO_COPY, win::FOF_SILENT);
  EXPECT_EQ(win::SHFileOperationA(into), 0);
  EXPECT_TRUE(ReadHost(work_ + "/out/DVD_kel.vob") == source_);
  EXPECT_TRUE(ReadHost(work_ + "/in/DVD_kel.vob") == source_);
}

TEST_F(Shell, CancelledCopyLeavesNothing) {
  // Makes the copy cancel itself partway, without a window or a timer. It is set again before the
  // second copy.
  win::SetShellCopyCancelAfterForTests(1);
  auto op = Op("D:\\in\\DVD_kel.vob", "D:\\out\\VTS_01_2.VOB");
  EXPECT_NE(win::SHFileOperationA(op), 0);
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});
  // Over an existing target: the old one stays as it was.
  win::SetShellCopyCancelAfterForTests(1);
  auto over = Op("D:\\in\\DVD_kel.vob", "D:\\out\\VTS_01_1.VOB");
  EXPECT_NE(win::SHFileOperationA(over), 0);
  EXPECT_EQ(ReadHost(work_ + "/out/VTS_01_1.VOB"), "old target");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});
  // Counted on the host as well, so a leftover that the platform's listing does not show is still
  // noticed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_ + "/out"), {}), 1);
}

TEST_F(Shell, CancelButtonOfTheProgressWindow) {
  // Press Cancel on the progress window as soon as it shows.
  QTimer poll;
  // The timer fires only while events are being processed, so the cancel can arrive only if the
  // copy itself pumps events.
  QObject::connect(&poll, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QProgressDialog*>(w)) d->cancel();
  });
  poll.start(1);
  auto op = Op("D:\\in\\DVD_kel.vob", "D:\\out\\VTS_01_2.VOB");
  // Enough chunks that the copy outlasts the first event pump.
  {
    // The inner block closes the file before the copy opens it. Truncate sets the size to 256 MB
    // without writing any data.
    auto f = win::File::Create("D:\\in\\big.vob");
    f.Truncate(int64_t(256) << 20);
  }
  op.pFrom = "D:\\in\\big.vob";
  int code = win::SHFileOperationA(op);
  poll.stop();
  // The copy and the timer race, and a finished copy says nothing about cancelling, so that run is
  // skipped instead of failed.
  if (code == 0) GTEST_SKIP() << "copy finished before the window could be cancelled";
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});
}

TEST_F(Shell, CopyOntoItselfIsRefused) {
  // K: becomes a second name for D:\in, and the hard link a second name for the file itself. No
  // comparison of path texts would recognize the link.
  ASSERT_EQ(win::DefineDosDeviceA(0, "K:", "D:\\in"), 1);
  ::link((work_ + "/in/DVD_kel.vob").c_str(), (work_ + "/out/hard.vob").c_str());
  // The folder D:\in is in the list because a copy into a folder keeps the source's name, which
  // here leads back to the source.
  for (const char* to : {"D:\\in\\DVD_kel.vob", "d:\\IN\\dvd_KEL.vob", "D:\\in", "K:\\DVD_kel.vob",
                         "D:\\out\\hard.vob"}) {
    auto op = Op("D:\\in\\DVD_kel.vob", to);
    EXPECT_EQ(win::SHFileOperationA(op), win::DE_SAMEFILE) << to;
    // Opening the target for writing would have emptied the source, so its contents are checked as
    // well as the code.
    EXPECT_TRUE(ReadHost(work_ + "/in/DVD_kel.vob") == source_) << to;
  }
  EXPECT_EQ(win::ListFiles("D:\\in"), std::vector<std::string>{"DVD_kel.vob"});
}

TEST_F(Shell, BadSourcesAndTargets) {
  // In order: no such source, a wildcard, a folder as the source, a target folder that does not
  // exist, and a drive that is not mapped. None may create a file in \out.
  struct Case {
    const char *from, *to;
  } cases[] = {
      {"D:\\in\\missing.vob", "D:\\out\\x.vob"},
      {"D:\\in\\*.vob", "D:\\out\\x.vob"},
      {"D:\\in", "D:\\out\\x"},
      {"D:\\in\\DVD_kel.vob", "D:\\nofolder\\x.vob"},
      {"D:\\in\\DVD_kel.vob", "Q:\\x.vob"},
  };
  for (const auto& c : cases) {
    auto op = Op(c.from, c.to);
    EXPECT_NE(win::SHFileOperationA(op), 0) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});
}

TEST_F(Shell, MoveRenamesOrCopies) {
  auto op = Op("D:\\in\\DVD_kel.vob", "D:\\out\\moved.vob", win::FO_MOVE);
  EXPECT_EQ(win::SHFileOperationA(op), 0);
  EXPECT_FALSE(win::FileExists("D:\\in\\DVD_kel.vob"));
  EXPECT_TRUE(ReadHost(work_ + "/out/moved.vob") == source_);
  // To another file system the move is a copy, then the source goes.
  std::string shm = "/dev/shm/strell-move-" + std::to_string(getpid());
  std::error_code ec;
  if (!std::filesystem::create_directory(shm, ec)) GTEST_SKIP() << "no /dev/shm";
  MapDrive('s', shm);
  auto across = Op("D:\\out\\moved.vob", "S:\\VTS_01_1.VOB", win::FO_MOVE);
  EXPECT_EQ(win::SHFileOperationA(across), 0);
  EXPECT_FALSE(win::FileExists("D:\\out\\moved.vob"));
  EXPECT_TRUE(ReadHost(shm + "/VTS_01_1.VOB") == source_);
  // A single entry shows that the copy left no working file beside its target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shm), {}), 1);
  std::filesystem::remove_all(shm, ec);
}

}  // namespace

TEST_F(Shell, AnEndingStationCancelsTheCopyAndLeavesNoPartialTarget) {
  vb::SetTerminationRequestedForTests(true);
  auto op = Op("D:\\in\\DVD_kel.vob", "D:\\out\\VTS_01_2.VOB", win::FO_COPY, win::FOF_SILENT);
  EXPECT_EQ(win::SHFileOperationA(op), win::DE_OPCANCELLED);
  // Cleared before the remaining checks, since the flag is not part of the fixture and would
  // cancel later copies.
  vb::SetTerminationRequestedForTests(false);
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});
}

TEST_F(Shell, AKilledCopyLeavesNoDebrisAndTheRerunCompletes) {
  {
    auto f = win::File::Create("D:\\in\\big.vob");
    f.Truncate(int64_t(1) << 30);  // sparse: no disk for the source, a second or so to copy
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child runs only the copy and leaves through _exit, so it does not go through the
    // fixture's cleanup or the rest of the test run.
    auto op = Op("D:\\in\\big.vob", "D:\\out\\VTS_01_2.VOB", win::FO_COPY, win::FOF_SILENT);
    ::_exit(win::SHFileOperationA(op));
  }
  // Killed once its copy is open in the output folder.
  const std::string out = work_ + "/out";
  bool copying = false;
  // Watches the child's open files for up to 20000 rounds with a pause of 50 microseconds, at
  // least a second in all. Looking at descriptors finds the copy whatever its file is called, even
  // when it has no name in the folder.
  for (int i = 0; i < 20000 && !copying; ++i) {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      // A descriptor can close between the listing and this read. The error code then leaves an
      // empty target, which matches nothing.
      std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (target.rfind(out + "/", 0) == 0) copying = true;
    }
    if (!copying) ::usleep(50);
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Checked only after the kill and the wait, so a failure here leaves no child running.
  ASSERT_TRUE(copying);
  if (!WIFSIGNALED(status)) GTEST_SKIP() << "the copy ended before the kill";
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"VTS_01_1.VOB"});

  // A small source is enough: what matters is that the same target name can be written after the
  // kill.
  auto rerun = Op("D:\\in\\DVD_kel.vob", "D:\\out\\VTS_01_2.VOB", win::FO_COPY, win::FOF_SILENT);
  EXPECT_EQ(win::SHFileOperationA(rerun), 0);
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"VTS_01_1.VOB", "VTS_01_2.VOB"}));
  std::vector<std::string> all;
  for (auto& e : std::filesystem::directory_iterator(out)) all.push_back(e.path().filename().string());
  EXPECT_EQ(all.size(), 2u) << "nothing hidden stays";
}
