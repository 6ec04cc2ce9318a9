/*
 * Reads a DVD's structure in two separate ways. Inspect opens the IFO tables through libdvdread
 * and copies them into plain structs, while Walk plays the disc through libdvdnav and records the
 * cells it enters. Both hand the address of their result's problem list to the library as the
 * logger's private pointer, so logged warnings land beside the failures found here. Inspect reads
 * the title sets before the titles, because a title takes its cells and length from a PGC already
 * copied. Library handles are closed before a result is returned, and the result holds only
 * copies.
 */
#include "dvdcheck.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace dvdcheck {
namespace {

// Notes every unencrypted copy on a file or folder gets: no CSS library, and a
// path that is not a drive (so no device name and no disc name block).
bool benign(const std::string& m) {
  // Matched as substrings anywhere in a message, so a note still counts when the library puts
  // other text around it.
  static const char* kNotes[] = {"Encrypted DVD support unavailable", "No css library", "libdvdcss",
                                 "Couldn't find device name", "README.css", "**",
                                 "Can't read name block. Probably not a DVD-ROM device", "dvd_read_name failed"};
  for (const char* n : kNotes)
    if (m.find(n) != std::string::npos) return true;
  // An empty or all-blank message is also dropped, so spacer lines do not become problems.
  return m.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string vformat(const char* fmt, va_list args) {
  // vsnprintf cuts a longer message at 1023 characters and still terminates it.
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, args);
  std::string s = buf;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// priv is the problem vector that Inspect passed to DVDOpen2. It must outlive the reader, since
// the library may log at any call until DVDClose.
void readLog(void* priv, dvd_logger_level_t level, const char* fmt, va_list args) {
  if (level != DVD_LOGGER_LEVEL_ERROR && level != DVD_LOGGER_LEVEL_WARN) return;
  std::string m = vformat(fmt, args);
  if (!benign(m)) static_cast<std::vector<std::string>*>(priv)->push_back("libdvdread: " + m);
}

void navLog(void* priv, dvdnav_logger_level_t level, const char* fmt, va_list args) {
  // Info and debug messages are dropped, otherwise ordinary progress notes would make ok() false.
  if (level != DVDNAV_LOGGER_LEVEL_ERROR && level != DVDNAV_LOGGER_LEVEL_WARN) return;
  std::string m = vformat(fmt, args);
  if (!benign(m)) static_cast<std::vector<std::string>*>(priv)->push_back("libdvdnav: " + m);
}

// Each nibble is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

// Turns a BCD playback time into text and seconds. The top two bits of frame_u carry the frame
// rate flag and the low six bits the BCD frame count: 0xD2 has flag 3 (30 fps) and 0x12, so 12
// frames, which add 12 / 29.97 = 0.40 seconds. With an illegal flag the frames still show in the
// text but add nothing to the seconds.
void fillTime(const dvd_time_t& t, std::string* text, double* seconds, int* rate) {
  int flag = t.frame_u >> 6;
  int fps = flag == 1 ? 25 : flag == 3 ? 30 : 0;
  int frames = bcd(t.frame_u & 0x3F);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", bcd(t.hour), bcd(t.minute), bcd(t.second), frames);
  *text = buf;
  *seconds = bcd(t.hour) * 3600.0 + bcd(t.minute) * 60.0 + bcd(t.second) +
             (fps ? double(frames) / (fps == 30 ? 29.97 : 25.0) : 0.0);
  // rate may be null; readPgc passes null for the time of the whole chain and asks for the rate
  // only per cell.
  if (rate) *rate = fps;
}

// Copies one program chain. A null pgc gives a record with just its number and entry id, so the
// position in the returned list still matches the table.
PgcInfo readPgc(const pgc_t* pgc, int number, int entryId) {
  PgcInfo p;
  p.number = number;
  p.entryId = entryId;
  if (!pgc) return p;
  p.programs = pgc->nr_of_programs;
  p.cellCount = pgc->nr_of_cells;
  fillTime(pgc->playback_time, &p.playback, &p.seconds, nullptr);
  p.nextPgc = pgc->next_pgc_nr;
  p.prevPgc = pgc->prev_pgc_nr;
  p.goupPgc = pgc->goup_pgc_nr;
  if (pgc->command_tbl) {
    p.preCommands = pgc->command_tbl->nr_of_pre;
    p.postCommands = pgc->command_tbl->nr_of_post;
    p.cellCommands = pgc->command_tbl->nr_of_cell;
  }
  // The null test sits in the loop condition, so a chain without a program map simply yields no
  // entries.
  for (int k = 0; pgc->program_map && k < pgc->nr_of_programs; ++k) p.programFirstCell.push_back(pgc->program_map[k]);
  // Without a playback table the cell list stays empty while cellCount keeps the header's figure,
  // so the two can differ.
  for (int k = 0; pgc->cell_playback && k < pgc->nr_of_cells; ++k) {
    const cell_playback_t& c = pgc->cell_playback[k];
    CellInfo ci;
    ci.pgcCell = k + 1;
    ci.firstSector = c.first_sector;
    ci.lastVobuStartSector = c.last_vobu_start_sector;
    ci.lastSector = c.last_sector;
    fillTime(c.playback_time, &ci.playback, &ci.seconds, &ci.frameRate);
    // Without a position table vobId and cellId stay 0.
    if (pgc->cell_position) {
      ci.vobId = pgc->cell_position[k].vob_id_nr;
      ci.cellId = pgc->cell_position[k].cell_nr;
    }
    p.cells.push_back(ci);
  }
  return p;
}

// Lists the menu chains of the first language unit. A missing table, no units or a unit without
// chains gives an empty list and is not a problem, as a disc need not have menus. The unit count
// is tested before lu[0] is touched.
std::vector<PgcInfo> readMenus(const pgci_ut_t* ut) {
  std::vector<PgcInfo> out;
  if (!ut || ut->nr_of_lus == 0 || !ut->lu[0].pgcit) return out;
  const pgcit_t* it = ut->lu[0].pgcit;
  for (int k = 0; k < it->nr_of_pgci_srp; ++k)
    out.push_back(readPgc(it->pgci_srp[k].pgc, k + 1, it->pgci_srp[k].entry_id));
  return out;
}

void printPgc(std::ostringstream& o, const char* indent, const PgcInfo& p) {
  o << indent << "PGC " << p.number;
  // The stream must go back to decimal, or every number after the entry id would print in hex. An
  // id of 0 is left out.
  if (p.entryId) o << " entry 0x" << std::hex << p.entryId << std::dec;
  o << ": programs " << p.programs << ", cells " << p.cellCount << ", time " << p.playback << ", commands pre "
    << p.preCommands << " post " << p.postCommands << " cell " << p.cellCommands << ", next " << p.nextPgc
    << " prev " << p.prevPgc << " up " << p.goupPgc << "\n";
  for (const CellInfo& c : p.cells)
    o << indent << "  cell " << c.pgcCell << " (vob " << c.vobId << " cell " << c.cellId << "): sectors "
      << c.firstSector << ".." << c.lastSector << ", last VOBU " << c.lastVobuStartSector << ", time "
      << c.playback << "\n";
}

std::string joinProblems(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& p : v) s += p + "\n";
  return s;
}

}  // namespace

