#include "platform/win_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/drive_table.h"
#include "platform/vb_error.h"

#ifndef STRELL_DEFAULT_TEMPLATES
#define STRELL_DEFAULT_TEMPLATES ""
#endif

namespace fs = std::filesystem;

namespace win {
namespace {

std::recursive_mutex g_mu;
std::string g_home;       // cached program folder (host)
bool g_initialized = false;
std::string g_templates;  // set by SetTemplatesHostPath

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool Exists(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

std::string ExeFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::string TemplatesFolder() {
  if (!g_templates.empty()) return g_templates;
  std::string beside = ExeFolder() + "/templates";
  if (!ExeFolder().empty() && fs::is_directory(beside)) return beside;
  return STRELL_DEFAULT_TEMPLATES;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The stored name of `name` in the host folder `dir`: the exact name when it
// exists, else the first (in byte order) whose ASCII-folded spelling matches.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& name) {
  if (Exists(JoinHost(dir, name))) return name;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (EqualFold(n, name) && (!best || n < *best)) best = std::string(n);
  }
  closedir(d);
  return best;
}

struct Resolved {
  char letter = 0;
  std::string host;           // host path
  std::vector<std::string> parts;  // components, stored spelling where they exist
  bool exists = true;         // every component was found
  bool trailing = false;      // the Windows path ended in "\"
};

// Splits "X:\a\b" and walks it through the drive table; nullopt for a path
// without a drive letter or with an unmapped drive.
std::optional<Resolved> Resolve(std::string_view winPath) {
  std::string p = CollapseSeparators(winPath);
  if (p.size() < 2 || !IsLetter(p[0]) || p[1] != ':') return std::nullopt;
  auto root = DriveHostFolder(p.substr(0, 1));
  if (!root) return std::nullopt;
  Resolved r;
  r.letter = Upper(p[0]);
  std::string rest = p.substr(2);
  r.trailing = rest.size() > 1 && rest.back() == '\\';
  std::vector<std::string> hostParts;
  size_t i = 0;
  while (i < rest.size()) {
    size_t j = rest.find('\\', i);
    if (j == std::string::npos) j = rest.size();
    std::string comp = rest.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!r.parts.empty()) r.parts.pop_back();
      continue;
    }
    r.parts.push_back(comp);
  }
  // Walk again so ".." never looks up a name that a later part removed.
  std::string cur = *root;
  for (auto& comp : r.parts) {
    if (r.exists) {
      if (auto m = MatchEntry(cur, comp)) comp = *m;
      else r.exists = false;
    }
    cur = JoinHost(cur, comp);
  }
  r.host = cur;
  if (r.trailing && !r.parts.empty()) r.host += "/";
  return r;
}

// Copies `from` to `target` under a temporary name first, so an interrupted
// seed is redone whole. What is there already is never overwritten; below
// drive_c/ and help/ the shipped tree is merged into the operator's own, one missing
// entry at a time, so a C: drive made earlier still gets the encoder software.
void SeedEntry(const fs::path& from, const std::string& target, bool merge) {
  std::error_code ec;
  if (Exists(target)) {
    if (!merge || !fs::is_directory(from, ec) || !fs::is_directory(target, ec)) return;
    for (const auto& e : fs::directory_iterator(from, ec))
      SeedEntry(e.path(), JoinHost(target, e.path().filename().string()), true);
    return;
  }
  fs::path t(target);
  std::string tmp = (t.parent_path() / (".seed-" + t.filename().string())).string();
  fs::remove_all(tmp, ec);
  fs::copy(from, tmp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec) fs::rename(tmp, target, ec);
  if (ec) {
    std::fprintf(stderr, "strell: cannot seed %s: %s\n", target.c_str(), ec.message().c_str());
    fs::remove_all(tmp, ec);
  }
}

void SeedFromTemplates(const std::string& home) {
  std::string from = TemplatesFolder();
  std::error_code ec;
  if (from.empty() || !fs::is_directory(from, ec)) return;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    std::string name = e.path().filename().string();
    SeedEntry(e.path(), JoinHost(home, name), name == "drive_c" || name == "help");
  }
}

