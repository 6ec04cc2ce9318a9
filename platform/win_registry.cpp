/*
 * Answers registry queries from a text file without ever writing to it. Opening a key turns a root
 * or open handle plus a subkey into one folded path, checks that path against the file and stores
 * it under a new handle. A query turns the handle back into its path and parses the file again, so
 * edits show up even on keys already open. The handle table is the only state kept between calls.
 * Each public call holds the mutex throughout; it is not recursive, so the helpers rely on the
 * caller's lock and must not take it.
 */
#include "platform/win_registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/drive_table.h"
#include "platform/regular_file.h"

namespace win {
namespace {

struct Value {
  uint32_t type = REG_SZ;
  // For a REG_DWORD this holds the four bytes as well, so the byte-wise query needs no special
  // case.
  std::string data;  // text or bytes
  uint32_t dword = 0;
  bool raw = false;  // given byte by byte: data is all of it, no terminator added
};

std::mutex g_mu;
std::map<HKEY, std::string> g_open;  // handle -> folded full key path
// Starts at 1 because RegOpenKeyA writes 0 to the result when it fails.
HKEY g_next = 1;

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

std::string RootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "hkey_classes_root";
    case HKEY_CURRENT_USER: return "hkey_current_user";
    case HKEY_LOCAL_MACHINE: return "hkey_local_machine";
    case HKEY_USERS: return "hkey_users";
  }
  return {};
}

// Folded, single "\" between levels, none at the ends; short root names widened.
std::string NormalKey(std::string_view key) {
  // "/" is part of a key's name here, never a separator.
  std::string k;
  for (char c : Fold(key))
    if (c != '\\' || k.empty() || k.back() != '\\') k.push_back(c);
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  static const std::pair<const char*, const char*> shortNames[] = {
      {"hklm", "hkey_local_machine"}, {"hkcu", "hkey_current_user"},
      {"hkcr", "hkey_classes_root"}, {"hku", "hkey_users"}};
  // The short name must end at a "\" or at the end of the key: "hklm\software" is widened,
  // "hklmx\software" is not.
  for (auto [s, l] : shortNames) {
    std::string_view sv = s;
    if (k.compare(0, sv.size(), sv) == 0 && (k.size() == sv.size() || k[sv.size()] == '\\'))
      k = l + k.substr(sv.size());
  }
  return k;
}

bool ParseHex(std::string_view text, uint32_t* out) {
  // Eight hex digits fill 32 bits exactly, so the shift below cannot lose a digit.
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + uint32_t(d);
  }
  *out = v;
  return true;
}

// Empty text gives an empty value and succeeds, but an empty item between two commas fails the
// whole list. Single digits are accepted: "a, ff" gives the bytes 0A FF.
bool ParseBytes(std::string_view text, std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(',', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view byte = text.substr(i, j - i);
    while (!byte.empty() && byte.front() == ' ') byte.remove_prefix(1);
    while (!byte.empty() && byte.back() == ' ') byte.remove_suffix(1);
    uint32_t v;
    if (byte.size() > 2 || !ParseHex(byte, &v)) return false;
    out->push_back(char(v));
    i = j + 1;
  }
  return true;
}

// One pass over the store: the keys present and the values of `wantKey`.
struct Store {
  std::vector<std::string> keys;
  std::map<std::string, Value> values;  // by folded value name, of wantKey only
};

Store Load(const std::string& wantKey) {
  Store s;
  // The folder as the environment names it now, without preparing it: the
  // encoder manager library reads the store too, with a state of its own.
  // A store that cannot be read holds no key, as a missing one.
  std::string text;
  win::ReadRegularFile(drives::ProgramFolder() + "/registry.txt", &text);
  std::istringstream in(text);
  std::string line, key;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == ';' || line[b] == '#') continue;
    std::string_view l = std::string_view(line).substr(b);
    if (l.front() == '[') {
      // Searching from the right lets a key name hold "]". Without a closing bracket the rest of
      // the line is the name.
      size_t e = l.rfind(']');
      key = NormalKey(l.substr(1, e == std::string_view::npos ? l.size() - 1 : e - 1));
      s.keys.push_back(key);
      continue;
    }
    // Every section's name is recorded above, but values are parsed for the wanted key only.
    // Sections that repeat the key add to the same map.
    if (key != wantKey) continue;
    std::string name;
    size_t i = 0;
    if (l.front() == '@') {
      // The default value is stored under the empty name, so a query with an empty valueName finds
      // it.
      i = 1;
    } else if (l.front() == '"') {
      for (i = 1; i < l.size() && l[i] != '"'; ++i) {
        if (l[i] == '\\' && i + 1 < l.size()) ++i;
        name.push_back(l[i]);
      }
      // Steps over the closing quote. If the quote is missing, i ends up past the line's end and
      // the next check drops the line.
      ++i;
    } else {
      continue;
    }
    if (i >= l.size() || l[i] != '=') continue;
    std::string_view rhs = l.substr(i + 1);
    Value v;
    if (rhs.substr(0, 3) == "sz:") {
      v.type = REG_SZ;
      v.data = std::string(rhs.substr(3));
    } else if (rhs.substr(0, 6) == "dword:") {
      v.type = REG_DWORD;
      if (!ParseHex(rhs.substr(6), &v.dword)) continue;
      // Low byte first: dword:00000010 is stored as 10 00 00 00.
      for (int k = 0; k < 4; ++k) v.data.push_back(char((v.dword >> (8 * k)) & 0xFF));
    } else if (rhs.substr(0, 4) == "hex:") {
      v.type = REG_BINARY;
      if (!ParseBytes(rhs.substr(4), &v.data)) continue;
    } else if (rhs.substr(0, 4) == "hex(" && rhs.find("):") != std::string_view::npos) {
      // In "hex(2):43,3a,00" close is 5, so the type is read from "2" and the bytes start at index
      // 7. The type number is hexadecimal.
      size_t close = rhs.find("):");
      if (!ParseHex(rhs.substr(4, close - 4), &v.type) || !ParseBytes(rhs.substr(close + 2), &v.data)) continue;
      v.raw = true;
      // With fewer than four bytes dword stays 0, while data still holds what was given.
      if (v.type == REG_DWORD && v.data.size() >= 4)
        for (int k = 0; k < 4; ++k) v.dword |= uint32_t(uint8_t(v.data[size_t(k)])) << (8 * k);
    } else {
      continue;
    }
    // A later line with the same name replaces the earlier one; a malformed line never gets here,
    // so it leaves the earlier value alone.
    s.values[Fold(name)] = v;
  }
  return s;
}

