// Outside check: dvdauthor authors the media kit's streams with chapters; our
// scan of the VTS_01_1.VOB it writes must give the cells that libdvdread reads
// from dvdauthor's own VTS_01_0.IFO.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <cmath>
#include <filesystem>

#include "common/shared_state.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;
namespace fs = std::filesystem;

namespace {

// One cell as the reference IFO describes it. The three sector fields count from the start of the
// title's VOBs, and `seconds` includes the fraction given by the frames.
struct Cell {
  uint32_t first = 0, lastVobu = 0, last = 0;
  int vobus = 0;
  double seconds = 0;
};

// Each nibble is one decimal digit: 0x25 gives 2 * 10 + 5 = 25.
int Bcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }
double Seconds(int h, int m, int s, uint8_t framesByte) {
  // The top two bits of the frames byte hold the rate and the low six the BCD frame count. 0x52
  // has 01 on top, so 25 fps, and 0x12 below: 12 / 25 = 0.48 s. Other flag values count as 30 fps.
  int fps = (framesByte >> 6) == 1 ? 25 : 30;
  return h * 3600 + m * 60 + s + double(Bcd(framesByte & 0x3F)) / fps;
}

// The title's cells as dvdauthor's VTS_01_0.IFO gives them, and its VOBU map.
std::vector<Cell> CellsOfIfo(const std::string& folder, std::vector<uint32_t>* vobuMap) {
  std::vector<Cell> cells;
  dvd_reader_t* dvd = DVDOpen(folder.c_str());
  // An unreadable disc gives an empty list, which the caller's check for five cells reports.
  if (!dvd) return cells;
  ifo_handle_t* ifo = ifoOpen(dvd, 1);
  if (ifo && ifo->vts_pgcit && ifo->vts_vobu_admap) {
    const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[0].pgc;
    const vobu_admap_t* map = ifo->vts_vobu_admap;
    // last_byte is the offset of the table's last byte, so one more is its length. Less the
    // header, that leaves four bytes per VOBU.
    size_t entries = (map->last_byte + 1 - VOBU_ADMAP_SIZE) / 4;
    // The entries are copied because ifoClose frees the table they are in.
    vobuMap->assign(map->vobu_start_sectors, map->vobu_start_sectors + entries);
    for (int i = 0; i < pgc->nr_of_cells; ++i) {
      const cell_playback_t& c = pgc->cell_playback[i];
      Cell k{c.first_sector, c.last_vobu_start_sector, c.last_sector, 0, 0};
      // The IFO has no VOBU count per cell, so it is derived here: a VOBU belongs to the cell
      // whose sector range holds its start.
      for (size_t e = 0; e < entries; ++e)
        if (map->vobu_start_sectors[e] >= c.first_sector && map->vobu_start_sectors[e] <= c.last_sector) ++k.vobus;
      const dvd_time_t& t = c.playback_time;
      k.seconds = Seconds(Bcd(t.hour), Bcd(t.minute), Bcd(t.second), t.frame_u);
      cells.push_back(k);
    }
  }
  // The IFO handle was opened from `dvd`, so it is closed first.
  if (ifo) ifoClose(ifo);
  DVDClose(dvd);
  return cells;
}

// One authoring run. `pal` picks the clip, dvdauthor's VIDEO_FORMAT, the VOBU length used as
// tolerance and the rate flag expected in the frames byte.
struct AuthorCase {
  const char* name;
  bool pal;
  vobmux::AudioKind audio;
};

class DvdauthorTest : public StrellTest, public testing::WithParamInterface<AuthorCase> {};