// The encoder program is built beside the station; the shipped encoder
// software's folder holds a link to it under the name the station starts. An
// operator's own file there stays; a link left dangling by a moved build is
// renewed.
void LinkEncoderProgram(const std::string& home) {
  std::string built = JoinHost(ExeFolder(), kEncoderProgramBuilt);
  std::string folder = JoinHost(home, kEncoderSoftwareHostFolder);
  std::string link = JoinHost(folder, kEncoderProgramFile);
  std::error_code ec;
  if (ExeFolder().empty() || !fs::is_regular_file(built, ec) || !fs::is_directory(folder, ec)) return;
  if (Exists(link)) {
    if (fs::exists(link, ec) || !fs::is_symlink(link, ec)) return;
    fs::remove(link, ec);
  }
  fs::create_symlink(built, link, ec);
}

void MakeDefaultDriveTable(const std::string& home) {
  std::string dir = home + "/dosdevices";
  if (Exists(dir)) return;  // the operator's own table stays as it is
  std::error_code ec;
  fs::create_directories(home + "/drive_c", ec);
  std::string tmp = home + "/.dosdevices-new";
  fs::remove_all(tmp, ec);
  fs::create_directory(tmp, ec);
  fs::create_symlink("../drive_c", tmp + "/c:", ec);
  fs::create_symlink("/", tmp + "/z:", ec);
  fs::rename(tmp, dir, ec);
  if (ec) std::fprintf(stderr, "strell: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
}

std::string HomeLocked() {
  if (g_home.empty()) {
    fs::path p = fs::absolute(drives::ProgramFolder()).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    g_home = s;
  }
  return g_home;
}

void InitLocked() {
  std::string home = HomeLocked();
  g_initialized = true;
  // The DiskTool library finds the drive table through the environment; a
  // relative $STRELL_HOME must not change meaning when the working folder does.
  const char* env = std::getenv("STRELL_HOME");
  if (env && *env && env[0] != '/') setenv("STRELL_HOME", home.c_str(), 1);
  try {
    std::error_code ec;
    fs::create_directories(home, ec);
    if (ec) {
      std::fprintf(stderr, "strell: cannot create the program folder %s: %s\n", home.c_str(),
                   ec.message().c_str());
      return;
    }
    SeedFromTemplates(home);
    MakeDefaultDriveTable(home);
    LinkEncoderProgram(home);
  } catch (const std::exception& e) {
    // Start-up goes on; the missing files are reported where they are used.
    std::fprintf(stderr, "strell: cannot prepare the program folder %s: %s\n", home.c_str(), e.what());
  }
}

// The relative part of `path` below `base` (both lexically normal, absolute),
// nullopt when `path` is not inside `base`.
std::optional<std::string> Below(const std::string& base, const std::string& path) {
  if (base == "/") return path.substr(1);
  if (path == base) return std::string();
  if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
    return path.substr(base.size() + 1);
  return std::nullopt;
}

std::string Normal(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string AppHostPath() {
  std::lock_guard lock(g_mu);
  std::string home = HomeLocked();
  if (!g_initialized) InitLocked();
  return home;
}

std::string AppPath() {
  std::string w = FromHost(AppHostPath());
  while (w.size() > 3 && w.back() == '\\') w.pop_back();
  return w;
}

void SetTemplatesHostPath(const std::string& host) {
  std::lock_guard lock(g_mu);
  g_templates = host;
}

void InitProgramFolder() {
  std::lock_guard lock(g_mu);
  InitLocked();
}

void ResetForTests() {
  std::lock_guard lock(g_mu);
  g_home.clear();
  g_initialized = false;
  g_templates.clear();
}

std::string CollapseSeparators(std::string_view winPath) {
  std::string out;
  out.reserve(winPath.size());
  for (char c : winPath) {
    if (c == '/') c = '\\';
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> TryToHost(std::string_view winPath) {
  auto r = Resolve(winPath);
  if (!r) return std::nullopt;
  return r->host;
}

std::string ToHost(std::string_view winPath) {
  auto h = TryToHost(winPath);
  if (!h) throw vb::RuntimeError(vb::ErrPathNotFound, "Path not found: " + std::string(winPath));
  return *h;
}

std::string FromHost(std::string_view hostPath) {
  if (hostPath.empty()) return {};
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(std::string(hostPath)), ec);
  if (ec) return {};
  bool trailing = hostPath.size() > 1 && hostPath.back() == '/';
  std::string plain = Normal(abs);
  std::string canon = Normal(fs::weakly_canonical(abs, ec));
  if (ec) canon = plain;

  // Only the program's own drive table: virtual drives come and go, a path
  // kept in the state must outlive them.
  size_t bestLen = 0;
  char bestLetter = 0;
  std::string bestRest;
  for (char c = 'a'; c <= 'z'; ++c) {
    auto d = drives::LookupDosDevices(c);
    if (!d || d->host.empty()) continue;
    std::string base = Normal(d->host);
    std::string baseCanon = Normal(fs::weakly_canonical(d->host, ec));
    if (ec) baseCanon = base;
    for (const auto& [b, p] : {std::pair{base, plain}, std::pair{baseCanon, canon}}) {
      auto rest = Below(b, p);
      if (rest && (bestLetter == 0 || b.size() > bestLen)) {
        bestLen = b.size();
        bestLetter = c;
        bestRest = *rest;
      }
    }
  }
  if (!bestLetter) return {};
  std::string w;
  w += Upper(bestLetter);
  w += ":\\";
  for (char ch : bestRest) w += (ch == '/') ? '\\' : ch;
  if (trailing && !bestRest.empty()) w += '\\';
  return w;
}

std::optional<std::string> FindStoredName(std::string_view winPath) {
  auto r = Resolve(winPath);
  if (!r || !r->exists) return std::nullopt;
  std::string w;
  w += r->letter;
  w += ":\\";
  for (size_t i = 0; i < r->parts.size(); ++i) {
    if (i) w += '\\';
    w += r->parts[i];
  }
  if (r->trailing && !r->parts.empty()) w += '\\';
  return w;
}

std::optional<std::string> DriveHostFolder(std::string_view drive) {
  if (drive.empty() || !IsLetter(drive[0])) return std::nullopt;
  if (drive.size() > 1 && drive[1] != ':') return std::nullopt;
  auto d = drives::Lookup(drive[0]);
  if (!d || d->host.empty()) return std::nullopt;
  return d->host;
}

unsigned GetDriveTypeA(std::string_view root) {
  std::string r = CollapseSeparators(root);
  if (r.empty() || !IsLetter(r[0])) return DRIVE_NO_ROOT_DIR;
  if (r.size() > 1 && (r[1] != ':' || r.size() > 3 || (r.size() == 3 && r[2] != '\\')))
    return DRIVE_NO_ROOT_DIR;
  auto d = drives::Lookup(r[0]);
  if (!d) return DRIVE_NO_ROOT_DIR;
  if (!d->device.empty()) {
    std::string dev = d->device;
    std::string base = dev.substr(dev.find_last_of("/\\") + 1);
    std::string low;
    for (char c : base) low += Fold(c);
    auto starts = [&](const char* pre) { return low.rfind(pre, 0) == 0; };
    if (starts("sr") || starts("scd") || starts("cdrom") || starts("dvd")) return DRIVE_CDROM;
    if (starts("fd") || starts("floppy")) return DRIVE_REMOVABLE;
    if (starts("ram")) return DRIVE_RAMDISK;
    if (starts("harddisk") || starts("sd") || starts("nvme") || starts("hd")) return DRIVE_FIXED;
    if (d->host.empty()) return DRIVE_UNKNOWN;
  }
  struct stat st;
  if (stat(d->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
  return DRIVE_FIXED;
}

bool SameFile(std::string_view winPathA, std::string_view winPathB) {
  auto a = TryToHost(winPathA), b = TryToHost(winPathB);
  if (!a || !b) return false;
  struct stat sa, sb;
  if (stat(a->c_str(), &sa) != 0 || stat(b->c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string FileNamePart(std::string_view winPath) {
  size_t i = winPath.find_last_of("\\/");
  return std::string(i == std::string_view::npos ? winPath : winPath.substr(i + 1));
}

std::string FolderPart(std::string_view winPath) {
  size_t i = winPath.find_last_of("\\/");
  if (i == std::string_view::npos) return {};
  return std::string(winPath.substr(0, i));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  if (folder.empty()) return std::string(name);
  return std::string(folder) + "\\" + std::string(name);
}

}  // namespace win
