// Reading the shipped MENU_VOB templates and the VOBs they describe, for the
// template tests. Everything here reads bytes as DVD-Video lays them out; NAV
// packs are decoded by libdvdread's own readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace menutest {

using Bytes = std::vector<uint8_t>;

std::string MenuVobDir();  // templates/MENU_VOB of the source tree
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& b);

inline uint32_t Be16(const Bytes& b, size_t at) { return uint32_t(b.at(at)) << 8 | b.at(at + 1); }
inline uint32_t Be32(const Bytes& b, size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b.at(at) = uint8_t(v >> 8);
  b.at(at + 1) = uint8_t(v);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v);
}
inline Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// One VOBU as its NAV pack states it.
struct NavVobu {
  uint32_t sector = 0;  // where the NAV pack lies in the file
  uint32_t lbn = 0, vobuEa = 0, nextVobu = 0, prevVobu = 0;
  int vobId = 0, cellId = 0;
  uint32_t startPtm = 0, endPtm = 0;
};
struct VobWalk {
  uint32_t sectors = 0;
  bool everyPackHasHeader = true;
  std::vector<NavVobu> vobus;  // every NAV pack, in file order
};
VobWalk WalkVob(const std::string& path);

// The first program chain of the first language unit of a menu PGCI_UT.
struct MenuPgc {
  int languageUnits = 0;
  uint16_t langCode = 0;
  uint8_t menuMask = 0;  // the LU's "exists" byte
  int pgcs = 0;
  uint8_t entryId = 0;
  size_t offset = 0;     // of the PGC within the file
  int programs = 0, cells = 0;
  uint32_t playbackTime = 0;
  uint16_t audioControl0 = 0;
  uint16_t programMapOffset = 0, cellPlaybackOffset = 0, cellPositionOffset = 0;
  std::vector<Bytes> pre, post;
  // Cell 1, when there is one.
  uint8_t cellCategory = 0;
  uint32_t cellTime = 0, firstSector = 0, lastVobuStart = 0, lastSector = 0;
  int cellVobId = 0, cellId = 0;
};
MenuPgc ReadMenuPgc(const Bytes& pgciUt);

// BCD playback time of a 29.97 Hz frame count (30-frame counting, flag 11).
uint32_t NtscTime(int64_t frames);

}  // namespace menutest