// A key also exists when only a deeper one is listed: [HKLM\Software\Maker] makes hklm\software
// exist. The "\" test keeps hklm\soft from matching.
bool KeyExists(const Store& s, const std::string& key) {
  for (const auto& k : s.keys)
    if (k == key || (k.size() > key.size() && k.compare(0, key.size(), key) == 0 && k[key.size()] == '\\'))
      return true;
  return false;
}

std::optional<std::string> KeyPath(HKEY key) {
  std::string root = RootName(key);
  if (!root.empty()) return root;
  if (auto it = g_open.find(key); it != g_open.end()) return it->second;
  return std::nullopt;
}

}  // namespace

long RegOpenKeyA(HKEY root, std::string_view subKey, HKEY* result) {
  std::lock_guard lock(g_mu);
  if (result) *result = 0;
  auto base = KeyPath(root);
  if (!base) return ERROR_INVALID_HANDLE;
  // An empty subKey leaves a trailing "\" that NormalKey strips, so the call opens the root or key
  // itself under a new handle.
  std::string full = NormalKey(*base + "\\" + std::string(subKey));
  if (!KeyExists(Load(full), full)) return ERROR_FILE_NOT_FOUND;
  HKEY h = g_next++;
  g_open[h] = full;
  if (result) *result = h;
  return ERROR_SUCCESS;
}

namespace {
// The value of an open key; ERROR_SUCCESS or why there is none.
long FindValue(HKEY key, std::string_view valueName, Value* out) {
  auto path = KeyPath(key);
  if (!path) return ERROR_INVALID_HANDLE;
  // If the key has vanished from the file since it was opened, the map is empty and the result is
  // ERROR_FILE_NOT_FOUND.
  Store s = Load(*path);
  auto it = s.values.find(Fold(valueName));
  if (it == s.values.end()) return ERROR_FILE_NOT_FOUND;
  *out = it->second;
  return ERROR_SUCCESS;
}
}  // namespace

long RegQueryValueExA(HKEY key, std::string_view valueName, uint32_t* type, std::string* sz,
                      uint32_t* dword) {
  std::lock_guard lock(g_mu);
  Value v;
  if (long rc = FindValue(key, valueName, &v)) return rc;
  if (type) *type = v.type;
  if (sz) *sz = v.data;
  if (dword) *dword = v.dword;
  return ERROR_SUCCESS;
}

long RegQueryValueExA(HKEY key, std::string_view valueName, uint32_t* /*reserved*/, uint32_t* type, uint8_t* data,
                      uint32_t* size) {
  std::lock_guard lock(g_mu);
  Value v;
  if (long rc = FindValue(key, valueName, &v)) return rc;
  std::string bytes = v.data;
  // Only "sz:" texts gain a zero here; a raw value must bring its own.
  if (v.type == REG_SZ && !v.raw) bytes.push_back('\0');
  if (type) *type = v.type;
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // The caller's room is saved before *size is overwritten with the need: text "AB" with room for
  // 2 returns ERROR_MORE_DATA, sets *size to 3 and copies nothing.
  uint32_t room = *size;
  *size = uint32_t(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (bytes.size() > room) return ERROR_MORE_DATA;
  std::copy(bytes.begin(), bytes.end(), data);
  return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key) {
  std::lock_guard lock(g_mu);
  // Root handles are never in the table, so closing one succeeds and changes nothing. Closing an
  // opened handle twice gives ERROR_INVALID_HANDLE.
  if (!RootName(key).empty()) return ERROR_SUCCESS;
  return g_open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace win
