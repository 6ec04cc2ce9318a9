/*
 * Keeps drive letter definitions as symbolic links in a runtime folder, with a sidecar file beside
 * each link holding the device text as it was defined. DefineDosDeviceA splits into Define and
 * Remove, and both query calls read through Definition. The link is what makes a letter defined;
 * the sidecar only preserves its wording. Letters of the drive table can be queried, but are
 * neither redefined nor removed here.
 */
#include "platform/win_dosdev.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/drive_table.h"
#include "platform/win_paths.h"

namespace win {
namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool StartsWithFold(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  return true;
}

// 'A'..'Z' for "K:" / "k:", 0 for anything else.
char LetterOf(std::string_view name) {
  // Exactly two characters are accepted, so "K:\" and "K" both give 0.
  if (name.size() != 2 || name[1] != ':') return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = char(c - 32);
  return (c >= 'A' && c <= 'Z') ? c : 0;
}

// The letter is lower-cased in the file name: 'K' is the link "k:" with the sidecar "k:.target".
std::string LinkPath(char letter) { return drives::RuntimeFolder() + "/" + Fold(letter) + ":"; }
std::string SidecarPath(char letter) { return LinkPath(letter) + ".target"; }

// Gives an empty string when the file is missing or its first line does not start with a
// backslash; Definition then falls back to the link.
std::string ReadSidecar(char letter) {
  std::ifstream in(SidecarPath(letter), std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line.empty() || line[0] != '\\') return {};
  return line;
}

// Device text of a disk of dosdevices/: numbered by its place among the disks
// of its kind, as Windows numbers volumes.
std::string DiskDeviceText(char letter) {
  // Counts the earlier letters of the same type. With C and D both fixed disks, D has one before
  // it and becomes HarddiskVolume2, as volumes count from 1 while the other kinds count from 0.
  // The number is worked out at each query, so it shifts when an earlier letter comes or goes.
  unsigned type = GetDriveTypeA(std::string(1, letter) + ":");
  int index = 0;
  for (char c = 'A'; c < letter; ++c)
    if (drives::LookupDosDevices(c) && GetDriveTypeA(std::string(1, c) + ":") == type) ++index;
  switch (type) {
    case DRIVE_CDROM: return "\\Device\\CdRom" + std::to_string(index);
    case DRIVE_REMOVABLE: return "\\Device\\Floppy" + std::to_string(index);
    default: return "\\Device\\HarddiskVolume" + std::to_string(index + 1);
  }
}

// A runtime link wins over the drive table. Its text comes from the lookup's device field, else
// the sidecar, else the link's host path turned into a Windows path, or left as it is when it has
// no Windows form.
std::optional<std::string> Definition(char letter) {
  if (auto d = drives::LookupRuntime(letter)) {
    if (!d->device.empty()) return d->device;
    std::string text = ReadSidecar(letter);
    if (!text.empty()) return text;
    std::string w = FromHost(d->host);  // a letter some other program linked
    return "\\??\\" + (w.empty() ? d->host : w);
  }
  if (drives::LookupDosDevices(letter)) return DiskDeviceText(letter);
  return std::nullopt;
}

int Remove(unsigned flags, char letter, std::string_view target) {
  auto d = drives::LookupRuntime(letter);
  if (!d) return 0;  // undefined, or a disk of the drive table
  // An empty target removes the letter whatever it stands for.
  if (!target.empty()) {
    std::string def = *Definition(letter);
    std::string want = (flags & DDD_RAW_TARGET_PATH) ? std::string(target) : "\\??\\" + std::string(target);
    bool match = (flags & DDD_EXACT_MATCH_ON_REMOVE) ? def.size() == want.size() && StartsWithFold(def, want)
                                                     : StartsWithFold(def, want);
    if (!match) return 0;
  }
  // The link goes first because it decides whether the letter exists; the result of removing the
  // sidecar is ignored, since a letter may have none.
  if (::unlink(LinkPath(letter).c_str()) != 0) return 0;
  ::unlink(SidecarPath(letter).c_str());
  return 1;
}

int Define(unsigned flags, char letter, std::string_view target) {
  // A letter holds one definition at a time: one already in use must be removed before it can be
  // defined again.
  if (target.empty() || drives::Lookup(letter)) return 0;
  std::string text, linkText;
  if (flags & DDD_RAW_TARGET_PATH) {
    text = std::string(target);
    if (StartsWithFold(text, "\\??\\")) {
      auto host = TryToHost(text.substr(4));
      if (!host) return 0;
      linkText = *host;
    } else if (text[0] == '\\') {
      linkText = text;  // a device name: no folder behind it
    } else {
      return 0;
    }
  } else {
    text = "\\??\\" + std::string(target);
    auto host = TryToHost(target);
    if (!host) return 0;
    linkText = *host;
  }
  while (linkText.size() > 1 && linkText.back() == '/') linkText.pop_back();
  // ReadSidecar takes just the first line, so a line break would cut the text short. It is refused
  // before anything is created.
  if (text.find('\n') != std::string::npos || !drives::EnsureRuntimeFolder()) return 0;
  // symlink() claims the letter atomically against a concurrent definer.
  if (::symlink(linkText.c_str(), LinkPath(letter).c_str()) != 0) return 0;
  // Written under another name and then renamed into place, so a reader never finds a half-written
  // sidecar, and a stale one is replaced.
  std::string tmp = SidecarPath(letter) + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text << "\n";
    if (!out) {
      ::unlink(tmp.c_str());
      return 1;  // the definition stands; it reads back from the link itself
    }
  }
  ::rename(tmp.c_str(), SidecarPath(letter).c_str());
  return 1;
}

}  // namespace

std::optional<std::string> QueryDosDevice(std::string_view deviceName) {
  char letter = LetterOf(deviceName);
  if (!letter) return std::nullopt;
  return Definition(letter);
}

unsigned long QueryDosDeviceA(const char* deviceName, char* targetPath, unsigned long ucchMax) {
  if (!deviceName || !targetPath) return 0;
  auto def = QueryDosDevice(deviceName);
  // The two extra bytes are the text's terminator and a second one that ends the list.
  // "\Device\CdRom0" has 14 characters, so it needs room for 16 and returns 16; a smaller buffer
  // is left untouched and gives 0.
  if (!def || def->size() + 2 > ucchMax) return 0;
  std::memcpy(targetPath, def->data(), def->size());
  targetPath[def->size()] = '\0';
  targetPath[def->size() + 1] = '\0';
  return (unsigned long)(def->size() + 2);
}

int DefineDosDeviceA(unsigned flags, const char* deviceName, const char* targetPath) {
  char letter = deviceName ? LetterOf(deviceName) : 0;
  if (!letter) return 0;
  // A null target counts as empty, which Remove takes as any definition and Define refuses.
  std::string_view target = targetPath ? targetPath : "";
  if (flags & DDD_REMOVE_DEFINITION) return Remove(flags, letter, target);
  return Define(flags, letter, target);
}

}  // namespace win
