/*
 * Reads a finished menu VOB back into a VobLayout and serialises the DVD-Video tables that
 * describe it. ScanMenuVob must run first: its sectors and frame count feed both PGC, whose bytes
 * PGCI_UT then wraps in a language unit, and C_ADT_and_VOBU_ADMAP. Fields are big-endian, and end
 * addresses name the last byte of a table, counted from that table's start. Input that breaks the
 * expected layout raises MenuGenError instead of yielding a partial table.
 */
#include "menu_tables.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace menugen {
namespace {

// PGC general information is 236 bytes; the command table follows it.
constexpr int kPgcGi = 0xEC;
constexpr int kCellPlayback = 24;
constexpr int kCellPosition = 4;
constexpr int kNtscFrameTicks = 3003;  // 90 kHz ticks per 29.97 Hz frame

// at() makes a wrong table offset throw instead of writing past the buffer; bits of v above 16 are
// dropped.
void put16(Bytes& b, size_t at, uint32_t v) {
  b.at(at) = uint8_t(v >> 8);
  b.at(at + 1) = uint8_t(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t get32(const uint8_t* p) { return get16(p) << 16 | get16(p + 2); }

// Expects a full 2048-byte pack with a 14-byte header: system header at 14, PCI packet at 38 with
// substream 0, DSI packet at 1024 with substream 1.
bool isNavPack(const uint8_t* p) {
  static const uint8_t kSystemHeader[4] = {0, 0, 1, 0xBB};
  static const uint8_t kPrivate2[4] = {0, 0, 1, 0xBF};
  return std::equal(kSystemHeader, kSystemHeader + 4, p + 14) &&
         std::equal(kPrivate2, kPrivate2 + 4, p + 38) && p[44] == 0x00 &&
         std::equal(kPrivate2, kPrivate2 + 4, p + 1024) && p[1030] == 0x01;
}

Bytes padToSectors(Bytes b, size_t sectors) {
  if (b.size() > sectors * kSector) throw MenuGenError("table does not fit its sectors");
  b.resize(sectors * kSector, 0);
  return b;
}

}  // namespace

VobLayout ScanMenuVob(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MenuGenError("cannot open " + path);
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.empty() || data.size() % kSector != 0) throw MenuGenError(path + ": not whole packs");
  VobLayout v;
  uint32_t sectors = uint32_t(data.size() / kSector);
  v.lastSector = sectors - 1;
  uint32_t expectedEa = 0;
  for (uint32_t s = 0; s < sectors; ++s) {
    const uint8_t* p = data.data() + size_t(s) * kSector;
    if (get32(p) != 0x000001BA) throw MenuGenError(path + ": pack without pack header");
    if (!isNavPack(p)) continue;
    // expectedEa is the last sector of the VOBU before this one. The first NAV pack is exempt
    // because nothing precedes it; its position is checked after the loop.
    if (!v.vobuSectors.empty() && s != expectedEa + 1)
      throw MenuGenError(path + ": VOBU_EA does not reach the next NAV pack");
    // 1031 skips the DSI packet's 6-byte PES header and its substream byte; 45 does the same for
    // the PCI packet at 38.
    const uint8_t* dsi = p + 1031;
    uint32_t lbn = get32(dsi + 4), ea = get32(dsi + 8);
    if (lbn != s) throw MenuGenError(path + ": NV_PCK_LBN is not the pack's sector");
    if (get16(dsi + 24) != 1 || dsi[27] != 1) throw MenuGenError(path + ": not VOB id 1, cell 1");
    const uint8_t* pci = p + 45;
    uint32_t startPtm = get32(pci + 12), endPtm = get32(pci + 16);
    // The division is made per VOBU: 45045 ticks give 15 frames, and a remainder is dropped before
    // summing.
    v.frames += (int64_t(endPtm) - startPtm) / kNtscFrameTicks;
    v.vobuSectors.push_back(s);
    expectedEa = s + ea;
  }
  if (v.vobuSectors.empty() || v.vobuSectors.front() != 0)
    throw MenuGenError(path + ": does not start with a NAV pack");
  if (expectedEa != v.lastSector) throw MenuGenError(path + ": last VOBU does not end the file");
  return v;
}

Command JumpTT(int title) { return {0x30, 0x02, 0, 0, 0, uint8_t(title), 0, 0}; }
Command JumpVTS_TT(int title) { return {0x30, 0x03, 0, 0, 0, uint8_t(title), 0, 0}; }

// 100 frames are 3 s and 10 frames, giving 0x000003D0: 0x03 seconds, then 0xC0 combined with BCD
// 0x10. Hours wrap at 100.
uint32_t PlaybackTimeNtsc(int64_t frames) {
  auto bcd = [](int64_t n) { return uint32_t((n / 10) << 4 | n % 10); };
  int64_t secs = frames / 30;
  return bcd(secs / 3600 % 100) << 24 | bcd(secs / 60 % 60) << 16 | bcd(secs % 60) << 8 | 0xC0 |
         bcd(frames % 30);
}

// Lays the parts out back to back. With a cell and one post command, the commands start at 236,
// the program map at 252, cell playback at 254 and cell position at 278, 282 bytes in all. Offsets
// of absent parts stay zero.
Bytes PGC(const MenuPgc& pgc) {
  const size_t nCmds = pgc.pre.size() + pgc.post.size();
  const size_t cmdTable = kPgcGi;
  const size_t cmdBytes = 8 + 8 * nCmds;
  size_t end = cmdTable + (nCmds ? cmdBytes : 0);
  const size_t programMap = end;
  const size_t cellPlayback = programMap + 2;  // one entry, padded to a word
  const size_t cellPosition = cellPlayback + kCellPlayback;
  if (pgc.withCell) end = cellPosition + kCellPosition;

  Bytes b(end, 0);
  uint32_t time = PlaybackTimeNtsc(pgc.withCell ? pgc.vob.frames : 0);
  if (pgc.withCell) {
    b[0x02] = 1;  // programs
    b[0x03] = 1;  // cells
  }
  put32(b, 0x04, time);
  if (pgc.audioStream0) put16(b, 0x0C, 0x8000);  // stream 0 available, decoding stream 0
  if (nCmds) {
    put16(b, 0xE4, uint32_t(cmdTable));
    put16(b, cmdTable + 0, uint32_t(pgc.pre.size()));
    put16(b, cmdTable + 2, uint32_t(pgc.post.size()));
    put16(b, cmdTable + 4, 0);
    put16(b, cmdTable + 6, uint32_t(cmdBytes - 1));
    size_t at = cmdTable + 8;
    // Pre commands must come first, since the two counts above are all that separates the lists.
    for (const auto* list : {&pgc.pre, &pgc.post})
      for (const Command& c : *list) {
        std::copy(c.begin(), c.end(), b.begin() + at);
        at += 8;
      }
  }
  if (pgc.withCell) {
    put16(b, 0xE6, uint32_t(programMap));
    put16(b, 0xE8, uint32_t(cellPlayback));
    put16(b, 0xEA, uint32_t(cellPosition));
    b[programMap] = 1;  // program 1 starts at cell 1
    b[cellPlayback + 0] = 0x02;  // STC discontinuity: the cell starts a VOB
    put32(b, cellPlayback + 4, time);
    // front() and back() need at least one VOBU, which ScanMenuVob guarantees; a default VobLayout
    // must not be combined with withCell.
    put32(b, cellPlayback + 8, pgc.vob.vobuSectors.front());
    put32(b, cellPlayback + 12, 0);  // not interleaved
    put32(b, cellPlayback + 16, pgc.vob.vobuSectors.back());
    put32(b, cellPlayback + 20, pgc.vob.lastSector);
    put16(b, cellPosition + 0, 1);  // VOB id
    b[cellPosition + 3] = 1;        // cell id
  }
  return b;
}

// The end addresses are taken before padding, so they exclude the zero fill: a 282-byte chain
// gives 313 for the table and 297 for the unit. A chain above 2016 bytes does not fit the sector
// and throws.
Bytes PGCI_UT(uint8_t menuEntryId, const Bytes& pgc) {
  constexpr size_t kLu = 0x10;         // after the 8-byte header and one LU search pointer
  constexpr size_t kPgcInLu = 0x10;    // after the PGCIT header and one PGC search pointer
  Bytes b(kLu + kPgcInLu + pgc.size(), 0);
  put16(b, 0x00, 1);  // language units
  put32(b, 0x04, uint32_t(b.size() - 1));
  b[0x08] = 'e';
  b[0x09] = 'n';
  b[0x0B] = 0x80;  // the unit holds the title menu (VMG) / root menu (VTS)
  put32(b, 0x0C, kLu);
  put16(b, kLu + 0x00, 1);  // program chains of the unit
  put32(b, kLu + 0x04, uint32_t(kPgcInLu + pgc.size() - 1));
  b[kLu + 0x08] = menuEntryId;
  put32(b, kLu + 0x0C, kPgcInLu);
  std::copy(pgc.begin(), pgc.end(), b.begin() + kLu + kPgcInLu);
  return padToSectors(std::move(b), 1);
}

Bytes C_ADT_and_VOBU_ADMAP(const VobLayout& vob) {
  Bytes b(2 * kSector, 0);
  put16(b, 0x00, 1);      // VOB ids
  put32(b, 0x04, 8 + 12 - 1);
  put16(b, 0x08, 1);      // VOB id 1
  b[0x0A] = 1;            // cell id 1
  put32(b, 0x0C, vob.vobuSectors.front());
  put32(b, 0x10, vob.lastSector);

  const size_t map = kSector;
  // The map has one sector for its 4-byte header and 4 bytes per VOBU, so 511 VOBUs is the limit.
  if (4 + 4 * vob.vobuSectors.size() > kSector) throw MenuGenError("menu VOB has too many VOBUs");
  put32(b, map, uint32_t(4 * vob.vobuSectors.size() + 3));
  for (size_t i = 0; i < vob.vobuSectors.size(); ++i) put32(b, map + 4 + 4 * i, vob.vobuSectors[i]);
  return b;
}

Bytes VTS_TMAPTI() {
  Bytes b(16, 0);
  put16(b, 0x00, 1);   // time maps
  put32(b, 0x04, 15);  // last byte
  put32(b, 0x08, 12);  // map 1 follows the search pointer
  b[0x0C] = 1;         // time unit: 1 s
  put16(b, 0x0E, 0);   // entries
  return padToSectors(std::move(b), 1);
}

}  // namespace menugen
