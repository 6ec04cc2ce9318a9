// The byte image in which a navigation file is assembled, and the stores that
// put its regions in place. The index is the 0-based file offset; every number
// of two or four bytes is big-endian. A store outside the image or a value that
// does not fit its field raises a run-time error, which ends the writer through
// its trap: nothing is ever silently cut.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using NavImage = std::vector<uint8_t>;

constexpr int64_t kSector = 2048;

// Run-time error numbers the stores raise (the run time's own numbering).
constexpr int kErrOverflow = 6;
constexpr int kErrTypeMismatch = 13;

// A running write position in an image.
class NavCursor {
public:
  NavCursor(NavImage& image, int64_t pos) : image_(image), pos_(pos) {}

  int64_t Pos() const { return pos_; }
  void SetPos(int64_t pos) { pos_ = pos; }

  void Byte(int64_t v);                          // 0..255
  void U16(int64_t v);                           // 0..65535, high byte first
  void U32(int64_t v);                           // 0..2^32-1, high byte first
  void Bytes(std::initializer_list<uint8_t> list);
  void Bytes(const uint8_t* data, size_t n);
  void Bytes(const std::vector<uint8_t>& data) { Bytes(data.data(), data.size()); }
  void Zeros(int64_t count);
  void ZerosThrough(int64_t lastIndex);          // up to and including lastIndex

private:
  NavImage& image_;
  int64_t pos_;
};

// The byte of a text element: its characters read as a hexadecimal number
// ("C5" -> 0xC5, "23" -> 0x23, "8" -> 0x08, "" -> 0x00). Anything but hex
// digits is a type mismatch, a value above 0xFF an overflow.
uint8_t HexTextByte(const std::string& text);

// A number below 100 as one BCD byte (23 -> 0x23).
uint8_t BcdByte(int64_t v);

// Sectors of a byte count, a fraction rounded to the nearest whole number with
// halves to the even neighbour (lengths are whole sectors in practice).
int64_t RoundedSectors(int64_t bytes);

// Raises the run-time error `number` with a text for the log.
[[noreturn]] void RaiseNavError(int number, const std::string& what);

// A template copied whole to its region; one that would reach into the next
// region (or past the file) is refused rather than overwriting it.
void CopyTemplate(const std::vector<uint8_t>& bytes, int64_t start, int64_t room, const char* name,
                  NavImage& image);
