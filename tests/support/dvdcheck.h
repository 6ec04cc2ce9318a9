// Test-only DVD checks over libdvdread and libdvdnav (the station never links
// this). Link `strell_dvdcheck`.
//
//   dvdcheck::DiscInfo d = dvdcheck::Inspect(folder_or_image);
//   EXPECT_TRUE(d.ok()) << d.Problems();        // opened, nothing logged, tables read
//   d.titles[0].cells.size(), d.titleSets[0].vobuAdmapCount ...
//
//   dvdcheck::WalkResult w = dvdcheck::Walk(folder_or_image);
//   EXPECT_TRUE(w.ok()) << w.Problems();
//   w.TitleCells(1) == {1, 2, ... N}; w.ended / w.looped
//
// `path` is a folder holding VIDEO_TS/ (or the VIDEO_TS folder itself) or a
// disc image file. Any message libdvdread or libdvdnav logs at warning or error
// level is a problem, except the fixed notes about a missing CSS library and
// about a path that is not a drive (no device name, no disc name block), which
// every unencrypted copy on a file or folder gets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvdcheck {

struct CellInfo {
  int pgcCell = 0;  // 1-based position in the program chain
  uint32_t firstSector = 0, lastVobuStartSector = 0, lastSector = 0;
  std::string playback;  // hh:mm:ss.ff as in the table, ff in frames
  double seconds = 0;    // playback time with its frame rate
  int frameRate = 0;     // 25 or 30 (the BCD flag), 0 if illegal
  int vobId = 0, cellId = 0;  // from C_POSIT
};

struct PgcInfo {
  int number = 0;  // 1-based in its PGCIT
  int programs = 0, cellCount = 0;
  std::string playback;
  double seconds = 0;
  int nextPgc = 0, prevPgc = 0, goupPgc = 0;
  int preCommands = 0, postCommands = 0, cellCommands = 0;
  int entryId = 0;  // menu PGCs: the PGCI_SRP entry id byte (0x82 title menu, 0x83 root ...)
  std::vector<int> programFirstCell;  // program map
  std::vector<CellInfo> cells;
};

struct TitleInfo {
  int number = 0;      // title number on the disc (TT_SRPT)
  int titleSet = 0;    // VTSN
  int vtsTitle = 0;    // VTS_TTN
  int chapters = 0;    // nr_of_ptts in TT_SRPT
  int angles = 0;
  struct Ptt { int pgcn = 0, pgn = 0; };
  std::vector<Ptt> ptts;  // from VTS_PTT_SRPT
  std::vector<CellInfo> cells;  // the cells of its first chapter's PGC
  double seconds = 0;
};

struct TitleSetInfo {
  int number = 0;
  int titlePgcs = 0;
  std::vector<PgcInfo> pgcs;       // VTS_PGCIT
  std::vector<PgcInfo> menuPgcs;   // VTSM_PGCI_UT, first language unit
  uint32_t vobuAdmapCount = 0;     // VTS_VOBU_ADMAP entries
  std::vector<uint32_t> vobuAdmap;
  uint32_t cellAdtCount = 0;       // VTS_C_ADT entries
  uint32_t menuVobuAdmapCount = 0; // VTSM_VOBU_ADMAP entries (0 without menu)
  bool hasMenuVobs = false;
};

struct DiscInfo {
  bool opened = false;
  std::vector<std::string> problems;  // logged warnings/errors and tables that failed to read
  int titleSetCount = 0;              // VMGI_MAT vmg_nr_of_title_sets
  bool hasFirstPlay = false;
  PgcInfo firstPlay;
  std::vector<PgcInfo> vmgMenuPgcs;   // VMGM_PGCI_UT, first language unit
  std::vector<TitleInfo> titles;
  std::vector<TitleSetInfo> titleSets;
  std::string text;  // the structure, printable

  bool ok() const { return opened && problems.empty(); }
  std::string Problems() const;
};

DiscInfo Inspect(const std::string& path);

// One cell entered during playback.
struct Visit {
  enum Domain { FirstPlay, VmgMenu, VtsMenu, Title, Stop } domain = Title;
  int title = 0, part = 0;   // title domain: dvdnav_current_title_info
  int pgcn = 0, pgn = 0, cell = 0;
  int navPacks = 0;          // NAV packets read in this cell
  uint64_t blocks = 0;       // data blocks read in this cell
};

struct WalkOptions {
  uint64_t maxBlocks = 4'000'000;  // a safety cap on blocks read
  int maxCells = 5000;             // and on cells entered
};

struct WalkResult {
  bool opened = false;
  std::vector<std::string> problems;  // logged warnings/errors, read errors, caps hit
  std::vector<Visit> visits;          // cells in the order entered
  bool ended = false;   // playback reached DVDNAV_STOP
  bool looped = false;  // a title cell was entered again after the title's last cell: stopped there
  uint64_t blocks = 0;
  int buttonsActivated = 0;
  std::string text;

  bool ok() const { return opened && problems.empty(); }
  std::string Problems() const;
  // Cell numbers entered in the title domain for title `title`, in order.
  std::vector<int> TitleCells(int title) const;
};

// Plays from first play: skips stills and waits, activates the highlighted (or
// first) button of a menu that has buttons, and follows the navigation commands,
// until STOP, a loop back into the title, or a cap.
WalkResult Walk(const std::string& path, const WalkOptions& opts = {});

}  // namespace dvdcheck
