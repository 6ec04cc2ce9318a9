/*
 * Resolves a library and entry point name to a function address, loading the library when it is
 * first needed. BindProc looks in the cache of resolved entry points, then in the cache of open
 * libraries, and only then has Open search the folders; the name is mapped to its plain export
 * just before the symbol lookup. One mutex guards both caches and the test folder. Handles are
 * never closed, which keeps the cached addresses valid.
 */
#include "platform/win_dll.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vb_error.h"

namespace win {
namespace {

// Decorated stdcall names the program binds, and the plain C names our
// libraries export.
constexpr std::pair<std::string_view, std::string_view> kDecorated[] = {
    {"_Dt_GetNumOfLBOnDisk@4", "Dt_GetNumOfLBOnDisk"},
    {"_GetCksum@8", "GetCksum"},
    {"_Halv_FileRead@4", "Halv_FileRead"},
    {"_Halv_FileWrite@4", "Halv_FileWrite"},
    {"_Halv_SetVobFilePath@4", "Halv_SetVobFilePath"},
    {"_Halv_SetVideoBitrate@4", "Halv_SetVideoBitrate"},
    {"_Halv_SetAudioFormat@4", "Halv_SetAudioFormat"},
    {"_Halv_SetVideoPreference@4", "Halv_SetVideoPreference"},
    {"_Halv_SetDuration@12", "Halv_SetDuration"},
    {"_kqchk_GetSerialNo@12", "kqchk_GetSerialNo"},
};

std::mutex g_mu;
std::map<std::string, void*> g_libraries;              // by folded library name
// Keyed by folded library name and the entry name as the caller wrote it, so a decorated name and
// its plain form get separate entries.
std::map<std::pair<std::string, std::string>, void*> g_procs;
std::string g_testFolder;

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

// "DiskTool", "DiskTool.dll" -> "DiskTool"; empty for a name that is not a
// plain library name (no folders: only our own libraries are ever loaded).
std::string BaseName(std::string_view library) {
  // The suffix is matched in any case: "DiskTool.DLL" has 12 characters and is cut to the first 8.
  // A name that is just ".dll" is too short to be cut.
  std::string n(library);
  if (n.size() > 4 && Fold(n.substr(n.size() - 4)) == ".dll") n.resize(n.size() - 4);
  if (n.empty() || n.find_first_of("/\\") != std::string::npos || n == "." || n == "..") return {};
  return n;
}

std::string ExeFolder() {
  Dl_info info{};
  // The folder of the executable; dladdr on main's image would name a shared
  // object when we are one, so /proc/self/exe comes first.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path().string();
  if (dladdr(reinterpret_cast<void*>(&ExeFolder), &info) && info.dli_fname)
    return std::filesystem::path(info.dli_fname).parent_path().string();
  return {};
}

// Returns null with the loader's message in *error when nothing could be loaded. The file name
// keeps the caller's spelling although the cache key is folded, so on a case-sensitive file system
// the call that first loads a library must spell it as the file does.
void* Open(const std::string& base, std::string* error) {
  std::string file = "lib" + base + ".so";
  std::vector<std::string> folders;
  if (!g_testFolder.empty()) folders.push_back(g_testFolder);
  if (std::string exe = ExeFolder(); !exe.empty()) folders.push_back(exe);
  if (const char* env = std::getenv("STRELL_LIB_PATH")) {
    std::string list = env;
    size_t i = 0;
    // Empty entries are skipped: "/a::/b" yields "/a" and "/b". The last entry has no colon, so
    // the end of the list closes it.
    while (i <= list.size()) {
      size_t j = list.find(':', i);
      if (j == std::string::npos) j = list.size();
      if (j > i) folders.push_back(list.substr(i, j - i));
      i = j + 1;
    }
  }
  for (const auto& folder : folders) {
    std::string path = folder + "/" + file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols from serving later loaded ones.
    if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    if (const char* e = dlerror()) *error = e;
    return nullptr;  // present but broken: say so rather than load another one
  }
  // Without a slash in the name, dlopen goes through the loader's own search path.
  if (void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
  if (const char* e = dlerror()) *error = e;
  return nullptr;
}

}  // namespace

// The result points into the static table or into the caller's own text, so it must not outlive
// the name passed in.
std::string_view PlainExportName(std::string_view name) {
  for (const auto& [decorated, plain] : kDecorated)
    if (decorated == name) return plain;
  return name;
}

void* BindProc(std::string_view library, std::string_view name) {
  std::lock_guard lock(g_mu);
  std::string base = BaseName(library);
  std::string key = Fold(base);
  // An empty base name cannot be found here, since the check below throws before anything is
  // stored under it.
  if (auto it = g_procs.find({key, std::string(name)}); it != g_procs.end()) return it->second;
  if (base.empty()) throw vb::RuntimeError(vb::ErrDllNotFound, "File not found: " + std::string(library));

  void* handle = nullptr;
  if (auto it = g_libraries.find(key); it != g_libraries.end()) {
    handle = it->second;
  } else {
    std::string error;
    handle = Open(base, &error);
    if (!handle)
      throw vb::RuntimeError(vb::ErrDllNotFound,
                             "File not found: " + base + (error.empty() ? "" : " (" + error + ")"));
    // Kept before the entry point is looked up, so a missing entry point does not cause the
    // library to be searched for again.
    g_libraries[key] = handle;
  }
  std::string plain(PlainExportName(name));
  dlerror();
  void* proc = dlsym(handle, plain.c_str());
  if (!proc)
    throw vb::RuntimeError(vb::ErrEntryPointNotFound,
                           "Can't find DLL entry point " + std::string(name) + " in " + base);
  // Only successes are stored; a failed bind is tried afresh at the next call.
  g_procs[{key, std::string(name)}] = proc;
  return proc;
}

// Affects libraries not opened yet; those already in the cache keep their handle.
void SetLibrarySearchFolderForTests(std::string_view hostFolder) {
  std::lock_guard lock(g_mu);
  g_testFolder = std::string(hostFolder);
}

}  // namespace win
