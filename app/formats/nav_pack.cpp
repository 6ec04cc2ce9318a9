/*
 * Reads big-endian fields at fixed offsets out of one navigation pack into a plain struct, without
 * checking any of them.
 */
#include "formats/nav_pack.h"

#include <cstring>

namespace {
// Each byte is widened before its shift; a promoted int would overflow at 0x80 << 24.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
}  // namespace

NavPack ParseNavPack(const uint8_t* p) {
  using namespace nav_pack;
  NavPack nav;
  const uint8_t* c = p + kStartCode;
  // Only recorded: the other fields are read even when the code does not match, so the caller has
  // to test the flag.
  nav.startCode = c[0] == 0 && c[1] == 0 && c[2] == 1 && c[3] == 0xBB;
  nav.times.startPtm = Be32(p + kStartPtm);
  nav.times.endPtm = Be32(p + kEndPtm);
  nav.vobuEa = Be32(p + kVobuEa);
  nav.vobId = uint16_t(p[kVobId] << 8 | p[kVobId + 1]);
  nav.reserved = p[kReserved];
  nav.cellId = p[kCellId];
  std::memcpy(nav.times.cellElapsed, p + kCellElapsed, 4);
  for (size_t i = 0; i < nav.forward.size(); ++i) {
    // Bit 31 marks a pointer that is there; all ones in the distance is "none".
    const uint32_t v = Be32(p + kForwardVobus + 4 * int(i));
    // Drops the two top bits, so 0x80000010 gives a distance of 16.
    const uint32_t distance = v & 0x3FFFFFFF;
    nav.forward[i] = (v & 0x80000000) && distance != 0x3FFFFFFF ? distance : 0;
  }
  nav.backDistance = uint32_t(p[kPreviousVobu]) << 16 | uint32_t(p[kPreviousVobu + 1]) << 8 | p[kPreviousVobu + 2];
  return nav;
}
