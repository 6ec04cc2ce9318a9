// The fields of a DVD-Video navigation pack (its PCI and DSI packets) that the
// VOB intake's scan uses, read from the pack's 2048 bytes.
#pragma once
#include <array>
#include <cstdint>

constexpr int64_t kNavPackSize = 2048;

// The time fields of one NAV pack.
struct NavTimes {
  uint32_t startPtm = 0;   // VOBU_S_PTM, 90 kHz
  uint32_t endPtm = 0;     // VOBU_E_PTM
  uint8_t cellElapsed[4] = {};   // C_ELTM: hh mm ss ff (BCD, rate flag in the frames byte)
};

struct NavPack {
  bool startCode = false;   // 00 00 01 BB at offset 14
  uint32_t vobuEa = 0;      // VOBU_EA: last sector of the VOBU, counted from this pack
  uint16_t vobId = 0;       // VOBU_VOB_IDN
  uint8_t reserved = 0;     // the byte between the VOB and cell ids
  uint8_t cellId = 0;       // VOBU_C_IDN
  uint32_t backDistance = 0;   // low three bytes of VOBU_SRI's previous-VOBU pointer
  // VOBU_SRI's forward pointers (FWDA), farthest first (120 s ... 0.5 s): sectors
  // from this pack to a later VOBU's NAV pack; 0 where the pack gives none.
  std::array<uint32_t, 19> forward{};
  NavTimes times;
};

// Byte offsets in the pack.
namespace nav_pack {
constexpr int kStartCode = 14;
constexpr int kStartPtm = 57;
constexpr int kEndPtm = 61;
constexpr int kVobuEa = 1039;
constexpr int kVobId = 1055;
constexpr int kReserved = 1057;
constexpr int kCellId = 1058;
constexpr int kCellElapsed = 1059;
constexpr int kForwardVobus = 1269;   // FWDA: 19 pointers of four bytes
constexpr int kPreviousVobu = 1350;   // the pointer's three low bytes
}  // namespace nav_pack

// `pack` holds kNavPackSize bytes.
NavPack ParseNavPack(const uint8_t* pack);
