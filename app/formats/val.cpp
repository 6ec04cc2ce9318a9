/*
 * Measures the leading decimal number by hand and gives strtod only that slice, so "1e5" reads as
 * 1 and "0x10" as 0.
 */
#include "formats/val.h"

#include <cctype>
#include <cstdlib>

double Val(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // Digits on both sides of the point count: ".5" passes, "-." gives 0.
  if (digits == 0) return 0;
  return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}
