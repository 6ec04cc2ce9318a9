#include "strell_test.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/statvfs.h>

#include "platform/vb_app.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace fs = std::filesystem;

std::string SourceDir() {
  const char* e = std::getenv("STRELL_SOURCE_DIR");
  return e ? e : STRELL_SOURCE_DIR;
}
std::string BinDir() {
  const char* e = std::getenv("STRELL_BIN_DIR");
  return e ? e : STRELL_BIN_DIR;
}

int RunCommand(const std::string& cmd, std::string* out) {
  std::string full = cmd + " 2>&1";
  FILE* p = popen(full.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::string text;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  int rc = pclose(p);
  if (out) *out = text;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void StrellTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "strell-test-XXXXXX").string();
  tmp_ = mkdtemp(pattern.data());
  home_ = tmp_ + "/home";
  fs::create_directories(tmp_ + "/work");
  setenv("STRELL_HOME", home_.c_str(), 1);
  // Virtual drives of this test only (the run-time drive table's parent).
  setenv("STRELL_RUNTIME_DIR", (tmp_ + "/run").c_str(), 1);
  vb::Form::UnloadAllForTests();
  win::ResetForTests();
  win::SetTemplatesHostPath(SourceDir() + "/templates");
  win::InitProgramFolder();
  vb::SetTimeScale(1000.0);
  vb::SetAppTitle("Strell-DVD 1.04");
  vb::ResetInstanceLockForTests();
  vb::SetEndProcessHookForTests([](int code) { throw EndProcessCalled{code}; });
  script_ = {};
  script_.onUnscripted = [](const std::string& what) { ADD_FAILURE() << "unscripted dialog: " << what; };
  vb::SetDialogScript(&script_);
}

void StrellTest::TearDown() {
  vb::Form::UnloadAllForTests();
  vb::SetDialogScript(nullptr);
  vb::ResetInstanceLockForTests();
  std::error_code ec;
  if (!std::getenv("STRELL_KEEP_TMP")) fs::remove_all(tmp_, ec);
}

std::string StrellTest::Win(const std::string& hostPath) { return win::FromHost(hostPath); }

std::vector<std::string> StrellTest::BoxTexts() const {
  std::vector<std::string> v;
  for (auto& b : script_.log) v.push_back(b.text);
  return v;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string StartUpSteps(const std::string& hostHome) {
  // The work folder kept in the settings file, on the drives a fresh program
  // folder has (C: its drive_c, Z: the root).
  fs::path at = hostHome;
  std::ifstream keeper(hostHome + "/parameter_keeper", std::ios::binary);
  std::string line;
  if (std::getline(keeper, line) && line.size() > 4 && line[0] == '"' && line[2] == ':') {
    std::string rest = line.substr(4, line.find('"', 1) - 4);
    for (char& c : rest)
      if (c == '\\') c = '/';
    const char drive = char(std::toupper(static_cast<unsigned char>(line[1])));
    if (drive == 'Z') at = "/" + rest;
    if (drive == 'C') at = hostHome + "/drive_c/" + rest;
  }
  std::error_code ec;
  while (!fs::exists(at, ec) && at.has_parent_path() && at != at.parent_path()) at = at.parent_path();
  struct statvfs s {};
  const bool small = statvfs(at.c_str(), &s) != 0 ||
                     double(s.f_bavail) * double(s.f_frsize) / 1000000.0 < 8000.0;
  return std::string("click:DVD_copy_right.Command1;click:Keep_copy_info.Command1;click:Set_region_code.Command2;") +
         (small ? "answer:6;" : "") +
         "click:Set_work_directory.Command2;until:DVD_KEL_main.StatusBar2=Encoder has been initialized;";
}

SmallDisk::SmallDisk(const std::string& hostFolder, long long bytes) : folder_(hostFolder) {
  std::filesystem::create_directories(hostFolder);
  if (::geteuid() != 0) return;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  mounted_ = ::mount("tmpfs", hostFolder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

Immutable::Immutable(const std::string& hostPath) : path_(hostPath) {
  set_ = RunCommand("chattr +i '" + path_ + "'") == 0;
}

Immutable::~Immutable() {
  if (set_) RunCommand("chattr -i '" + path_ + "'");
}

NameHeldElsewhere::NameHeldElsewhere(const std::string& winPath) {
  int held[2];
  EXPECT_EQ(::pipe(held), 0);
  EXPECT_EQ(::pipe(release_), 0);
  pid_ = ::fork();
  if (pid_ == 0) {
    auto lock = win::NameLock::TryHold(winPath);
    char c = lock ? 'y' : 'n';
    [[maybe_unused]] ssize_t w = ::write(held[1], &c, 1);
    [[maybe_unused]] ssize_t r = ::read(release_[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  EXPECT_EQ(::read(held[0], &c, 1), 1);
  EXPECT_EQ(c, 'y') << "the other process could not take the lock of " << winPath;
  ::close(held[0]);
  ::close(held[1]);
}

void NameHeldElsewhere::Release() {
  if (pid_ <= 0) return;
  [[maybe_unused]] ssize_t w = ::write(release_[1], "x", 1);
  ::waitpid(pid_, nullptr, 0);
  ::close(release_[0]);
  ::close(release_[1]);
  pid_ = -1;
}

void WriteTinyDiscImage(const std::string& hostPath, size_t sectors) {
  std::string bytes(std::max<size_t>(sectors, 17) * 2048, '\0');
  bytes[16 * 2048] = 1;
  bytes.replace(16 * 2048 + 1, 5, "CD001");
  bytes[16 * 2048 + 6] = 1;
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}
