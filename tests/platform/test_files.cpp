// The file facade: opening, renaming, 64-bit lengths, atomic writes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "platform/regular_file.h"
#include "platform/vb_error.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "platform_test.h"

namespace {

// Runs the file facade against a real host folder mapped as D: and compares what the program sees
// with what is on the host. A test usually prepares host files directly, acts through a D: path,
// and then reads the host again, so an error in path translation cannot hide a wrong result.
// Expected failures are turned into their run-time error numbers, with 0 for success. Later tests
// cover temporary files, the cleanup of leftovers and name locks, where the order of commit, close
// and release decides the outcome.
class Files : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    work_ = Tmp() + "/work";
    MapDrive('d', work_);
  }
  // Only vb::RuntimeError is caught; another exception leaves the function and fails the test.
  template <class Fn>
  static int ErrorOf(Fn fn) {
    try {
      fn();
    } catch (const vb::RuntimeError& e) {
      return e.Number();
    }
    return 0;
  }
  std::string work_;
};

TEST_F(Files, OpeningForReadingNeverCreates) {
  EXPECT_EQ(ErrorOf([] { win::File::OpenRead("D:\\missing.vob"); }), vb::ErrFileNotFound);
  EXPECT_EQ(ErrorOf([] { win::File::OpenReadWrite("D:\\missing.vob"); }), vb::ErrFileNotFound);
  EXPECT_EQ(ErrorOf([] { win::FileLen("D:\\missing.vob"); }), vb::ErrFileNotFound);
  EXPECT_FALSE(win::FileExists("D:\\missing.vob"));
  // Asked of the host as well, so a file created under a different name case or missed by the
  // facade's lookup would still show.
  EXPECT_FALSE(HostExists(work_ + "/missing.vob"));
  // An unmapped drive or a missing parent folder is a path error, unlike a missing file in a
  // folder that exists.
  EXPECT_EQ(ErrorOf([] { win::File::OpenRead("Q:\\x"); }), vb::ErrPathNotFound);
  EXPECT_EQ(ErrorOf([] { win::File::Create("D:\\no\\such\\folder.vob"); }), vb::ErrPathNotFound);
}

// What stands under a name instead of a file is refused before anything waits
// on it; a file is handed over in blocking mode.
TEST_F(Files, OpenTakesOnlyARegularFileWithoutWaiting) {
  const std::string fifo = work_ + "/fifo.vob", folder = work_ + "/folder.vob", device = work_ + "/zero.vob";
  // Nobody opens the other end of this pipe, so a plain blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink("/dev/zero", device);
  const struct {
    std::string host;
    int flags, err;
  } refused[] = {
      {fifo, O_RDONLY, ENXIO}, {fifo, O_RDWR | O_CREAT, ENXIO}, {folder, O_RDONLY, EISDIR},
      {folder, O_RDWR, EISDIR}, {device, O_RDONLY, ENXIO},
  };
  for (const auto& c : refused) {
    // Cleared for each case, so the errno of the previous one cannot pass the check below.
    errno = 0;
    EXPECT_EQ(win::OpenRegularFile(c.host.c_str(), c.flags), -1) << c.host;
    EXPECT_EQ(errno, c.err) << c.host;
  }
  for (const char* name : {"D:\\fifo.vob", "D:\\folder.vob", "D:\\zero.vob"}) {
    // ENXIO and EISDIR both reach the program as the same access error.
    EXPECT_EQ(ErrorOf([&] { win::File::OpenRead(name); }), vb::ErrPathFileAccess) << name;
    EXPECT_EQ(ErrorOf([&] { win::File::OpenReadWrite(name); }), vb::ErrPathFileAccess) << name;
  }

  const std::string made = work_ + "/made.vob";
  const int fd = win::OpenRegularFile(made.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  // Close-on-exec keeps the descriptor from being inherited by programs that are started later.
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
  EXPECT_TRUE(HostExists(made));
}

TEST_F(Files, OpenFindsTheStoredName) {
  WriteHost(work_ + "/VIDEO_TS/VTS_01_0.IFO", "IFO");
  auto f = win::File::OpenRead("d:\\video_ts\\vts_01_0.ifo");
  char buf[8] = {};
  // Asking for 8 bytes returns the 3 that exist. The buffer starts as zeros, so the text is
  // terminated for the string comparison.
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "IFO");
  // The position is now at the end, where ReadExact raises an error instead of returning a short
  // count.
  EXPECT_EQ(ErrorOf([&] { f.ReadExact(buf, 1); }), vb::ErrInputPastEnd);
  // Create of an existing name in another case truncates that file, makes no second one.
  win::File::Create("D:\\VIDEO_TS\\vts_01_0.ifo").Write("new", 3);
  EXPECT_EQ(ReadHost(work_ + "/VIDEO_TS/VTS_01_0.IFO"), "new");
  EXPECT_EQ(win::ListFiles("D:\\video_ts"), std::vector<std::string>{"VTS_01_0.IFO"});
}

