// The settings and history files in the line form of formats/keeper_line.h.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "formats/keeper_line.h"

namespace keeper {

// At most `maxLines` lines of a file as they stand, without their LF. Throws
// vb::RuntimeError(53) when the file is missing or is not a file.
std::vector<std::string> ReadLines(std::string_view winPath, int maxLines);

// The first fields of at most `maxLines` lines of a file (fewer when the file
// is shorter). Throws vb::RuntimeError(53) when the file is missing.
std::vector<std::string> ReadFirstFields(std::string_view winPath, int maxLines);

// Where the two settings files are (Windows paths in the program folder).
std::string ParameterKeeperPath();
std::string LogoNameKeeperPath();

// Writes whole lines (each already ending in CR LF) to a temporary file beside
// the target and renames it over the old file.
void WriteLines(std::string_view winPath, const std::vector<std::string>& lines);

}  // namespace keeper
