// The DVD-Video tables of the MENU_VOB templates, built from the menu VOBs they
// describe. The navigation-file writers copy each template byte for byte to a
// fixed sector of VTS_01_0.IFO or VIDEO_TS.IFO, so every table starts at offset
// 0 of its file and every internal offset is relative to the table's start, as
// DVD-Video counts them; a file holding two tables keeps the second at 2048.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace menugen {

using Bytes = std::vector<uint8_t>;
using Command = std::array<uint8_t, 8>;

constexpr int kSector = 2048;

struct MenuGenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the navigation packs of a one-cell menu VOB say, read back from the file.
struct VobLayout {
  std::vector<uint32_t> vobuSectors;  // sector of every NAV pack, in file order
  uint32_t lastSector = 0;            // last sector of the file
  int64_t frames = 0;                 // video frames over all VOBUs
};

// Walks the NAV packs of a VOB that is one VOB id 1 and one cell id 1 and
// checks that its VOBUs chain up: each NAV pack's own sector, VOBU_EA ending
// right before the next NAV pack (or at the file's last sector).
VobLayout ScanMenuVob(const std::string& path);

// Link commands (DVD-Video VM, command group 3).
Command JumpTT(int title);      // from first play and the video-manager menus
Command JumpVTS_TT(int title);  // from the title-set menus

// One program chain: without a cell (commands only) or with one cell that
// covers the whole VOB, one program, played in sequence.
struct MenuPgc {
  bool withCell = false;
  VobLayout vob;             // used when withCell
  bool audioStream0 = false; // the cell carries audio stream 0
  std::vector<Command> pre, post;
};
Bytes PGC(const MenuPgc& pgc);

// A menu PGCI_UT with one language unit ("en") holding one menu program chain
// whose entry id is menuEntryId (0x82 title menu, 0x83 root menu); padded to a
// whole sector.
Bytes PGCI_UT(uint8_t menuEntryId, const Bytes& pgc);

// C_ADT in sector 0 (the VOB as cell 1 of VOB id 1) and VOBU_ADMAP from 2048:
// the menu cell address table and VOBU map, two sectors.
Bytes C_ADT_and_VOBU_ADMAP(const VobLayout& vob);

// A title time map table with one map and no entries (the title is not known
// when the templates are made; nothing points to this table).
Bytes VTS_TMAPTI();

// BCD playback time of a frame count, 525/60 counting (30 frames, flag 11).
uint32_t PlaybackTimeNtsc(int64_t frames);

}  // namespace menugen
