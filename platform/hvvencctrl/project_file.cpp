#include "platform/hvvencctrl/project_file.h"

#include <cstring>

namespace {

constexpr size_t kSize = 2824;
// The board's video standard, a field of the encoder's own that the station
// never changes.
constexpr size_t kVideoStandard = 872;

uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }

}  // namespace

std::string ReadProjectFile(const std::vector<uint8_t>& b, ProjectSettings& out) {
  if (b.size() != kSize) return "not 2824 bytes long";
  if (U32(b, 28) != 2778) return "bad length field";
  if (std::memcmp(b.data(), "KQ200/300 Project-File  ", 24) != 0) return "not a project file";
  if (std::memcmp(b.data() + 24, "350", 3) != 0) return "unknown version";
  int32_t sum = U16(b, 32);
  for (size_t i = 40; i < 2816; ++i) sum += int8_t(b[i]);
  if (sum != int32_t(U32(b, 2816))) return "bad checksum";
  const char* path = reinterpret_cast<const char*>(b.data() + 324);
  out.vobPath.assign(path, strnlen(path, 260));
  out.pcm = U16(b, 868) == 0;
  out.pal = U16(b, kVideoStandard) == 1;
  if (out.vobPath.empty()) return "no recording path";
  return {};
}
