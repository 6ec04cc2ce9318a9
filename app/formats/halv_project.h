// The encoder project file "Encoder.halv": 2824 bytes, little-endian. Only the
// fields named here are examined or changed; every other byte is carried
// through as it was. The HalvUpdate library keeps one image of it per process,
// and the encoder program validates the file with the same code.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halv {

constexpr size_t kFileSize = 2824;
using Image = std::array<uint8_t, kFileSize>;

constexpr std::string_view kMagic = "KQ200/300 Project-File  ";  // two trailing blanks, no terminator
constexpr std::string_view kVersion = "350";
constexpr uint32_t kChecksummedLength = 2778;  // the seed word (2) and the body (2776)
constexpr size_t kVobFilePathField = 260;      // text, zero byte and what an earlier path left
constexpr size_t kVobFilePathMax = kVobFilePathField - 1;

// Byte offsets of the fields.
struct Offset {
  static constexpr size_t Magic = 0;            // 24 bytes
  static constexpr size_t Version = 24;         // 3 digits
  static constexpr size_t Length = 28;          // u32, must be kChecksummedLength
  static constexpr size_t ChecksumSeed = 32;    // u16, the sum's first value
  static constexpr size_t Body = 40;            // checksummed, up to Checksum
  static constexpr size_t VobFilePath = 324;    // kVobFilePathField bytes
  static constexpr size_t DurationFlagA = 844;  // u16, 1
  static constexpr size_t DurationFlagB = 850;  // u16, 1
  static constexpr size_t DurationHours = 852;
  static constexpr size_t DurationMinutes = 853;
  static constexpr size_t DurationSeconds = 854;
  static constexpr size_t DurationPad = 855;    // 0
  static constexpr size_t DurationMode = 856;   // u16, 2
  static constexpr size_t VideoPreference = 858;
  static constexpr size_t VideoBitrate100k = 864;  // s32, units of 100,000 bit/s
  static constexpr size_t AudioFormat = 868;       // u16: 0 PCM, 1 AC-3
  static constexpr size_t VideoPreference2 = 1260;
  static constexpr size_t VideoBitrate = 1264;     // s32, bit/s
  static constexpr size_t Checksum = 2816;         // s32
};

// Result codes of the library; positive codes are the system's own.
enum Result : int32_t {
  Ok = 0,
  WrongSize = -1,      // not 2824 bytes, or fewer read
  WrongLength = -2,    // length field is not 2778
  WrongMagic = -3,
  WrongVersion = -4,
  WrongChecksum = -5,
  ShortWrite = -6,
  NotLoaded = -100,
  PathTooLong = -101,  // 260 bytes or more
};

uint16_t ReadU16(const Image& image, size_t offset);
uint32_t ReadU32(const Image& image, size_t offset);
int32_t ReadS32(const Image& image, size_t offset);
void WriteU16(Image& image, size_t offset, uint16_t value);
void WriteU32(Image& image, size_t offset, uint32_t value);

// The seed word plus every body byte taken as a signed 8-bit number.
int32_t ComputeChecksum(const Image& image);
void StoreChecksum(Image& image);
// The checks of a read, in their order: length field, magic, version,
// checksum; Ok or the first failure.
int32_t Validate(const Image& image);

// Setters. Only the path can be refused; the others take the low bits as
// the file holds them.
int32_t SetVobFilePath(Image& image, std::string_view path);  // Ok or PathTooLong
void SetVideoBitrate(Image& image, int32_t bitsPerSecond);
void SetAudioFormat(Image& image, int32_t format);
void SetVideoPreference(Image& image, int32_t preference);
void SetDuration(Image& image, int32_t hours, int32_t minutes, int32_t seconds);

// Readers for the encoder program: the text up to the first zero byte of the
// path field (the whole field when it holds none).
std::string VobFilePath(const Image& image);

}  // namespace halv