TEST_F(Files, LengthsAndPositionsBeyondFourGiB) {
  // The value is 5368721465; cut to 32 bits it would be 1073754169, so a narrowed offset shows up
  // in the size and position checks.
  const int64_t far = (int64_t(5) << 30) + 12345;  // past 2^32, sparse
  {
    auto f = win::File::Create("D:\\big.dvi");
    f.WriteAt(far, "END", 3);
    EXPECT_EQ(f.Size(), far + 3);
    // Two bytes before END, so the next write fills exactly the gap in front of it and leaves the
    // size alone.
    f.Seek(far - 2);
    EXPECT_EQ(f.Tell(), far - 2);
    f.Write("ab", 2);
  }
  EXPECT_EQ(win::FileLen("d:\\BIG.DVI"), far + 3);
  auto f = win::File::OpenRead("D:\\big.dvi");
  char buf[6] = {};
  // From far - 2 to the end at far + 3 there are 5 bytes, one fewer than asked for.
  EXPECT_EQ(f.ReadAt(far - 2, buf, 6), 5u);
  EXPECT_EQ(std::string(buf, 5), "abEND");
  f.Seek(far + 1);
  EXPECT_EQ(f.Read(buf, 6), 2u);
  EXPECT_EQ(std::string(buf, 2), "ND");
  // Offset 2^32 lies in the hole that was never written, and a hole reads as zeros.
  EXPECT_EQ(f.ReadAt(int64_t(1) << 32, buf, 2), 2u);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Files, RenameNeverReplaces) {
  WriteHost(work_ + "/a.vob", "A");
  WriteHost(work_ + "/B.VOB", "B");
  // The target differs from the stored B.VOB only in case, which still counts as the same name.
  EXPECT_EQ(ErrorOf([] { win::RenameFile("D:\\a.vob", "D:\\b.vob"); }), vb::ErrFileExists);
  EXPECT_EQ(ErrorOf([] { win::RenameFile("D:\\none.vob", "D:\\c.vob"); }), vb::ErrFileNotFound);
  EXPECT_EQ(ReadHost(work_ + "/a.vob"), "A");
  EXPECT_EQ(ReadHost(work_ + "/B.VOB"), "B");
  win::RenameFile("D:\\A.VOB", "D:\\VTS_01_1.VOB");
  EXPECT_EQ(ReadHost(work_ + "/VTS_01_1.VOB"), "A");
  EXPECT_FALSE(HostExists(work_ + "/a.vob"));
  // A change of letter case only renames the file itself.
  win::RenameFile("D:\\b.vob", "D:\\b.vob");
  win::RenameFile("D:\\B.VOB", "D:\\b.vob");
  // V comes before b in byte order; an order that ignored case would put b.vob first.
  EXPECT_EQ(win::ListFiles("D:\\"), (std::vector<std::string>{"VTS_01_1.VOB", "b.vob"}));
}

