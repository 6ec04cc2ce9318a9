/*
 * Stores numbers, text, dates and identifiers at given byte positions for the ISO 9660 and UDF
 * structures of a disc image. The small number and text writers are the base on which the date,
 * dstring, charspec, regid and tag writers are built. None of them knows the size of its buffer,
 * so the caller has to provide the room. PutTag leaves a tag without its CRC; DescriptorCrc and
 * TagChecksum serve to complete it once the descriptor's body is final.
 */
#include "formats/descriptor_fields.h"

#include <cstdio>
#include <cstring>

namespace image {

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
void PutBothEndian16(uint8_t* p, uint16_t v) {
  PutLE16(p, v);
  PutBE16(p + 2, v);
}
void PutBothEndian32(uint8_t* p, uint32_t v) {
  PutLE32(p, v);
  PutBE32(p + 4, v);
}
void PutText(uint8_t* p, std::string_view text) {
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
}

std::string VolumeLabel(const BuildInstant& t) {
  char s[16];
  // 7 March 2024, 09:05 becomes "240307_0905".
  std::snprintf(s, sizeof s, "%02d%02d%02d_%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute);
  return s;
}

std::string IsoDateDigits(const BuildInstant& t) {
  char s[24];
  std::snprintf(s, sizeof s, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return s;
}

void PutIsoRecordDate(uint8_t* p, const BuildInstant& t) {
  // One byte, so 2024 is stored as 124 and 2155 is the last year that fits.
  p[0] = static_cast<uint8_t>(t.year - 1900);
  p[1] = static_cast<uint8_t>(t.month);
  p[2] = static_cast<uint8_t>(t.day);
  p[3] = static_cast<uint8_t>(t.hour);
  p[4] = static_cast<uint8_t>(t.minute);
  p[5] = static_cast<uint8_t>(t.second);
}

void PutIsoVolumeDate(uint8_t* p, const BuildInstant& t) {
  PutText(p, IsoDateDigits(t));
  PutText(p + 14, "00");
  p[16] = 0;  // offset from Greenwich: local time is recorded as it is
}

void PutUdfTimestamp(uint8_t* p, const BuildInstant& t) {
  // 0x1000 in little-endian order: type 1 in the top four bits, offset 0 in the low twelve.
  p[0] = 0x00;
  p[1] = 0x10;
  PutLE16(p + 2, static_cast<uint16_t>(t.year));
  p[4] = static_cast<uint8_t>(t.month);
  p[5] = static_cast<uint8_t>(t.day);
  p[6] = static_cast<uint8_t>(t.hour);
  p[7] = static_cast<uint8_t>(t.minute);
  p[8] = static_cast<uint8_t>(t.second);
  p[9] = p[10] = p[11] = 0;
}

void PutDstring(uint8_t* p, size_t fieldLen, std::string_view chars) {
  std::memset(p, 0, fieldLen);
  p[0] = 0x08;
  PutText(p + 1, chars);
  // The compression id and this length byte take two places, so at most fieldLen - 2 characters
  // fit.
  p[fieldLen - 1] = static_cast<uint8_t>(1 + chars.size());
}

void PutCharspec(uint8_t* p) {
  std::memset(p, 0, 64);
  PutText(p + 1, "OSTA Compressed Unicode");
}

void PutRegid(uint8_t* p, uint8_t flags, std::string_view id, std::string_view suffix) {
  std::memset(p, 0, 32);
  p[0] = flags;
  PutText(p + 1, id);
  PutText(p + 24, suffix);
}

void PutImplementationId(uint8_t* p) { PutRegid(p, 0x00, "*Quorm"); }

uint8_t TagChecksum(const uint8_t* tag) {
  unsigned sum = 0;
  // Byte 4 is the checksum's own place.
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum += tag[i];
  return static_cast<uint8_t>(sum);
}

void PutTag(uint8_t* p, uint16_t identifier, uint16_t serial, uint32_t location) {
  std::memset(p, 0, 16);
  PutLE16(p, identifier);
  PutLE16(p + 2, 2);
  PutLE16(p + 6, serial);
  PutLE32(p + 12, location);
  p[4] = TagChecksum(p);
}

uint16_t DescriptorCrc(const uint8_t* data, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    // Each byte enters at the top, and eight shifts then carry its bits out through bit 15.
    crc ^= static_cast<uint16_t>(data[i]) << 8;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

}  // namespace image
