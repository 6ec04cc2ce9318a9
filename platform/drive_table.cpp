/*
 * Maps a drive letter to a host folder or a device by reading symlinks named after the letter, and
 * measures the free space behind a folder. Lookup takes a run-time entry if there is one and
 * otherwise reads dosdevices. Both table paths are worked out from the environment at each call
 * and no result is cached, so a link that another process changes is seen by the next lookup. A
 * failure comes back as nullopt, an empty text, false or -1, which callers have to check.
 */
#include "platform/drive_table.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace drives {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string h = Env("HOME");
  if (!h.empty()) return h;
  if (passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

// Resolves a symlink's text against the folder that holds the link.
std::string Absolute(const std::string& linkFolder, const std::string& text) {
  if (!text.empty() && text[0] == '/') return text;
  // The path is tidied as text, without touching the disk, so a link to a missing folder still
  // resolves: "../drive_c" in /h/dosdevices gives /h/drive_c.
  return (std::filesystem::path(linkFolder) / text).lexically_normal().string();
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsLink(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target does not exist, such as one holding a
  // raw device name, still counts.
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string ProgramFolder() {
  std::string h = Env("STRELL_HOME");
  if (!h.empty()) return h;
  std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/strell-dvd";
  return HomeDir() + "/.local/share/strell-dvd";
}

std::string RuntimeFolder() {
  std::string base = Env("STRELL_RUNTIME_DIR");
  if (base.empty()) base = Env("XDG_RUNTIME_DIR");
  // A relative base is useless to processes with different working folders. A relative
  // STRELL_RUNTIME_DIR leads straight to TMPDIR here; XDG_RUNTIME_DIR is not tried after it.
  if (base.empty() || base[0] != '/') {
    base = Env("TMPDIR");
    if (base.empty() || base[0] != '/') base = "/tmp";
  }
  return base + "/strell-dvd-" + std::to_string(getuid());
}

bool RuntimeFolderIsSafe() {
  struct stat st;
  // With lstat a symlink put in the folder's place shows up as a link and fails the directory test
  // below.
  if (lstat(RuntimeFolder().c_str(), &st) != 0) return false;
  // 022 are the write bits of group and others: mode 0755 passes, 0775 does not.
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

bool EnsureRuntimeFolder() {
  std::string dir = RuntimeFolder();
  std::string parent = std::filesystem::path(dir).parent_path().string();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  // EEXIST is no failure yet, as the folder may be ours from an earlier run; the check below
  // decides. A parent that could not be created makes mkdir fail here, so ec needs no look.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return RuntimeFolderIsSafe();
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  // readlink does not tell when it cuts a text short, so a completely filled buffer counts as a
  // failure.
  if (n <= 0 || n >= ssize_t(sizeof buf)) return {};
  return std::string(buf, size_t(n));
}

std::optional<Drive> LookupRuntime(char letter) {
  if (!IsLetter(letter) || !RuntimeFolderIsSafe()) return std::nullopt;
  std::string dir = RuntimeFolder();
  std::string link = dir + "/" + Lower(letter) + ":";
  if (!IsLink(link)) return std::nullopt;
  std::string text = ReadLink(link);
  if (text.empty()) return std::nullopt;
  Drive d;
  d.runtime = true;
  if (text[0] == '\\') d.device = text;
  else d.host = Absolute(dir, text);
  return d;
}

std::optional<Drive> LookupDosDevices(char letter) {
  if (!IsLetter(letter)) return std::nullopt;
  std::string dir = ProgramFolder() + "/dosdevices";
  Drive d;
  // The lower-case name is tried first, then the upper-case one. Each field keeps its first hit,
  // so a folder from "d:" and a device from "D::" can end up in the same Drive.
  for (char c : {Lower(letter), char(Lower(letter) - 32)}) {
    std::string mount = dir + "/" + c + ":";
    struct stat st;
    if (d.host.empty() && lstat(mount.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) {
        std::string text = ReadLink(mount);
        if (!text.empty()) d.host = Absolute(dir, text);
      } else if (S_ISDIR(st.st_mode)) {
        d.host = mount;
      }
    }
    // mount already ends in a colon, so this is the "d::" name.
    if (d.device.empty() && IsLink(mount + ":")) {
      std::string text = ReadLink(mount + ":");
      if (!text.empty()) d.device = Absolute(dir, text);
    }
  }
  if (d.host.empty() && d.device.empty()) return std::nullopt;
  return d;
}

std::optional<Drive> Lookup(char letter) {
  if (auto d = LookupRuntime(letter)) return d;
  return LookupDosDevices(letter);
}

std::string DeepestExistingFolder(const std::string& root, const std::string& rest) {
  // The stack of folders entered so far. Its first level is never popped, so ".." cannot climb
  // above root.
  std::vector<std::string> levels{root};
  size_t i = 0;
  while (i < rest.size()) {
    size_t end = rest.find_first_of("\\/", i);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (levels.size() > 1) levels.pop_back();
      continue;
    }
    const std::string& here = levels.back();
    std::string found;
    struct stat st;
    // The exact spelling saves a directory scan and wins over a sibling that differs in case.
    std::string exact = here + "/" + part;
    if (stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      found = exact;
    } else if (DIR* d = opendir(here.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string candidate = here + "/" + e->d_name;
        if (strcasecmp(e->d_name, part.c_str()) == 0 && stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          found = candidate;
          break;
        }
      }
      closedir(d);
    }
    // The first missing level ends the walk: with /r/work present but empty, "\Work\VIDEO_TS\"
    // below /r gives /r/work.
    if (found.empty()) break;
    levels.push_back(found);
  }
  return levels.back();
}

long long FreeBlocks(const std::string& hostFolder) {
  struct statvfs sv;
  if (hostFolder.empty() || statvfs(hostFolder.c_str(), &sv) != 0) return -1;
  unsigned long long frsize = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  // f_bavail counts units of f_frsize: 1000 units of 4096 bytes are 2000 blocks. The 128-bit
  // product cannot overflow, whatever the file system reports.
  unsigned __int128 blocks = (unsigned __int128)sv.f_bavail * frsize / 2048;
  const unsigned __int128 maxBlocks = 0x7FFFFFFF;
  return (long long)(blocks > maxBlocks ? maxBlocks : blocks);
}

}  // namespace drives