TEST_F(Files, DeleteAndFolders) {
  WriteHost(work_ + "/x/f.txt", "f");
  EXPECT_EQ(ErrorOf([] { win::DeleteFileA("D:\\x\\nothere"); }), vb::ErrFileNotFound);
  EXPECT_FALSE(win::TryDeleteFile("D:\\x"));  // a folder is not a file
  EXPECT_TRUE(win::TryDeleteFile("D:\\X\\F.TXT"));
  EXPECT_FALSE(HostExists(work_ + "/x/f.txt"));
  win::MakeDir("D:\\x\\y");
  // MakeDir fails on a folder that exists, even in another case, while MakeDirs below may be
  // repeated without an error.
  EXPECT_EQ(ErrorOf([] { win::MakeDir("D:\\X\\Y"); }), vb::ErrPathFileAccess);
  win::MakeDirs("D:\\x\\y\\z\\w");
  win::MakeDirs("D:\\x\\y\\z\\w");
  EXPECT_TRUE(win::FolderExists("d:\\X\\Y\\Z\\W"));
  EXPECT_EQ(win::GetAttr("D:\\x"), win::ATTR_DIRECTORY);
  WriteHost(work_ + "/x/g.txt", "g");
  // Read-only is the file's own property, whoever runs the program.
  struct Case { mode_t mode; int attr; };
  for (Case c : {Case{0644, win::ATTR_ARCHIVE}, Case{0444, win::ATTR_ARCHIVE | win::ATTR_READONLY}}) {
    chmod((work_ + "/x/g.txt").c_str(), c.mode);
    EXPECT_EQ(win::GetAttr("D:\\X\\G.TXT"), c.attr) << std::oct << c.mode;
  }
  chmod((work_ + "/x/g.txt").c_str(), 0644);
  EXPECT_EQ(win::ListFolders("D:\\x"), std::vector<std::string>{"y"});
  EXPECT_EQ(win::ListFiles("D:\\x"), std::vector<std::string>{"g.txt"});
}

TEST_F(Files, AtomicWriteReplacesWholeAndLeavesNoTemp) {
  // Longer than the new text, so writing in place without truncating would leave a visible tail.
  WriteHost(work_ + "/parameter_keeper", "old contents that are longer");
  // A mode chosen to show that the replacement takes over the permissions of the file it replaces.
  chmod((work_ + "/parameter_keeper").c_str(), 0640);
  win::WriteFileAtomic("D:\\parameter_keeper", "new", 3);
  EXPECT_EQ(ReadHost(work_ + "/parameter_keeper"), "new");
  struct stat st;
  stat((work_ + "/parameter_keeper").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(win::ListFiles("D:\\"), std::vector<std::string>{"parameter_keeper"});
  EXPECT_EQ(ErrorOf([] { win::WriteFileAtomic("D:\\none\\f", "x", 1); }), vb::ErrPathNotFound);
}

}  // namespace

namespace {

// Sets both times one minute back, so the cleanup sees a file that is no longer fresh. A link
// would be aged itself, not its target.
void MakeOld(const std::string& path) {
  timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

TEST_F(Files, FreshFilesNeverGoThroughALinkOrIntoAnotherName) {
  const std::string victim = Tmp() + "/victim.bin";
  struct Case {
    const char* what;
    std::function<void(const std::string& winTarget)> make;
  };
  const Case cases[] = {
      {"Create", [](const std::string& t) { win::File::Create(t).Write("new", 3); }},
      {"WriteFileAtomic", [](const std::string& t) { win::WriteFileAtomic(t, "new", 3); }},
      {"TempFile", [](const std::string& t) {
         // The data gets its name at Commit; true allows it to take the place of an existing
         // entry.
         auto tmp = win::TempFile::Beside(t);
         tmp.Get().Write("new", 3);
         tmp.Commit(true);
       }},
  };
  for (const Case& c : cases) {
    for (bool hard : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (hard ? " over a hard link" : " over a symbolic link"));
      WriteHost(victim, "precious");
      const std::string planted = work_ + "/VOB_SAD.ifo";
      // Each round leaves a file under this name, and creating a link over an existing name would
      // throw. Removing a link does not touch the victim.
      std::filesystem::remove(planted);
      if (hard) std::filesystem::create_hard_link(victim, planted);
      else std::filesystem::create_symlink(victim, planted);
      c.make("D:\\VOB_SAD.ifo");
      EXPECT_EQ(ReadHost(victim), "precious");
      // symlink_status does not follow links, so a link still standing here would fail the check.
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(planted)));
      EXPECT_EQ(ReadHost(planted), "new");
    }
  }
  // A link at a name that must not be replaced is refused, not followed.
  std::filesystem::create_symlink(victim, work_ + "/image.dvi");
  auto tmp = win::TempFile::Beside("D:\\image.dvi");
  tmp.Get().Write("image", 5);
  // With false, Commit must refuse a name that is taken, and a symbolic link takes the name too.
  EXPECT_EQ(ErrorOf([&] { tmp.Commit(false); }), vb::ErrFileExists);
  EXPECT_EQ(ReadHost(victim), "precious");
}

