/*
 * Answers the board manager's C calls from a text file instead of hardware: the registry names the
 * install folder and the board file there lists the boards. hvInitManager has to succeed first, as
 * it loads the file into g_setup; hvScanHV then copies the boards into the caller's table until
 * hvExitManager ends the session. One mutex guards the shared state, so calls from several threads
 * run one after another.
 */
#include "platform/hvvencman/hvvencman.h"

#include <charconv>
#include <cstring>
#include <mutex>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "platform/win_paths.h"
#include "platform/win_registry.h"

#define HV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Board {
  uint32_t serial = 0;
  uint32_t word = 0;
};

struct Setup {
  std::vector<Board> boards;
  // Codes that the board file can make hvInitManager and hvScanHV return; 0 lets the call go on.
  int32_t init = 0, scan = 0;
};

std::mutex g_mu;
bool g_started = false;
Setup g_setup;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

// A 32-bit value written in decimal (a sign allowed) or 0x hexadecimal.
std::optional<uint32_t> Number(std::string_view text) {
  text = Trim(text);
  int base = 10;
  bool negative = false;
  // A bare "0x" is too short for this branch and fails as decimal, because the "x" is left over.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // The whole text has to be used up. from_chars takes no sign for an unsigned type, so "--5" and
  // "0x-5" are refused as well.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The 64-bit value shows what would not fit: down to -2147483648 with a sign, up to 4294967295
  // without. "-1" becomes 0xFFFFFFFF.
  if (negative ? v > 0x80000000u : v > 0xFFFFFFFFu) return std::nullopt;
  return negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
}

std::optional<std::string> BoardFileHost() {
  win::HKEY key = 0;
  std::string folder;
  uint32_t type = 0;
  long rc = win::RegOpenKeyA(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info",
                             &key);
  if (rc == win::ERROR_SUCCESS) rc = win::RegQueryValueExA(key, "InstallDir", &type, &folder, nullptr);
  win::RegCloseKey(key);
  // InstallDir has to be a text value; a number or binary data counts as no board file.
  if (rc != win::ERROR_SUCCESS || type == win::REG_DWORD || type == win::REG_BINARY) return std::nullopt;
  return win::TryToHost(win::JoinPath(folder, hv::kBoardFileName));
}

// The board file's setup, or the code that the start then fails with.
int32_t LoadSetup(Setup* setup) {
  auto host = BoardFileHost();
  if (!host) return hv::kNoBoardFile;
  std::string text;
  if (!win::ReadRegularFile(*host, &text)) return hv::kNoBoardFile;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = Trim(line);
    if (l.empty() || l[0] == ';' || l[0] == '#') continue;
    size_t eq = l.find('=');
    // One malformed line or unknown key fails the whole file, so a typing error does not pass as a
    // missing board.
    if (eq == std::string_view::npos) return hv::kBadBoardFile;
    std::string key = Lower(Trim(l.substr(0, eq)));
    std::string_view value = l.substr(eq + 1);
    if (key == "board") {
      size_t comma = value.find(',');
      auto serial = Number(value.substr(0, comma));
      // The second number is optional: "board=0x10,5" gives serial 16 and word 5, "board=16" gives
      // word 0. A comma with nothing after it is an error.
      auto word = comma == std::string_view::npos ? std::optional<uint32_t>(0) : Number(value.substr(comma + 1));
      if (!serial || !word) return hv::kBadBoardFile;
      setup->boards.push_back({*serial, *word});
    } else if (key == "init" || key == "scan") {
      auto code = Number(value);
      if (!code) return hv::kBadBoardFile;
      (key == "init" ? setup->init : setup->scan) = int32_t(*code);
    } else {
      return hv::kBadBoardFile;
    }
  }
  return 0;
}

void Put32(uint8_t* at, uint32_t v) {
  // Lowest byte first, whatever the host's byte order and the alignment of the table: 0x12345678
  // is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

HV_EXPORT int32_t hvInitManager(int32_t* handle, int32_t /*flags*/) {
  std::lock_guard lock(g_mu);
  if (!handle) return hv::kBadArgument;
  if (g_started) return hv::kAlreadyStarted;
  // Filled locally, so a file that fails halfway leaves g_setup untouched and the start can be
  // tried again.
  Setup setup;
  if (int32_t rc = LoadSetup(&setup)) return rc;
  if (setup.init != 0) return setup.init;
  g_setup = std::move(setup);
  g_started = true;
  *handle = 1;
  return 0;
}

HV_EXPORT int32_t hvScanHV(int32_t capacity, void* table, int16_t* count) {
  std::lock_guard lock(g_mu);
  if (!g_started) return hv::kNotStarted;
  if (!table || !count || capacity < 1) return hv::kBadArgument;
  if (g_setup.scan != 0) return g_setup.scan;
  // The count goes out as 16 bits, hence the INT16_MAX limit. capacity is at least 1 here, so the
  // conversion to size_t cannot wrap. Boards beyond the limit are left out without an error.
  size_t n = std::min(g_setup.boards.size(), size_t(std::min<int32_t>(capacity, INT16_MAX)));
  auto* entries = static_cast<uint8_t*>(table);
  // Clears just the n entries that are filled, so bytes of an entry that are not set below read as
  // 0 and the rest of the table is not touched.
  std::memset(entries, 0, n * hv::kEntrySize);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* e = entries + i * hv::kEntrySize;
    Put32(e, uint32_t(i));
    Put32(e + 4, g_setup.boards[i].serial);
    Put32(e + 8, g_setup.boards[i].word);
  }
  *count = int16_t(n);
  return 0;
}

HV_EXPORT int32_t hvExitManager() {
  std::lock_guard lock(g_mu);
  // Succeeds without a prior start too. g_setup keeps its old contents, which cannot be read until
  // the next hvInitManager replaces them.
  g_started = false;
  return 0;
}
