// The command line, the previous-instance lock and the end of the process.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/vb_app.h"
#include "strell_test.h"

namespace {

using AppFacts = StrellTest;

TEST_F(AppFacts, CommandLineBecomesADrivePath) {
  struct Case { std::string arg, expected; };
  const std::string inDriveC = Home() + "/drive_c/User/in.vob";
  for (const Case& c : {Case{"", ""}, Case{"\"\"", ""}, Case{"/tmp/my clip.vob", "Z:\\tmp\\my clip.vob"},
                        Case{"\"/tmp/my clip.vob\"", "Z:\\tmp\\my clip.vob"}, Case{inDriveC, "C:\\User\\in.vob"},
                        Case{"D:\\Movies\\a.vob", "D:\\Movies\\a.vob"}, Case{"/tmp//x.vob", "Z:\\tmp\\x.vob"}}) {
    vb::SetCommandLine(c.arg);
    EXPECT_EQ(vb::CommandLine(), c.expected) << c.arg;
  }
  vb::SetCommandLine("");
}

TEST_F(AppFacts, PrevInstanceIsALockOnTheProgramFolder) {
  const std::string lock = Home() + "/.instance.lock";
  EXPECT_FALSE(vb::PrevInstance());  // first: takes the lock
  EXPECT_FALSE(vb::PrevInstance());
  int fd = ::open(lock.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // another process would be kept out
  vb::ResetInstanceLockForTests();
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // now "another process" holds it
  EXPECT_TRUE(vb::PrevInstance());
  ::close(fd);  // that process ends: its lock goes with it
  vb::ResetInstanceLockForTests();
  EXPECT_FALSE(vb::PrevInstance());
}

TEST_F(AppFacts, EndProcessGoesThroughTheTestHook) {
  try {
    vb::EndProcess(3);
    FAIL() << "EndProcess returned";
  } catch (const EndProcessCalled& e) {
    EXPECT_EQ(e.code, 3);
  }
}

}  // namespace
