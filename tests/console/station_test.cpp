// The real executable, unattended from its first window: the start-up pages,
// the ready main window, its help and About, and the end through File > Exit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "strell_test.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// Processes whose command line names `text`.
int ProcessesNaming(const std::string& text) {
  int n = 0;
  for (auto& e : fs::directory_iterator("/proc")) {
    const std::string cmd = ReadAll(e.path().string() + "/cmdline");
    if (cmd.find(text) != std::string::npos) ++n;
  }
  return n;
}

class Station : public StrellTest {
protected:
  // Runs the station with these steps; returns its exit status (-1 when it
  // did not end within `seconds`) and fills log with its standard error.
  int Run(const std::string& steps, int seconds, std::string* log) {
    const std::string logPath = Tmp() + "/station.log";
    const pid_t pid = Start(steps, logPath);
    int status = -1;
    for (int i = 0; i < seconds * 10; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (i == seconds * 10 - 1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        status = -1;
      }
    }
    *log = ReadAll(logPath);
    return status;
  }
  // Starts the station with these steps, its standard error into logPath.
  pid_t Start(const std::string& steps, const std::string& logPath) {
    const std::string home = Tmp() + "/station";
    fs::create_directories(home);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("STRELL_", 0) != 0) env.push_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("STRELL_HOME=" + home);
    env.push_back("STRELL_RUNTIME_DIR=" + Tmp() + "/run");
    env.push_back("STRELL_TIME_SCALE=20");
    env.push_back("STRELL_AUTOMATION=" + steps);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = BinDir() + "/strell-dvd";
    std::vector<char*> argv{exe.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
  }
  std::string StationHome() { return Tmp() + "/station"; }
};

TEST_F(Station, StartsThroughItsPagesAndEndsThroughExit) {
  std::string log;
  const int status =
      Run("click:DVD_copy_right.Command1;set:Keep_copy_info.Option2=1;file:;click:Keep_copy_info.Command1;"
          "set:Set_region_code.Combo1=3;click:Set_region_code.Command2;answer:6;click:Set_work_directory.Command2;"
          "until:DVD_KEL_main.StatusBar2=Encoder has been initialized;click:DVD_KEL_main.Help_topics_main;"
          "click:Help_window.Command1;click:DVD_KEL_main.About_main;click:About.Command1;click:DVD_KEL_main.Exit_main",
          90, &log);
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("dialog: open dialog \" Select your dvi file !\" answered Cancel"), std::string::npos) << log;
  EXPECT_NE(log.find("automation: click DVD_KEL_main.Exit_main"), std::string::npos) << log;
  // Its windows ask the offscreen platform for nothing it cannot do.
  EXPECT_EQ(log.find("does not support"), std::string::npos) << log;
  // The settings kept for the next start, the encoder program gone with it.
  const std::string kept = ReadAll(StationHome() + "/parameter_keeper");
  EXPECT_EQ(kept.rfind("\"C:\\User\\VIDEO_TS\\\",0\r\n\"\",1\r\n\"3\",2\r\n", 0), 0u) << kept;
  EXPECT_TRUE(fs::is_directory(StationHome() + "/drive_c/User/VIDEO_TS"));
  EXPECT_EQ(ProcessesNaming(StationHome()), 0) << "the encoder program outlived the station";
}

TEST_F(Station, AFailedStartKeepsTheSettingsAndEndsWithStatus1) {
  // No encoder software: the registry value names nothing.
  fs::create_directories(StationHome());
  std::ofstream(StationHome() + "/registry.txt") << "";
  std::string log;
  const int status = Run(StartUpSteps(StationHome()), 60, &log);
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 1) << log;
  EXPECT_NE(log.find("\"Strell_DVD can not find HvVencCtrl.halv,Please create default HALV file.\""),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadAll(StationHome() + "/parameter_keeper"), ReadAll(SourceDir() + "/templates/parameter_keeper"));
}

// What the settings files cannot hold never costs a close its save: a region
// with a double quote is refused on its page, a caption of a damaged file is
// dropped and named; the close saves both files, and a station started as
// soon as this one has ended is not refused.
TEST_F(Station, ValuesTheSettingsCannotHoldNeverStopTheSave) {
  fs::create_directories(StationHome());
  std::string logos = "\"Harbour\",0\r\nHa\"rbour,1\r\n";
  for (int n = 2; n < 10; ++n) logos += "\"\"," + std::to_string(n) + "\r\n";
  for (int n = 10; n < 21; ++n) logos += "\"0\"," + std::to_string(n) + "\r\n";
  std::ofstream(StationHome() + "/Logo_name_keeper", std::ios::binary) << logos;
  std::string log;
  const int status =
      Run("click:DVD_copy_right.Command1;click:Keep_copy_info.Command1;set:Set_region_code.Combo1=A\"LL;"
          "click:Set_region_code.Command2;set:Set_region_code.Combo1=3;click:Set_region_code.Command2;answer:6;"
          "click:Set_work_directory.Command2;until:DVD_KEL_main.StatusBar2=Encoder has been initialized;"
          "click:DVD_KEL_main.Exit_main",
          90, &log);
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("\"A region code may not hold a double quote or a line break, please select another region "
                     "code!\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Logo_name_keeper\nSample2: Ha\"rbour\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("could not save"), std::string::npos) << log;
  EXPECT_EQ(ReadAll(StationHome() + "/parameter_keeper").rfind("\"C:\\User\\VIDEO_TS\\\",0\r\n\"\",1\r\n\"3\",2\r\n", 0),
            0u);
  EXPECT_EQ(ReadAll(StationHome() + "/Logo_name_keeper").rfind("\"Harbour\",0\r\n\"\",1\r\n", 0), 0u);

  ASSERT_EQ(Run("click:DVD_copy_right.Command2", 30, &log), 0) << log;
  EXPECT_EQ(log.find("has been run"), std::string::npos) << log;
}

TEST_F(Station, ASecondStationIsRefusedWithStatus1) {
  // The first one waits at its warning page.
  const pid_t first = Start("wait:600000", Tmp() + "/first.log");
  auto lockTaken = [this] {
    const int fd = ::open((StationHome() + "/.instance.lock").c_str(), O_RDWR | O_CLOEXEC);
    const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) ::close(fd);
    return taken;
  };
  for (int i = 0; i < 300 && !lockTaken(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool held = lockTaken();
  std::string log;
  const int status = held ? Run("click:DVD_copy_right.Command1", 30, &log) : -1;
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
  ASSERT_TRUE(held) << ReadAll(Tmp() + "/first.log");
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 1) << log;
  EXPECT_NE(log.find("\"Strell-DVD has been run!!!\""), std::string::npos) << log;
  EXPECT_EQ(log.find("automation: click"), std::string::npos) << "no page after the refusal";
}

}  // namespace
