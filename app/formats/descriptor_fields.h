// Field writers of the descriptor staging area: numbers in one or both byte
// orders, the build's date, time and volume label, ECMA-167 tags, regids,
// charspecs and dstrings. Each writes into a byte buffer at a given place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/image_plan.h"

namespace image {

void PutLE16(uint8_t* p, uint16_t v);
void PutLE32(uint8_t* p, uint32_t v);
void PutLE64(uint8_t* p, uint64_t v);
void PutBE16(uint8_t* p, uint16_t v);
void PutBE32(uint8_t* p, uint32_t v);
void PutBothEndian16(uint8_t* p, uint16_t v);  // 4 bytes: little-endian, then big-endian
void PutBothEndian32(uint8_t* p, uint32_t v);  // 8 bytes: little-endian, then big-endian
void PutText(uint8_t* p, std::string_view text);

// YYMMDD_HHMM of the build time (11 characters).
std::string VolumeLabel(const BuildInstant& t);
// YYYYMMDDHHMMSS of the build time (14 characters).
std::string IsoDateDigits(const BuildInstant& t);
// The six date bytes of an ISO 9660 directory record: years since 1900,
// month, day, hour, minute, second.
void PutIsoRecordDate(uint8_t* p, const BuildInstant& t);
// A 17-byte ISO 9660 volume date: the 14 digits, "00", offset 0.
void PutIsoVolumeDate(uint8_t* p, const BuildInstant& t);
// A 12-byte ECMA-167 timestamp: type 1 (local time) with offset 0, then the
// build time; the sub-second bytes stay zero.
void PutUdfTimestamp(uint8_t* p, const BuildInstant& t);

// dstring of `fieldLen` bytes: compression id 8, the characters, zeros, and
// the length (1 + characters) in the last byte.
void PutDstring(uint8_t* p, size_t fieldLen, std::string_view chars);
// charspec CS0 "OSTA Compressed Unicode" (64 bytes).
void PutCharspec(uint8_t* p);
// regid (32 bytes): flags, identifier, and the suffix's first bytes.
void PutRegid(uint8_t* p, uint8_t flags, std::string_view id, std::string_view suffix = {});
// The implementation identifier "*Quorm" (flags 0, suffix zero).
void PutImplementationId(uint8_t* p);
// The UDF revision 1.02 suffix bytes.
inline constexpr std::string_view kUdf102Suffix{"\x02\x01", 2};

// ECMA-167 tag (16 bytes), version 2, CRC and CRC length 0, with its checksum.
void PutTag(uint8_t* p, uint16_t identifier, uint16_t serial, uint32_t location);
// Sum of tag bytes 0-3 and 5-15 modulo 256.
uint8_t TagChecksum(const uint8_t* tag);
// CRC-16 of ECMA-167 7.2.6 (polynomial 0x1021, initial 0, MSB first, no final XOR).
uint16_t DescriptorCrc(const uint8_t* data, size_t n);

}  // namespace image
