// A termination request to the real program while it records: the recording
// ends as "Stop" ends it, completed, and the station ends through its
// shutdown, within seconds instead of at the end of the set time.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "encoding_fixture.h"
#include "outside_tools.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

class StationTermination : public EncodingTest {
protected:
  // Starts the program in a process group of its own, as a terminal runs it.
  pid_t Start(const std::string& home, const std::string& steps, const std::string& log) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("STRELL_", 0) != 0) env.push_back(*e);
    env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "STRELL_TIME_SCALE=10", "STRELL_HOME=" + home,
                           "STRELL_RUNTIME_DIR=" + Tmp() + "/run", "STRELL_AUTOMATION=" + steps});
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = BinDir() + "/strell-dvd";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      char* argv[] = {exe.data(), nullptr};
      ::execve(exe.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
  }
  static bool LogShows(const std::string& log, const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (ReadAll(log).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The exit status, or -1 when the program still runs after `seconds` (it is then killed).
  static int WaitForEnd(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      int status;
      if (::waitpid(pid, &status, WNOHANG) == pid) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
};

TEST_F(StationTermination, ARecordingIsCompletedAndTheStationShutsDown) {
  // SIGINT goes to the whole group, as the interrupt key of a terminal sends it.
  const struct {
    const char* name;
    int signal;
    bool group;
  } cases[] = {{"SIGTERM", SIGTERM, false}, {"SIGINT", SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = Tmp() + "/station-" + c.name, work = Tmp() + "/work-" + c.name + "/VIDEO_TS";
    fs::create_directories(work);
    fs::create_directories(home);
    // The shipped settings with this work folder; the run's set time is 02:00:00.
    std::string kept = ReadAll(SourceDir() + "/templates/parameter_keeper");
    kept = "\"" + Win(work) + "\\\",0\r\n" + kept.substr(kept.find("\r\n") + 2);
    std::ofstream(home + "/parameter_keeper", std::ios::binary) << kept;
    const auto before = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(home + "/parameter_keeper", before);

    const std::string log = Tmp() + "/" + c.name + ".log";
    const pid_t pid = Start(home,
                            StartUpSteps(home) +
                                "click:DVD_KEL_main.Command1;click:Confirm_message.Command1;"
                                "until:DVD_KEL_main.Command1=Start;click:DVD_KEL_main.Command1;"
                                "until:DVD_KEL_main.StatusBar2=Real time encoding...;until:DVD_KEL_main.Label6=Processing...",
                            log);
    ASSERT_TRUE(LogShows(log, "until DVD_KEL_main.Label6 reads", 60)) << ReadAll(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // some seconds of video on the clock
    ASSERT_EQ(::kill(c.group ? -pid : pid, c.signal), 0);
    const int status = WaitForEnd(pid, 60);
    const std::string text = ReadAll(log);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << "not ended by itself\n" << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("ending on a termination signal"), std::string::npos) << text;
    // The encoder program took the stop and then "Exit" over its link: the
    // signal did not reach it.
    EXPECT_EQ(text.find("strell-dvd: EncodeStop"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"Exit\" to the encoder program"), std::string::npos) << text;
    // The shutdown wrote the settings files.
    EXPECT_GT(fs::last_write_time(home + "/parameter_keeper"), before);

    // The recording is whole and seconds long, not the set two hours.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(work))
      if (e.path().extension() == ".vob" || e.path().extension() == ".VOB") files.push_back(e.path().string());
    ASSERT_EQ(files.size(), 1u) << text;
    EXPECT_EQ(WholeVobuProblems(files), "");
    const outside::ProbeResult p = outside::Ffprobe(files[0]);
    ASSERT_EQ(p.exitCode, 0) << p.raw;
    EXPECT_GT(p.duration, 1.0);
    EXPECT_LT(p.duration, 600.0);
  }
}

}  // namespace
