// Small helpers of the navigation-file tests: byte spans of an image and byte
// lists written as hex text ("00 01 5F ED").
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
  return out;
}

inline std::vector<uint8_t> Span(const std::vector<uint8_t>& image, size_t offset, size_t n) {
  if (offset + n > image.size()) return {};
  return std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + n);
}

inline bool AllZero(const std::vector<uint8_t>& image, size_t first, size_t last) {
  for (size_t i = first; i <= last && i < image.size(); ++i)
    if (image[i] != 0) return false;
  return true;
}
