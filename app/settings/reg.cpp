/*
 * Reads one registry value and renders it as text according to its type, with a fixed marker text
 * for failure that EncoderSoftwareFolder turns into nullopt.
 */
#include "settings/reg.h"

#include <cstdio>

std::string ReadRegistryValue(win::HKEY root, std::string_view path, std::string_view valueName) {
  // Every step runs; the outcome is decided once all have.
  win::HKEY key = 0;
  long opened = win::RegOpenKeyA(root, path, &key);
  uint8_t buffer[2048] = {};
  uint32_t type = 0, size = sizeof buffer;
  // On entry size is the buffer's capacity; on success it is the number of bytes stored, which the
  // binary and text branches rely on.
  long queried = win::RegQueryValueExA(key, valueName, nullptr, &type, buffer, &size);
  std::string text;
  if (opened != win::ERROR_SUCCESS || queried != win::ERROR_SUCCESS) {
    text = kRegistryNotFound;
  } else if (type == win::REG_DWORD) {
    // The bytes are joined lowest first: 2C 01 00 00 gives 300, and a value of 7 is printed as
    // "007".
    uint32_t v = uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16 | uint32_t(buffer[3]) << 24;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", v);
    text = digits;
  } else if (type == win::REG_BINARY) {
    static const char kHex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < size; ++i) {
      text += kHex[buffer[i] >> 4];
      text += kHex[buffer[i] & 15];
    }
  } else {
    text.assign(reinterpret_cast<const char*>(buffer), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
  }
  win::RegCloseKey(key);
  return text;
}

std::optional<std::string> EncoderSoftwareFolder() {
  std::string folder = ReadRegistryValue(win::HKEY_LOCAL_MACHINE, kEncoderSoftwareKey, kEncoderSoftwareValue);
  if (folder == kRegistryNotFound) return std::nullopt;
  return folder;
}
