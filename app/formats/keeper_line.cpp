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
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

std::vector<std::string> FirstFields(std::string_view text, int maxLines) {
  std::vector<std::string> fields;
  while (!text.empty() && static_cast<int>(fields.size()) < maxLines) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    fields.push_back(FirstField(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return fields;
}

}  // namespace keeper
