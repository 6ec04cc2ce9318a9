// The checksum library CRC_DLL (libCRC_DLL.so), bound by name at run time as
// "_GetCksum@8".
#pragma once
#include <cstdint>

extern "C" {
// ECMA-167 descriptor CRC of `length` bytes from `data`: CRC-16, polynomial
// 0x1021, initial value 0, most significant bit first, no final inversion.
// A length of 0 or below gives 0.
uint16_t GetCksum(const uint8_t* data, int16_t length);
}

using GetCksum_fn = uint16_t(const uint8_t* data, int16_t length);