TEST_F(Files, TemporaryFilesAreOwnAndLeaveNothingWhenDiscarded) {
  {
    // Two temporary files for one target must not share storage: both are written before either is
    // committed, and the first to commit gets the name.
    auto a = win::TempFile::Beside("D:\\x.dvi");
    auto b = win::TempFile::Beside("D:\\x.dvi");
    a.Get().Write("a", 1);
    b.Get().Write("bb", 2);
    EXPECT_TRUE(std::filesystem::is_empty(work_)) << "no name until complete";
    a.Commit(false);
    EXPECT_EQ(ErrorOf([&] { b.Commit(false); }), vb::ErrFileExists);
  }
  EXPECT_EQ(ReadHost(work_ + "/x.dvi"), "a");
  EXPECT_EQ(win::ListFiles("D:\\"), std::vector<std::string>{"x.dvi"});
}

TEST_F(Files, DeadLeftoversGoAndEverythingElseStays) {
  const std::string f = work_ + "/VIDEO_TS";
  struct Entry {
    std::string name;
    bool old, locked, gone;
  };
  // Age, lock and name together decide. An aged copy goes unless it is locked, a fresh unlocked
  // copy stays, and a lock file goes even when fresh if nobody holds it.
  const Entry entries[] = {
      {".VTS_01_1.VOB.copy-aB3xY9", true, false, true},  // a killed copy
      {".VTS_01_0.IFO.tmp-Qw12Er", true, false, true},
      {"VIDEO_TS.IFO.tmp-Zz9Yy8", true, false, true},
      {"DVD_kel.dvi.part", true, false, true},           // an earlier build's unfinished image
      {".DVD_kel.dvi.lock", false, false, true},         // nobody holds it
      {".VTS_01_2.VOB.copy-LiVe01", true, true, false},  // another station copies now
      {".VTS_01_3.VOB.copy-NeW001", false, false, false},  // just made, not yet locked
      {"notes.tmp-abc", true, false, false},             // not our naming
      {"VTS_01_1.VOB", true, false, false},
  };
  std::vector<int> fds;
  for (const Entry& e : entries) {
    WriteHost(f + "/" + e.name, "x");
    if (e.old) MakeOld(f + "/" + e.name);
    if (e.locked) {
      // flock belongs to this open of the file, so another open in the same process also finds it
      // locked. The descriptors stay open until the checks are done.
      int fd = ::open((f + "/" + e.name).c_str(), O_RDONLY);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      fds.push_back(fd);
    }
  }
  std::filesystem::create_symlink(Tmp() + "/victim", f + "/.VTS_01_4.VOB.copy-LiNk01");
  // This write is what triggers the cleanup of its folder; nothing before it removes a leftover.
  win::WriteFileAtomic("D:\\VIDEO_TS\\VIDEO_TS.BUP", "bup", 3);  // a job touches the folder
  for (const Entry& e : entries) EXPECT_EQ(HostExists(f + "/" + e.name), !e.gone) << e.name;
  EXPECT_TRUE(HostExists(f + "/.VTS_01_4.VOB.copy-LiNk01"));
  for (int fd : fds) ::close(fd);
}

TEST_F(Files, NameLockRefusesAnotherProcessUntilItEnds) {
  {
    NameHeldElsewhere other("D:\\DVD_kel.dvi");
    EXPECT_FALSE(win::NameLock::TryHold("D:\\DVD_kel.dvi").has_value());
    // The lock covers one name only, so a different file in the same folder is free.
    EXPECT_TRUE(win::NameLock::TryHold("D:\\other.dvi").has_value());
  }
  auto mine = win::NameLock::TryHold("D:\\DVD_kel.dvi");
  ASSERT_TRUE(mine.has_value());
  // The second hold is a temporary that ends with this statement, yet mine must keep the lock
  // until its reset.
  EXPECT_TRUE(win::NameLock::TryHold("D:\\DVD_kel.dvi").has_value()) << "held again by its own process";
  mine.reset();
  EXPECT_TRUE(std::filesystem::is_empty(work_)) << "the lock file goes with its last holder";
}
