// Read-only registry store: a text file "registry.txt" in the program folder.
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Maker\Product/Model\Install Info]
//   "InstallDir"=sz:C:\Program Files\Encoder
//   "Count"=dword:00000010
//   "Blob"=hex:0a,ff
//   "Path"=hex(2):43,3a,00      a value of any type N, byte by byte
//   @=sz:the key's default value
// A text runs to the end of its line, as written (no escapes); a value name
// may hold \" and \\. Key names may hold "/". Lookups ignore case. The file is
// read at every open, so it can be edited while the program runs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

constexpr long ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_INVALID_HANDLE = 6, ERROR_INVALID_PARAMETER = 87,
               ERROR_MORE_DATA = 234;
constexpr uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                   REG_MULTI_SZ = 7;
using HKEY = intptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000, HKEY_CURRENT_USER = 0x80000001,
               HKEY_LOCAL_MACHINE = 0x80000002, HKEY_USERS = 0x80000003;

long RegOpenKeyA(HKEY root, std::string_view subKey, HKEY* result);
// Value as REG_SZ text (without its terminating zero), REG_BINARY bytes (in
// *sz) or REG_DWORD; *type receives the type. Any out pointer may be null.
long RegQueryValueExA(HKEY key, std::string_view valueName, uint32_t* type, std::string* sz,
                      uint32_t* dword);
// As the system's call: the value's bytes as stored (a "sz:" text with its
// terminating zero) into `data`, whose size *size gives and receives.
// ERROR_MORE_DATA when they do not fit (*size then holds what they need); a
// null `data` only measures. `reserved` is ignored.
long RegQueryValueExA(HKEY key, std::string_view valueName, uint32_t* reserved, uint32_t* type, uint8_t* data,
                      uint32_t* size);
long RegCloseKey(HKEY key);

}  // namespace win
