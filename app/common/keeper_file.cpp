/*
 * Reads settings and history files whole into memory and hands the bytes to the line parsers of
 * formats/keeper_line.h. Writing joins the finished lines and hands them over in one call. Nothing
 * is cached here, so each read goes back to the disk.
 */
#include "common/keeper_file.h"

#include "platform/vb_error.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace keeper {

std::string ParameterKeeperPath() { return win::AppPath() + "\\parameter_keeper"; }
std::string LogoNameKeeperPath() { return win::AppPath() + "\\Logo_name_keeper"; }

std::vector<std::string> ReadLines(std::string_view winPath, int maxLines) {
  if (!win::FileExists(winPath))
    throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: " + std::string(winPath));
  std::vector<uint8_t> bytes = win::ReadWholeFile(winPath);
  // The view points into `bytes`, which must outlive the parsing.
  return Lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), maxLines);
}

std::vector<std::string> ReadFirstFields(std::string_view winPath, int maxLines) {
  if (!win::FileExists(winPath))
    throw vb::RuntimeError(vb::ErrFileNotFound, "File not found: " + std::string(winPath));
  std::vector<uint8_t> bytes = win::ReadWholeFile(winPath);
  return FirstFields(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), maxLines);
}

void WriteLines(std::string_view winPath, const std::vector<std::string>& lines) {
  std::string all;
  // Adds no line ends: "a" and "b", each with its CR LF, give six bytes.
  for (const auto& l : lines) all += l;
  win::WriteFileAtomic(winPath, all.data(), all.size());
}

}  // namespace keeper
