// Every file the station reads from a name it does not own may turn out to be
// a FIFO, a folder or a device. Each reader must refuse it at once with its
// own failure, never wait on it or read it without end. Each case runs in a
// child process under a bounded wait, so a reader that blocks fails the test
// instead of hanging it.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "common/job_members.h"
#include "common/shared_state.h"
#include "console/main_startup.h"
#include "console/settings_files.h"
#include "ifo/IFO_main.h"
#include "ifo/nav_scan_core.h"
#include "platform/vb_error.h"
#include "platform/win_paths.h"
#include "platform/win_registry.h"
#include "platform/win_shell.h"
#include "production/disc_counter.h"
#include "production/recorder_link.h"
#include "settings/project_patch.h"
#include "settings/reg.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Fifo, Folder, Device };
const char* KindName(Kind k) { return k == Kind::Fifo ? "FIFO" : k == Kind::Folder ? "folder" : "device"; }

// What stands in place of the file at `host`.
void Plant(Kind kind, const std::string& host) {
  std::error_code ec;
  fs::remove_all(host, ec);
  fs::create_directories(fs::path(host).parent_path());
  switch (kind) {
    case Kind::Fifo:
      ASSERT_EQ(::mkfifo(host.c_str(), 0666), 0) << host;
      break;
    case Kind::Folder:
      fs::create_directory(host);
      break;
    case Kind::Device:
      // The zero device itself where nodes can be made, else a name for it.
      if (::mknod(host.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) fs::create_symlink("/dev/zero", host);
      break;
  }
}

bool StillPlanted(Kind kind, const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  return kind == Kind::Fifo ? S_ISFIFO(st.st_mode) : kind == Kind::Folder ? S_ISDIR(st.st_mode) : S_ISCHR(st.st_mode);
}

std::string ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ProductionLogUnusable&) {
    return "log cannot be opened";
  } catch (const vb::RuntimeError& e) {
    return "error " + std::to_string(e.Number());
  }
  return "no error";
}

struct NoStop : NavScanSink {
  bool KeepGoing(int, int64_t) override { return true; }
  void FileDone(int, int64_t) override {}
};

constexpr const char* kInstalled = "drive_c/Quorm/KQ-200";

struct ReadPath {
  const char* name;
  std::string at;  // under the program folder, or "/tmp/..." for the test's own
  std::function<std::string(const std::string& host)> read;
  std::string failure;  // what the reader makes of it
};

