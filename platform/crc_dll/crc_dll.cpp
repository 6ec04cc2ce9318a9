/*
 * Computes a 16-bit CRC one byte at a time, using a 256-entry table built at compile time.
 */
#include "platform/crc_dll/crc_dll.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = uint16_t(i << 8);
    for (int b = 0; b < 8; ++b) c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
    t[i] = c;
  }
  return t;
}

constexpr auto kTable = MakeTable();

}  // namespace

extern "C" __attribute__((visibility("default"))) uint16_t GetCksum(const uint8_t* data, int16_t length) {
  if (!data || length <= 0) return 0;
  uint16_t crc = 0;
  // The top byte of crc combined with the next data byte picks the table entry; a single byte 0x01
  // picks entry 1, giving 0x1021.
  for (int16_t i = 0; i < length; ++i) crc = uint16_t((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}
