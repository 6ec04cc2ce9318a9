// Reads a muxed VOB set back as one stream of 2048-byte sectors, independently
// of the muxer, by the DVD-Video field offsets the intake uses.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace media_test {

// Loads the files of a set into one byte vector and decodes the NAV packs found in it. The files
// are joined in the order given, so a sector number counts from the start of the first one. A scan
// tests each whole sector for the NAV signature, and a sector it reports can then be decoded field
// by field. The decoder checks neither the length nor the signature, so it needs a sector that has
// passed IsNav.
inline std::vector<uint8_t> ReadSet(const std::vector<std::string>& files) {
  std::vector<uint8_t> all;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    all.insert(all.end(), std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

inline uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

struct Nav {
  uint32_t sector;
  uint32_t lbn, sPtm, ePtm, seEPtm, eltmPci;
  uint32_t scr, dsiLbn, vobuEa, ref1, ref2, ref3;
  int vobId, reserved, cellId;
  uint32_t cEltm;
  uint32_t nextVideo, nextVobu, prevVobu, prevVideo;
  uint32_t fwda[19], bwda[19];
  uint16_t aSync0;
};

// The length test comes first in the chain, so a sector cut off by the end of the data is never
// read.
inline bool IsNav(const std::vector<uint8_t>& s, uint64_t sector) {
  const uint8_t* p = s.data() + sector * 2048;
  return sector * 2048 + 2048 <= s.size() && p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB;
}

inline Nav ReadNav(const std::vector<uint8_t>& s, uint32_t sector) {
  // Widened before the multiplication: sector 2097152 times 2048 is 2^32, which would wrap to 0 in
  // 32 bits.
  const uint8_t* p = s.data() + uint64_t(sector) * 2048;
  Nav n{};
  n.sector = sector;
  n.lbn = Be32(p + 45);
  n.sPtm = Be32(p + 57);
  n.ePtm = Be32(p + 61);
  n.seEPtm = Be32(p + 65);
  n.eltmPci = Be32(p + 69);
  n.scr = Be32(p + 1031);
  n.dsiLbn = Be32(p + 1035);
  n.vobuEa = Be32(p + 1039);
  n.ref1 = Be32(p + 1043);
  n.ref2 = Be32(p + 1047);
  n.ref3 = Be32(p + 1051);
  n.vobId = Be16(p + 1055);
  n.reserved = p[1057];
  n.cellId = p[1058];
  n.cEltm = Be32(p + 1059);
  n.nextVideo = Be32(p + 1265);
  // The 19 words end at 1269 + 76 = 1345, where nextVobu starts.
  for (int k = 0; k < 19; ++k) n.fwda[k] = Be32(p + 1269 + 4 * k);
  n.nextVobu = Be32(p + 1345);
  n.prevVobu = Be32(p + 1349);
  for (int k = 0; k < 19; ++k) n.bwda[k] = Be32(p + 1353 + 4 * k);
  n.prevVideo = Be32(p + 1429);
  n.aSync0 = Be16(p + 1433);
  return n;
}

// Every NAV pack found by looking at every pack.
inline std::vector<uint32_t> ScanNavSectors(const std::vector<uint8_t>& s) {
  std::vector<uint32_t> out;
  for (uint64_t k = 0; k * 2048 + 2048 <= s.size(); ++k)
    if (IsNav(s, k)) out.push_back(uint32_t(k));
  return out;
}

}  // namespace media_test
