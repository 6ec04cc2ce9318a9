// The NAV pack reader against a pack whose every field sits at its DVD-Video offset.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "formats/nav_pack.h"

TEST(NavPackTest, ReadsTheFieldsAtTheirOffsets) {
  std::vector<uint8_t> p(kNavPackSize, 0);
  const uint8_t start[] = {0, 0, 1, 0xBB};
  std::copy(start, start + 4, p.begin() + 14);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[size_t(at + i)] = uint8_t(v >> (24 - 8 * i));
  };
  put32(57, 0x00012345);     // VOBU_S_PTM
  put32(61, 0x00023456);     // VOBU_E_PTM
  put32(1039, 0x000000D5);   // VOBU_EA
  p[1055] = 0x01, p[1056] = 0x02;   // VOB id 0x0102
  p[1057] = 0x07;
  p[1058] = 0x2A;            // cell id
  put32(1059, 0x01020341);   // C_ELTM
  put32(1349, 0x80ABCDEF);   // previous VOBU: the flag byte, then the distance
  // FWDA, farthest first: a pointer with its video flag, one that is not there,
  // one to no VOBU and the nearest, the next VOBU.
  put32(1269, 0xC000C4BC);
  put32(1269 + 4, 0x0000625A);
  put32(1269 + 8, 0xBFFFFFFF);
  put32(1269 + 4 * 18, 0x800000DF);
  NavPack nav = ParseNavPack(p.data());
  EXPECT_TRUE(nav.startCode);
  EXPECT_EQ(nav.times.startPtm, 0x12345u);
  EXPECT_EQ(nav.times.endPtm, 0x23456u);
  EXPECT_EQ(nav.vobuEa, 0xD5u);
  EXPECT_EQ(nav.vobId, 0x0102);
  EXPECT_EQ(nav.reserved, 0x07);
  EXPECT_EQ(nav.cellId, 0x2A);
  EXPECT_EQ(std::vector<uint8_t>(nav.times.cellElapsed, nav.times.cellElapsed + 4),
            (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x41}));
  EXPECT_EQ(nav.backDistance, 0xABCDEFu);
  std::array<uint32_t, 19> forward{};
  forward[0] = 0xC4BC;
  forward[18] = 0xDF;
  EXPECT_EQ(nav.forward, forward);

  p[17] = 0xBA;   // a pack header, not a system header
  EXPECT_FALSE(ParseNavPack(p.data()).startCode);
}