TEST_P(DvdauthorTest, ScanAgreesWithDvdauthorsIfo) {
  const AuthorCase& c = GetParam();
  // The media kit's streams, 10 s in one cell; dvdauthor cuts the chapters.
  const std::string src = Tmp() + "/src";
  fs::create_directories(src);
  std::string video = ClipPath(c.pal ? "pal.m2v" : "ntsc.m2v");
  std::string audio = ClipPath(c.audio == vobmux::AudioKind::Ac3 ? "tone.ac3" : "tone.pcm");
  vobmux::Options o;
  o.durationSeconds = 10;
  o.baseName = "movie";
  vobmux::MuxResult mux = vobmux::MuxFiles(video, audio, c.audio, src, o);
  const std::string disc = Tmp() + "/disc";
  const std::string env = std::string("VIDEO_FORMAT=") + (c.pal ? "PAL" : "NTSC");
  std::string out;
  // The five chapter marks give the title five cells. This run writes the title set; the next one,
  // with -T, adds the disc's table of contents.
  ASSERT_EQ(RunCommand(env + " dvdauthor -o '" + disc + "' -t --chapters=0,2,4,6,8 '" + mux.files[0] + "'", &out), 0)
      << out;
  ASSERT_EQ(RunCommand(env + " dvdauthor -o '" + disc + "' -T", &out), 0) << out;
  std::vector<uint32_t> theirMap;
  std::vector<Cell> theirs = CellsOfIfo(disc, &theirMap);
  // Fatal on a mismatch, since the loop below takes its number of rounds from this list.
  ASSERT_EQ(theirs.size(), 5u);

  const std::string outFolder = Tmp() + "/ours/VIDEO_TS";
  fs::create_directories(outFolder);
  IFO_main().Combo1()->SetText(Win(disc + "/VIDEO_TS/VTS_01_1.VOB"));
  IFO_main().Combo2()->SetText(Win(outFolder));
  ASSERT_TRUE(FindVobSet());
  // The order is that of a real job: discovery, probes, job check, scan. Each step is fatal
  // because the next one reads the globals it left.
  ASSERT_TRUE(ProbeAudioStream());
  ASSERT_TRUE(ProbeVideoStream());
  ASSERT_TRUE(CheckTitleSetJob());
  ASSERT_TRUE(ScanNavigationPacks()) << testing::PrintToString(BoxTexts());
  // Timer2 animates the progress bar and is stopped here so that it cannot tick on after the scan.
  IFO_main().Timer2()->SetEnabled(false);

  // The VOBU sector list is the VOBU map that dvdauthor wrote.
  std::vector<uint8_t> sad = ReadBytes(outFolder + "/VOB_SAD.ifo");
  std::vector<uint32_t> ourMap;
  // Sectors are stored as four bytes, high byte first.
  for (size_t i = 0; i + 4 <= sad.size(); i += 4)
    ourMap.push_back(uint32_t(sad[i]) << 24 | uint32_t(sad[i + 1]) << 16 | uint32_t(sad[i + 2]) << 8 | sad[i + 3]);
  EXPECT_EQ(ourMap, theirMap);
  ASSERT_EQ(CellIdCount, double(theirs.size()));
  EXPECT_EQ(VobIdCount, 1);
  // The tolerance is one VOBU: 12 frames or 0.48 s for PAL, 15 frames or about 0.5 s for NTSC.
  const double vobuSeconds = c.pal ? 12 / 25.0 : 15 / 29.97;
  for (size_t i = 0; i < theirs.size(); ++i) {
    // The scan's tables count cells from 1, the reference list from 0.
    const int k = int(i) + 1;
    EXPECT_EQ(CellFirstVobuSector[k], theirs[i].first) << "cell " << k;
    EXPECT_EQ(CellLastVobuSector[k], theirs[i].lastVobu) << "cell " << k;
    EXPECT_EQ(CellLastSector[k], theirs[i].last) << "cell " << k;
    EXPECT_EQ(CellVobuCount[k], theirs[i].vobus) << "cell " << k;
    // CellFrames is hex text with the rate flag in it: "D5" becomes 0xD5, whose top bits give 3.
    // Hours, minutes and seconds carry no flag, so their BCD digits are read as plain decimals
    // below.
    uint8_t framesByte = uint8_t(std::stoi(CellFrames[k], nullptr, 16));
    EXPECT_EQ(framesByte >> 6, c.pal ? 1 : 3) << "cell " << k;
    double ours = Seconds(std::stoi(CellHours[k]), std::stoi(CellMinutes[k]), std::stoi(CellSeconds[k]), framesByte);
    EXPECT_LE(std::fabs(ours - theirs[i].seconds), vobuSeconds) << "cell " << k << ": " << ours << " s";
  }
  double ourTotal = TotalHours * 3600 + TotalMinutes * 60 + TotalSeconds;
  double theirTotal = 0;
  for (const Cell& k : theirs) theirTotal += k.seconds;
  // Each of the five cells may be off by one VOBU and lose less than a second of frames, for PAL 5
  // * (0.48 + 1) = 7.4 s in all.
  EXPECT_LE(std::fabs(ourTotal - theirTotal), 5 * (vobuSeconds + 1));   // frames are not totalled
}

// The last argument turns `name` into part of the test name, so names must be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Streams, DvdauthorTest,
                         testing::Values(AuthorCase{"NtscAc3", false, vobmux::AudioKind::Ac3},
                                         AuthorCase{"PalLpcm", true, vobmux::AudioKind::Lpcm},
                                         AuthorCase{"PalAc3", true, vobmux::AudioKind::Ac3}),
                         [](const testing::TestParamInfo<AuthorCase>& i) { return std::string(i.param.name); });

}  // namespace
