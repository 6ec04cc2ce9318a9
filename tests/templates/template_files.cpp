/*
 * Loads whole files into memory and decodes two things from them: the NAV packs of a VOB, sector
 * by sector, and the first menu program chain of a PGCI_UT. Both decoders return plain structs and
 * keep no state, so tests can hold the tables against the VOB they describe.
 */
#include "template_files.h"

#include <dvdread/nav_read.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace menutest {

std::string MenuVobDir() { return STRELL_MENU_VOB_DIR; }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  // Flushing here brings out write errors that the destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

VobWalk WalkVob(const std::string& path) {
  Bytes d = ReadFile(path);
  VobWalk w;
  // A trailing partial sector is dropped, so the fixed offsets below stay inside the buffer.
  w.sectors = uint32_t(d.size() / 2048);
  for (uint32_t s = 0; s < w.sectors; ++s) {
    uint8_t* p = d.data() + size_t(s) * 2048;
    if (Be32(d, size_t(s) * 2048) != 0x000001BA) w.everyPackHasHeader = false;
    // NAV pack: system header, then PCI (sub-stream 0) and DSI (sub-stream 1) private stream 2 packets.
    bool nav = p[17] == 0xBB && p[41] == 0xBF && p[44] == 0x00 && p[1027] == 0xBF && p[1030] == 0x01;
    if (!nav) continue;
    pci_t pci;
    dsi_t dsi;
    // Both readers start just past the sub-stream id: 0x2D is 45, and the id is at 44.
    navRead_PCI(&pci, p + 0x2D);
    navRead_DSI(&dsi, p + DSI_START_BYTE);
    NavVobu v;
    v.sector = s;
    v.lbn = dsi.dsi_gi.nv_pck_lbn;
    v.vobuEa = dsi.dsi_gi.vobu_ea;
    // Stored raw, with flags in the top two bits; mask with 0x3FFFFFFF to get the distance in
    // sectors.
    v.nextVobu = dsi.vobu_sri.next_vobu;
    v.prevVobu = dsi.vobu_sri.prev_vobu;
    v.vobId = dsi.dsi_gi.vobu_vob_idn;
    v.cellId = dsi.dsi_gi.vobu_c_idn;
    v.startPtm = pci.pci_gi.vobu_s_ptm;
    v.endPtm = pci.pci_gi.vobu_e_ptm;
    w.vobus.push_back(v);
  }
  return w;
}

MenuPgc ReadMenuPgc(const Bytes& b) {
  MenuPgc m;
  m.languageUnits = int(Be16(b, 0));
  m.langCode = uint16_t(Be16(b, 8));
  m.menuMask = b.at(11);
  size_t lu = Be32(b, 12);
  m.pgcs = int(Be16(b, lu));
  m.entryId = b.at(lu + 8);
  // The PGC offset counts from the language unit, not from the file start.
  size_t pgc = lu + Be32(b, lu + 12);
  m.offset = pgc;
  m.programs = b.at(pgc + 2);
  m.cells = b.at(pgc + 3);
  m.playbackTime = Be32(b, pgc + 4);
  m.audioControl0 = uint16_t(Be16(b, pgc + 0x0C));
  uint32_t cmd = Be16(b, pgc + 0xE4);
  m.programMapOffset = uint16_t(Be16(b, pgc + 0xE6));
  m.cellPlaybackOffset = uint16_t(Be16(b, pgc + 0xE8));
  m.cellPositionOffset = uint16_t(Be16(b, pgc + 0xEA));
  if (cmd) {
    // Commands follow an 8-byte table header, and the post commands continue where the pre
    // commands stop, so both loops share one position.
    size_t t = pgc + cmd, at = t + 8;
    for (uint32_t i = 0; i < Be16(b, t); ++i, at += 8) m.pre.push_back(Slice(b, at, 8));
    for (uint32_t i = 0; i < Be16(b, t + 2); ++i, at += 8) m.post.push_back(Slice(b, at, 8));
  }
  // Without a cell the fields below keep their zero defaults.
  if (m.cells && m.cellPlaybackOffset && m.cellPositionOffset) {
    size_t c = pgc + m.cellPlaybackOffset;
    m.cellCategory = b.at(c);
    m.cellTime = Be32(b, c + 4);
    m.firstSector = Be32(b, c + 8);
    m.lastVobuStart = Be32(b, c + 16);
    m.lastSector = Be32(b, c + 20);
    size_t p = pgc + m.cellPositionOffset;
    m.cellVobId = int(Be16(b, p));
    m.cellId = b.at(p + 3);
  }
  return m;
}

// 89 frames are 2 s and 29 frames, giving 0x000002E9: BCD 29 is 0x29, and the rate flag 0xC0 fills
// the two bits above it.
uint32_t NtscTime(int64_t frames) {
  auto bcd = [](int64_t n) { return uint32_t((n / 10) << 4 | n % 10); };
  int64_t secs = frames / 30;
  return bcd(secs / 3600) << 24 | bcd(secs / 60 % 60) << 16 | bcd(secs % 60) << 8 | 0xC0 | bcd(frames % 30);
}

}  // namespace menutest
