/*
 * Reads, checks and edits the fixed-size encoder project file as a byte array in memory. The
 * setters change their own fields and leave the stored checksum as it was, so StoreChecksum has to
 * follow the last change or Validate will normally report WrongChecksum. The numeric helpers put
 * values together byte by byte, which makes them independent of the machine's byte order, and they
 * do not check offsets.
 */
#include "formats/halv_project.h"

#include <algorithm>
#include <cstring>

namespace halv {

uint16_t ReadU16(const Image& image, size_t offset) {
  return uint16_t(image[offset] | image[offset + 1] << 8);
}

uint32_t ReadU32(const Image& image, size_t offset) {
  return uint32_t(image[offset]) | uint32_t(image[offset + 1]) << 8 | uint32_t(image[offset + 2]) << 16 |
         uint32_t(image[offset + 3]) << 24;
}

int32_t ReadS32(const Image& image, size_t offset) { return int32_t(ReadU32(image, offset)); }

void WriteU16(Image& image, size_t offset, uint16_t value) {
  image[offset] = uint8_t(value);
  image[offset + 1] = uint8_t(value >> 8);
}

void WriteU32(Image& image, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) image[offset + i] = uint8_t(value >> (8 * i));
}

int32_t ComputeChecksum(const Image& image) {
  // At most 65535 + 2776 * 127: no overflow.
  int32_t sum = ReadU16(image, Offset::ChecksumSeed);
  // Bytes count as signed, so 0xFF adds -1, not 255.
  for (size_t i = Offset::Body; i < Offset::Checksum; ++i) sum += int8_t(image[i]);
  return sum;
}

void StoreChecksum(Image& image) { WriteU32(image, Offset::Checksum, uint32_t(ComputeChecksum(image))); }

int32_t Validate(const Image& image) {
  if (ReadU32(image, Offset::Length) != kChecksummedLength) return WrongLength;
  if (std::memcmp(&image[Offset::Magic], kMagic.data(), kMagic.size()) != 0) return WrongMagic;
  if (std::memcmp(&image[Offset::Version], kVersion.data(), kVersion.size()) != 0) return WrongVersion;
  if (ComputeChecksum(image) != ReadS32(image, Offset::Checksum)) return WrongChecksum;
  return Ok;
}

// Without a zero byte in the path, find gives npos and min keeps the full size.
int32_t SetVobFilePath(Image& image, std::string_view path) {
  // The text ends at its first zero byte, as a C string argument would.
  path = path.substr(0, std::min(path.size(), path.find('\0')));
  // 259 bytes still fit with their zero byte; 260 are refused before anything is written.
  if (path.size() > kVobFilePathMax) return PathTooLong;
  std::memcpy(&image[Offset::VobFilePath], path.data(), path.size());
  image[Offset::VobFilePath + path.size()] = 0;  // bytes after it keep what was there
  return Ok;
}

void SetVideoBitrate(Image& image, int32_t bitsPerSecond) {
  // 4,550,000 bit/s gives 45 units, and the second field then gets 4,500,000, so both fields
  // agree.
  int32_t units = bitsPerSecond / 100000;  // truncates toward zero
  WriteU32(image, Offset::VideoBitrate100k, uint32_t(units));
  WriteU32(image, Offset::VideoBitrate, uint32_t(units * 100000));
}

void SetAudioFormat(Image& image, int32_t format) { WriteU16(image, Offset::AudioFormat, uint16_t(format)); }

void SetVideoPreference(Image& image, int32_t preference) {
  // The same value goes into two fields, kept equal here.
  WriteU16(image, Offset::VideoPreference, uint16_t(preference));
  WriteU16(image, Offset::VideoPreference2, uint16_t(preference));
}

void SetDuration(Image& image, int32_t hours, int32_t minutes, int32_t seconds) {
  WriteU16(image, Offset::DurationFlagA, 1);
  WriteU16(image, Offset::DurationFlagB, 1);
  image[Offset::DurationHours] = uint8_t(hours);
  image[Offset::DurationMinutes] = uint8_t(minutes);
  image[Offset::DurationSeconds] = uint8_t(seconds);
  image[Offset::DurationPad] = 0;
  WriteU16(image, Offset::DurationMode, 2);
}

std::string VobFilePath(const Image& image) {
  const char* field = reinterpret_cast<const char*>(&image[Offset::VobFilePath]);
  // The limit stops the read at the field's end when it holds no zero byte.
  return std::string(field, strnlen(field, kVobFilePathField));
}

}  // namespace halv
