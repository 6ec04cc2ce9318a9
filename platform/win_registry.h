// Read-only registry store: a text file "registry.txt" in the program folder.
//   ; comment
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Maker\Product/Model\Install Info]
//   "InstallDir"=sz:C:\Program Files\Encoder
//   "Count"=dword:00000010
//   "Blob"=hex:0a,ff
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

constexpr long ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_INVALID_HANDLE = 6,
               ERROR_MORE_DATA = 234;
constexpr uint32_t REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4;
using HKEY = intptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000, HKEY_CURRENT_USER = 0x80000001,
               HKEY_LOCAL_MACHINE = 0x80000002, HKEY_USERS = 0x80000003;

long RegOpenKeyA(HKEY root, std::string_view subKey, HKEY* result);
// Value as REG_SZ text (without its terminating zero), REG_BINARY bytes (in
// *sz) or REG_DWORD; *type receives the type. Any out pointer may be null.
long RegQueryValueExA(HKEY key, std::string_view valueName, uint32_t* type, std::string* sz,
                      uint32_t* dword);
long RegCloseKey(HKEY key);

}  // namespace win