// Starts with "not opened" when the open failed, so the text is never empty for a result whose
// ok() is false.
std::string DiscInfo::Problems() const { return opened ? joinProblems(problems) : "not opened\n" + joinProblems(problems); }
std::string WalkResult::Problems() const { return opened ? joinProblems(problems) : "not opened\n" + joinProblems(problems); }

// Keeps order and repeats. The cell that closes a loop is recorded too, so a looping title of
// three cells gives 1, 2, 3, 1.
std::vector<int> WalkResult::TitleCells(int title) const {
  std::vector<int> out;
  for (const Visit& v : visits)
    if (v.domain == Visit::Title && v.title == title) out.push_back(v.cell);
  return out;
}

// Gathers as much as it can: only a failed open of the disc or of the VMG ends it early, with text
// left empty. Other missing tables are noted as problems or left at their defaults.
DiscInfo Inspect(const std::string& path) {
  DiscInfo d;
  dvd_logger_cb cb{readLog};
  // The reader holds the address of d.problems, so d has to stay in place until DVDClose.
  dvd_reader_t* dvd = DVDOpen2(&d.problems, &cb, path.c_str());
  if (!dvd) {
    d.problems.push_back("DVDOpen failed");
    return d;
  }
  d.opened = true;
  std::ostringstream o;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  if (!vmg) {
    d.problems.push_back("ifoOpen(VMG) failed");
    DVDClose(dvd);
    return d;
  }
  d.titleSetCount = vmg->vmgi_mat->vmg_nr_of_title_sets;
  d.hasFirstPlay = vmg->first_play_pgc != nullptr;
  if (d.hasFirstPlay) d.firstPlay = readPgc(vmg->first_play_pgc, 0, 0);
  d.vmgMenuPgcs = readMenus(vmg->pgci_ut);
  o << "VMG: title sets " << d.titleSetCount << ", titles " << (vmg->tt_srpt ? vmg->tt_srpt->nr_of_srpts : 0)
    << "\n";
  if (d.hasFirstPlay) printPgc(o, "  first play ", d.firstPlay);
  for (const PgcInfo& p : d.vmgMenuPgcs) printPgc(o, "  VMGM ", p);

  // The handles stay open after their set is copied because the title loop below still needs their
  // PTT tables. The map keeps them sorted by title set number.
  std::map<int, ifo_handle_t*> vts;
  for (int n = 1; n <= d.titleSetCount; ++n) {
    ifo_handle_t* v = ifoOpen(dvd, n);
    if (!v) {
      d.problems.push_back("ifoOpen(VTS " + std::to_string(n) + ") failed");
      // A set that fails to open is left out of both vts and d.titleSets, which keeps the two in
      // step.
      continue;
    }
    vts[n] = v;
    TitleSetInfo ts;
    ts.number = n;
    if (v->vts_pgcit)
      for (int k = 0; k < v->vts_pgcit->nr_of_pgci_srp; ++k)
        ts.pgcs.push_back(readPgc(v->vts_pgcit->pgci_srp[k].pgc, k + 1, v->vts_pgcit->pgci_srp[k].entry_id));
    ts.titlePgcs = int(ts.pgcs.size());
    ts.menuPgcs = readMenus(v->pgci_ut);
    if (v->vts_vobu_admap) {
      // last_byte is the offset of the table's final byte, so the size is one more. Less the
      // 4-byte header, each entry is a 4-byte sector: last_byte 403 gives (403 + 1 - 4) / 4 = 100
      // VOBUs.
      ts.vobuAdmapCount = (v->vts_vobu_admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
      ts.vobuAdmap.assign(v->vts_vobu_admap->vobu_start_sectors,
                          v->vts_vobu_admap->vobu_start_sectors + ts.vobuAdmapCount);
    } else {
      d.problems.push_back("VTS " + std::to_string(n) + ": no VTS_VOBU_ADMAP");
    }
    // Counted from the table's size in the same way, with one cell_adr_t per entry.
    if (v->vts_c_adt) ts.cellAdtCount = (v->vts_c_adt->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    if (v->menu_vobu_admap) ts.menuVobuAdmapCount = (v->menu_vobu_admap->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
    // vtsm_vobs is the start sector of the menu VOBs; 0 means there are none.
    ts.hasMenuVobs = v->vtsi_mat->vtsm_vobs != 0;
    o << "VTS " << n << ": title PGCs " << ts.titlePgcs << ", VOBU admap " << ts.vobuAdmapCount
      << ", cell addresses " << ts.cellAdtCount << ", menu VOBS " << (ts.hasMenuVobs ? "yes" : "no")
      << ", menu VOBU admap " << ts.menuVobuAdmapCount << "\n";
    for (const PgcInfo& p : ts.menuPgcs) printPgc(o, "  VTSM ", p);
    for (const PgcInfo& p : ts.pgcs) printPgc(o, "  ", p);
    d.titleSets.push_back(std::move(ts));
  }

  if (vmg->tt_srpt) {
    for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t) {
      const title_info_t& ti = vmg->tt_srpt->title[t];
      TitleInfo info;
      info.number = t + 1;
      info.titleSet = ti.title_set_nr;
      info.vtsTitle = ti.vts_ttn;
      info.chapters = ti.nr_of_ptts;
      info.angles = ti.nr_of_angles;
      auto it = vts.find(ti.title_set_nr);
      if (it == vts.end()) {
        d.problems.push_back("title " + std::to_string(t + 1) + ": no title set " + std::to_string(ti.title_set_nr));
      } else if (!it->second->vts_ptt_srpt || ti.vts_ttn < 1 || ti.vts_ttn > it->second->vts_ptt_srpt->nr_of_srpts) {
        d.problems.push_back("title " + std::to_string(t + 1) + ": no PTT entry");
      } else {
        // vts_ttn is 1-based and was checked against the table just above, so the index is in
        // range.
        const ttu_t& ttu = it->second->vts_ptt_srpt->title[ti.vts_ttn - 1];
        for (int p = 0; p < ttu.nr_of_ptts; ++p) info.ptts.push_back({ttu.ptt[p].pgcn, ttu.ptt[p].pgn});
        // Titles name a set by number, but titleSets is indexed by position. If set 2 of 3 failed
        // to open, set 3 is the second key in vts and so titleSets[1].
        const auto& ts = d.titleSets[size_t(std::distance(vts.begin(), it))];
        // The cells and length come from the chain of the first chapter alone; chapters pointing
        // to other chains do not add to them.
        if (!info.ptts.empty() && info.ptts[0].pgcn >= 1 && info.ptts[0].pgcn <= int(ts.pgcs.size())) {
          info.cells = ts.pgcs[size_t(info.ptts[0].pgcn - 1)].cells;
          info.seconds = ts.pgcs[size_t(info.ptts[0].pgcn - 1)].seconds;
        } else {
          d.problems.push_back("title " + std::to_string(t + 1) + ": PTT points to no PGC");
        }
      }
      o << "Title " << info.number << ": VTS " << info.titleSet << " TTN " << info.vtsTitle << ", chapters "
        << info.chapters << ", angles " << info.angles << ", cells " << info.cells.size() << ", seconds "
        << info.seconds << "\n";
      for (size_t p = 0; p < info.ptts.size(); ++p)
        o << "  chapter " << p + 1 << ": PGC " << info.ptts[p].pgcn << " program " << info.ptts[p].pgn << "\n";
      // A title with a problem is still stored, so titles[t] stays title t + 1.
      d.titles.push_back(std::move(info));
    }
  } else {
    d.problems.push_back("no TT_SRPT");
  }
  // The IFO handles were opened through dvd, so they are closed before it.
  for (auto& [n, v] : vts) ifoClose(v);
  ifoClose(vmg);
  DVDClose(dvd);
  d.text = o.str();
  return d;
}

// Plays the disc as an unattended viewer would and logs each cell. The loop ends on STOP, a read
// error, a title cell seen twice, a menu that keeps repeating, or a cap.
WalkResult Walk(const std::string& path, const WalkOptions& opts) {
  WalkResult w;
  dvdnav_logger_cb cb{navLog};
  dvdnav_t* nav = nullptr;
  if (dvdnav_open2(&nav, &w.problems, &cb, path.c_str()) != DVDNAV_STATUS_OK || !nav) {
    w.problems.push_back("dvdnav_open failed");
    return w;
  }
  w.opened = true;
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  std::ostringstream o;
  // A title cell may be entered once; a second entry means playback has looped. Menu cells may
  // come back, so they are counted instead.
  std::set<std::tuple<int, int, int, int>> titleCellsSeen;
  std::map<std::tuple<int, int, int, int>, int> menuRepeats;
  bool activatedInCell = false;
  uint8_t buf[DVD_VIDEO_LB_LEN];
  bool done = false;
  while (!done) {
    int event = 0, len = 0;
    if (dvdnav_get_next_block(nav, buf, &event, &len) != DVDNAV_STATUS_OK) {
      w.problems.push_back(std::string("dvdnav_get_next_block: ") + dvdnav_err_to_string(nav));
      break;
    }
    switch (event) {
      case DVDNAV_BLOCK_OK:
        ++w.blocks;
        // Blocks read before the first cell change count only in the total, as there is no visit
        // yet to hold them.
        if (!w.visits.empty()) ++w.visits.back().blocks;
        if (w.blocks > opts.maxBlocks) {
          w.problems.push_back("block cap reached");
          done = true;
        }
        break;
      case DVDNAV_STILL_FRAME:
        // An endless still would return the same event forever if it were not skipped.
        dvdnav_still_skip(nav);
        break;
      case DVDNAV_WAIT:
        // The library waits here for the player to drain its buffers. Nothing is buffered in this
        // loop, so it goes straight on.
        dvdnav_wait_skip(nav);
        break;
      case DVDNAV_CELL_CHANGE: {
        // For this event buf holds the event struct instead of disc data, and the next read
        // overwrites it.
        auto* ev = reinterpret_cast<dvdnav_cell_change_event_t*>(buf);
        Visit v;
        if (dvdnav_is_domain_fp(nav)) v.domain = Visit::FirstPlay;
        else if (dvdnav_is_domain_vmgm(nav)) v.domain = Visit::VmgMenu;
        else if (dvdnav_is_domain_vtsm(nav)) v.domain = Visit::VtsMenu;
        else v.domain = Visit::Title;
        int32_t title = 0, part = 0, pgcn = 0, pgn = 0;
        dvdnav_current_title_info(nav, &title, &part);
        // The PGC number is asked for only in a title and stays 0 elsewhere. Program and cell
        // numbers come from the event itself.
        if (v.domain == Visit::Title) dvdnav_current_title_program(nav, &title, &pgcn, &pgn);
        v.title = title;
        v.part = part;
        v.pgcn = pgcn;
        v.pgn = ev->pgN;
        v.cell = ev->cellN;
        // Each entry into a cell may press one button again.
        activatedInCell = false;
        // Indexed by Visit::Domain, so the order must follow that enum.
        static const char* kDomain[] = {"first play", "VMG menu", "VTS menu", "title", "stop"};
        o << kDomain[v.domain] << ": title " << v.title << " part " << v.part << " pgc " << v.pgcn << " program "
          << v.pgn << " cell " << v.cell << "\n";
        // For menus pgcn is 0, so their key tells cells apart by domain, title and cell number
        // only.
        auto key = std::make_tuple(int(v.domain), v.title, v.pgcn, v.cell);
        if (v.domain == Visit::Title) {
          if (!titleCellsSeen.insert(key).second) {
            w.looped = true;
            done = true;
          }
        } else if (++menuRepeats[key] > 20) {
          w.problems.push_back("a menu cell plays over and over without reaching a title");
          done = true;
        }
        // Stored even when done was just set, so the last visit shows where the walk ended.
        w.visits.push_back(v);
        if (int(w.visits.size()) > opts.maxCells) {
          w.problems.push_back("cell cap reached");
          done = true;
        }
        break;
      }
      case DVDNAV_NAV_PACKET: {
        if (!w.visits.empty()) ++w.visits.back().navPacks;
        pci_t* pci = dvdnav_get_current_nav_pci(nav);
        bool inMenu = dvdnav_is_domain_vmgm(nav) || dvdnav_is_domain_vtsm(nav);
        // Needs a menu with highlight data and at least one button. A cell has many NAV packets,
        // and without the flag each would press again.
        if (inMenu && pci && pci->hli.hl_gi.hli_ss && pci->hli.hl_gi.btn_ns > 0 && !activatedInCell) {
          int32_t button = 0;
          dvdnav_get_current_highlight(nav, &button);
          // The current highlight is kept if it names a real button, otherwise button 1 is chosen.
          if (button < 1 || button > pci->hli.hl_gi.btn_ns) dvdnav_button_select(nav, pci, 1);
          if (dvdnav_button_activate(nav, pci) == DVDNAV_STATUS_OK) ++w.buttonsActivated;
          // Set even if the press failed, so it is not retried until the next cell change.
          activatedInCell = true;
        }
        break;
      }
      case DVDNAV_STOP:
        w.ended = true;
        done = true;
        break;
      default:
        break;
    }
  }
  // Closed before w is returned, because the logger writes into w.problems.
  dvdnav_close(nav);
  o << (w.ended ? "stopped" : w.looped ? "looped" : "walk cut short") << " after " << w.blocks << " blocks, "
    << w.buttonsActivated << " buttons activated\n";
  w.text = o.str();
  return w;
}

}  // namespace dvdcheck