const ReadPath kReadPaths[] = {
    {"project file", "Encoder.halv",
     [](const std::string&) { return std::to_string(PatchProjectFile(ProjectFilePath(), {})); },
     "5"},  // access denied, nothing written
    {"installed project file", std::string(kInstalled) + "/HvVencCtrl.halv",
     [](const std::string&) { return RefreshProjectFile("C:\\Quorm\\KQ-200"); },
     "Strell_DVD can not find HvVencCtrl.halv,you will use default HALV file."},
    {"parameter_keeper", "parameter_keeper",
     [](const std::string&) { return ErrorOf([] { ReadSessionParameters(7); }); }, "error 53"},
    {"Logo_name_keeper", "Logo_name_keeper",
     [](const std::string&) {
       const LogoSettings s = ReadLogoSettings();
       return "caption 1 \"" + s.caption[1] + "\", Add Logo \"" + s.addLogoLine + "\"";
     },
     "caption 1 \"\", Add Logo \"\""},  // unread lines stay empty
    {"ComboBox_keep1", "ComboBox_keep1",
     [](const std::string&) {
       IFO_main().Load();
       return "row 0 \"" + IFO_main().Combo1()->List(0) + "\"";
     },
     "row 0 \" \""},
    {"production log, totals", "drive_c/SDSCT104",
     [](const std::string&) { return ErrorOf(ShowProductionTotals); }, "log cannot be opened"},
    {"production log, a record", "drive_c/SDSCT104",
     [](const std::string&) { return ErrorOf(LogImageCreated); }, "log cannot be opened"},
    {"production log, the check before a disc", "drive_c/SDSCT104",
     [](const std::string&) { return ErrorOf(CheckProductionLogOpens); }, "log cannot be opened"},
    {"DiscCounter", "DiscCounter",
     [](const std::string&) {
       fs::remove(win::AppHostPath() + "/drive_c/SDSCT104");
       const std::string error = ErrorOf(SeedProductionLog);
       return error + (fs::exists(win::AppHostPath() + "/drive_c/SDSCT104") ? ", log made" : "");
     },
     "error 75"},
    {"VOB", "/work/movie.vob",
     [](const std::string& host) {
       NoStop sink;
       NavScanResult r = ScanNavPackFiles({win::FromHost(host)}, sink);
       return std::string(r.end == NavScanEnd::Failed ? "failed" : "read");
     },
     "failed"},
    {"image", "/work/job.dvi",
     [](const std::string& host) { return std::to_string(Recorder().RecordImage(win::FromHost(host), 0, 0, 0)); },
     "-3"},  // " Failed to open file"
    {"logo clip", "/work/logo/VTS_01_0.VOB",
     [](const std::string& host) {
       win::SHFILEOPSTRUCTA op;
       op.pFrom = win::FromHost(host);
       op.pTo = win::AppPath() + "\\MENU_VOB\\Sample9\\VTS_01_0.VOB";
       op.fFlags = win::FOF_SILENT;
       return std::to_string(win::SHFileOperationA(op));
     },
     std::to_string(win::DE_INVALIDFILES)},
    {"registry store", "registry.txt",
     [](const std::string&) {
       return ReadRegistryValue(win::HKEY_LOCAL_MACHINE, kEncoderSoftwareKey, kEncoderSoftwareValue);
     },
     "Not Found"},
    {"board file", std::string(kInstalled) + "/HvVencMan.txt",
     [](const std::string&) {
       ReadBoardSerial();
       return DVD_copy_right_state().SN_number;
     },
     "00001"},  // the unreadable board's serial
};

class ReadPaths : public StrellTest {
protected:
  // Runs `read` in a child process; what it returned, or nullopt when it was
  // still running after the limit (then it is killed).
  std::optional<std::string> InChild(const std::function<std::string()>& read) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      std::string said;
      try {
        said = read();
      } catch (const std::exception& e) {
        said = std::string("threw: ") + e.what();
      }
      for (size_t done = 0; done < said.size();) {
        const ssize_t n = ::write(out[1], said.data() + done, said.size() - done);
        if (n <= 0) break;
        done += size_t(n);
      }
      ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    bool ended = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < limit) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n > 0) said.append(buf, size_t(n));
      else ended = true;
    }
    ::close(out[0]);
    if (!ended) ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!ended) return std::nullopt;
    return said;
  }
};

TEST_F(ReadPaths, EachReaderRefusesWhatIsNotAFileWithoutWaiting) {
  for (const ReadPath& path : kReadPaths) {
    const std::string host = path.at[0] == '/' ? Tmp() + path.at : Home() + "/" + path.at;
    // The shipped file goes back after its cases, so the next reader finds the
    // program folder whole.
    const std::string shipped = Tmp() + "/shipped";
    std::error_code ec;
    const bool hadFile = fs::is_regular_file(host) && fs::copy_file(host, shipped, ec);
    for (Kind kind : {Kind::Fifo, Kind::Folder, Kind::Device}) {
      SCOPED_TRACE(std::string(path.name) + " as a " + KindName(kind));
      Plant(kind, host);
      const std::optional<std::string> said = InChild([&] { return path.read(host); });
      if (!said) {
        ADD_FAILURE() << "the reader still waits";
        continue;
      }
      EXPECT_EQ(*said, path.failure);
      EXPECT_TRUE(StillPlanted(kind, host)) << "a reader replaced what it could not read";
    }
    fs::remove_all(host);
    if (hadFile) fs::rename(shipped, host);
  }
}

}  // namespace
