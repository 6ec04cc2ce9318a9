/*
 * Puts numbers, byte runs and templates into a navigation image through a cursor that moves past
 * what it stores. The integer stores and zero fills all end in the single-byte store, which checks
 * value and position; longer runs are checked once and copied whole. The conversions below them
 * turn hex text, small decimals and byte counts into values for such fields. Every refusal goes
 * through one function that throws, so no caller has to test a result.
 */
#include "formats/nav_image.h"

#include <algorithm>

#include "platform/vb_error.h"

void RaiseNavError(int number, const std::string& what) { throw vb::RuntimeError(number, what); }

void NavCursor::Byte(int64_t v) {
  if (v < 0 || v > 0xFF) RaiseNavError(kErrOverflow, "byte value " + std::to_string(v));
  // Both checks come before the store, so a refused byte leaves image and position as they were.
  if (pos_ < 0 || pos_ >= static_cast<int64_t>(image_.size()))
    RaiseNavError(vb::ErrSubscript, "image index " + std::to_string(pos_));
  image_[static_cast<size_t>(pos_)] = static_cast<uint8_t>(v);
  ++pos_;
}

void NavCursor::U16(int64_t v) {
  if (v < 0 || v > 0xFFFF) RaiseNavError(kErrOverflow, "16-bit value " + std::to_string(v));
  Byte(v >> 8);
  Byte(v & 0xFF);
}

void NavCursor::U32(int64_t v) {
  // Checked before splitting, since the masks below would drop the high bits: 0x100000000 would be
  // stored as four zero bytes. A number that runs over the image's end still leaves its first
  // bytes stored before the throw.
  if (v < 0 || v > 0xFFFFFFFFLL) RaiseNavError(kErrOverflow, "32-bit value " + std::to_string(v));
  Byte((v >> 24) & 0xFF);
  Byte((v >> 16) & 0xFF);
  Byte((v >> 8) & 0xFF);
  Byte(v & 0xFF);
}

void NavCursor::Bytes(std::initializer_list<uint8_t> list) {
  for (uint8_t b : list) Byte(b);
}

void NavCursor::Bytes(const uint8_t* data, size_t n) {
  // Checked once for the whole run, so a long copy is not a byte-by-byte loop.
  if (n == 0) return;
  // Nothing is copied unless the whole run fits; the message names the last index the run would
  // have needed.
  if (pos_ < 0 || pos_ + static_cast<int64_t>(n) > static_cast<int64_t>(image_.size()))
    RaiseNavError(vb::ErrSubscript, "image index " + std::to_string(pos_ + static_cast<int64_t>(n) - 1));
  std::copy(data, data + n, image_.begin() + pos_);
  pos_ += static_cast<int64_t>(n);
}

void NavCursor::Zeros(int64_t count) {
  // A zero or negative count stores nothing.
  for (int64_t i = 0; i < count; ++i) Byte(0);
}

void NavCursor::ZerosThrough(int64_t lastIndex) {
  while (pos_ <= lastIndex) Byte(0);
}

uint8_t HexTextByte(const std::string& text) {
  int64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else RaiseNavError(kErrTypeMismatch, "hex text \"" + text + "\"");
    v = v * 16 + d;
    // Tested after each digit, so v never passes 4095 however long the text is, and leading zeros
    // are accepted: "0023" gives 0x23.
    if (v > 0xFF) RaiseNavError(kErrOverflow, "hex text \"" + text + "\"");
  }
  return static_cast<uint8_t>(v);
}

uint8_t BcdByte(int64_t v) {
  if (v < 0 || v > 99) RaiseNavError(kErrOverflow, "BCD value " + std::to_string(v));
  return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}

int64_t RoundedSectors(int64_t bytes) {
  int64_t q = bytes / kSector, r = bytes % kSector;
  // Doubling the remainder compares with one half without fractions. 3072 bytes are 1.5 sectors
  // and give 2; 5120 are 2.5 and also give 2, because the quotient is already even.
  if (r * 2 > kSector || (r * 2 == kSector && (q % 2) == 1)) ++q;
  return q;
}

// A template copied whole to its region; one that would reach into the next
// region (or past the file) is refused rather than overwriting it.
void CopyTemplate(const std::vector<uint8_t>& bytes, int64_t start, int64_t room, const char* name,
                  NavImage& image) {
  // The cursor only knows the image's end, so the region's own limit has to be tested here. A
  // shorter template leaves the rest of its room untouched.
  if (static_cast<int64_t>(bytes.size()) > room)
    RaiseNavError(kErrOverflow, std::string(name) + " is longer than its room");
  NavCursor c(image, start);
  c.Bytes(bytes);
}
