// Registry lookup: one value as text, and the encoder software's folder that
// start-up copies the project file from and starts the encoder program in.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/win_registry.h"

constexpr std::string_view kRegistryNotFound = "Not Found";
constexpr std::string_view kEncoderSoftwareKey = "SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info";
constexpr std::string_view kEncoderSoftwareValue = "InstallDir";

// The value as text, or "Not Found" when the key or the value is missing or
// the value holds more than 2048 bytes. A number is written with at least
// three digits, binary data as upper-case hexadecimal digits, a text without
// its terminating zero byte (only a zero byte is dropped).
std::string ReadRegistryValue(win::HKEY root, std::string_view path, std::string_view valueName);

// The encoder software's folder, nullopt when the registry does not hold it:
// "Not Found" is no folder to copy from or start a program in.
std::optional<std::string> EncoderSoftwareFolder();
