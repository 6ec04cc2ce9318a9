/*
 * Turns values into the two-field lines of the settings and history files and reads them back.
 * Writing refuses a value the form cannot hold, while reading is lenient and takes whatever value
 * it can find. WellFormed is the separate strict test, for a caller that must know whether a line
 * is intact before relying on its value. Everything works on text in memory and keeps no state
 * between calls.
 */
#include "formats/keeper_line.h"

#include <charconv>
#include <cmath>

#include "platform/vb_error.h"

namespace keeper {
namespace {
constexpr int kErrInvalidArgument = 5;  // the run time's "Invalid procedure call or argument"
}

bool ValueAllowed(std::string_view v) { return v.find_first_of("\"\r\n") == std::string_view::npos; }

std::string Text(std::string_view value, int index) {
  if (!ValueAllowed(value))
    throw vb::RuntimeError(kErrInvalidArgument, "value holds a double quote or a line break");
  // The 16 spare bytes cover two quotes, comma, CR LF and the longest int, 11 characters with its
  // sign, so the string grows without a second allocation.
  std::string line;
  line.reserve(value.size() + 16);
  line += '"';
  line += value;
  line += "\",";
  line += std::to_string(index);
  line += "\r\n";
  return line;
}

std::string NumberText(double value) {
  if (value == 0) return "0";  // also -0
  char buf[64];
  // to_chars ignores the locale, so the decimal sign is a point everywhere; it writes no
  // terminator, hence the length from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string Number(double value, int index) { return NumberText(value) + "," + std::to_string(index) + "\r\n"; }

std::string FirstField(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  line.remove_prefix(i);
  if (line.front() == '"') {
    line.remove_prefix(1);
    // Commas inside the quotes belong to the value: "a,b",3 gives a,b. Without a closing quote,
    // find returns npos and the rest of the line is taken.
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

std::vector<std::string> Lines(std::string_view text, int maxLines) {
  std::vector<std::string> lines;
  while (!text.empty() && static_cast<int>(lines.size()) < maxLines) {
    size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // Needed before the step below: npos + 1 wraps to 0, and the last line would be added again
    // until maxLines. A text ending in LF yields no extra empty line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> FirstFields(std::string_view text, int maxLines) {
  std::vector<std::string> fields;
  // A blank line gives an empty field instead of being dropped, so a field's position stays its
  // line's position.
  for (const std::string& line : Lines(text, maxLines)) fields.push_back(FirstField(line));
  return fields;
}

bool WellFormed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  line.remove_prefix(i);
  size_t comma;
  if (line.front() == '"') {
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return false;
    // May equal the line's length when nothing follows the closing quote; the size test below
    // catches that before the character is read.
    comma = close + 1;
  } else {
    comma = line.find(',');
    // An empty bare value is refused, though an empty quoted one passes.
    if (comma == 0 || comma == std::string_view::npos) return false;
  }
  if (comma >= line.size() || line[comma] != ',') return false;
  std::string_view index = line.substr(comma + 1);
  while (!index.empty() && index.front() == ' ') index.remove_prefix(1);
  while (!index.empty() && index.back() == ' ') index.remove_suffix(1);
  if (index.empty()) return false;
  for (char c : index)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace keeper
