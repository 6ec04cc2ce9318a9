// Cell playback times: C_ELTM of a cell's last VOBU plus that VOBU's duration.
#include <gtest/gtest.h>

#include "ifo/cell_times.h"
#include "ifo/ifo_state.h"

namespace {

struct AddCase {
  const char* cellTime;
  uint32_t ticks;   // E - S
  int fps;
  const char* sum;
};

TEST(CellTimes, AddsTheLastVobuToTheElapsedTime) {
  const AddCase cases[] = {
      {"000010C5", 45045, 30, "000010E0"},   // 10 s 5 fr + 15 fr
      {"000359E5", 45045, 30, "000400D0"},   // 3:59 25 fr + 15 fr: carries into minutes
      {"005959E5", 45045, 30, "010000D0"},   // carries into hours
      {"000010C5", 45046, 30, "000010C5"},   // not whole frames: adds nothing
      {"000010C5", 0, 30, "000010C5"},
      // 25 fps: frames of 3600 ticks, the frames byte keeps its 01 flag
      {"00001040", 43200, 25, "00001052"},   // 10 s + 12 fr
      {"00001062", 43200, 25, "00001149"},   // 22 + 12 = 34 fr: 1 s 9 fr
      {"00595964", 3600, 25, "01000040"},    // 24 + 1 fr carries through to the hour
      {"00001040", 45045, 25, "00001040"},   // an NTSC duration in a PAL title adds nothing
  };
  for (const AddCase& c : cases)
    EXPECT_EQ(AddCellPlaybackTime(c.cellTime, 1000, 1000 + c.ticks, c.fps), c.sum) << c.cellTime << " + " << c.ticks;
}

TEST(CellTimes, StoreTakesTheRateFromTheFramesByte) {
  PlayTimeTotalMode = vbFalse;
  CurrentCellId = 6;   // stores cell 5
  NavTimes pal{0, 43200, {0x00, 0x01, 0x02, 0x41}};
  CollectCellPlaybackTime(pal);
  EXPECT_EQ(CellHours[5] + CellMinutes[5] + CellSeconds[5] + CellFrames[5], "00010253");
  NavTimes ntsc{0, 45045, {0x00, 0x01, 0x02, 0xC1}};
  CollectCellPlaybackTime(ntsc);
  EXPECT_EQ(CellHours[5] + CellMinutes[5] + CellSeconds[5] + CellFrames[5], "000102D6");
}

TEST(CellTimes, TotalsIgnoreFramesAndCarry) {
  struct Case { std::vector<const char*> cells; double h, m, s; };
  const Case cases[] = {
      {{"005940", "000030"}, 1, 0, 10},
      {{"000101"}, 0, 1, 1},
      {{"023059", "023059", "000002"}, 5, 2, 0},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.cells.size(); ++i) {
      std::string t = c.cells[i];
      CellHours[i + 1] = t.substr(0, 2);
      CellMinutes[i + 1] = t.substr(2, 2);
      CellSeconds[i + 1] = t.substr(4, 2);
      CellFrames[i + 1] = "E9";
    }
    CellCount = double(c.cells.size());
    PlayTimeTotalMode = vbTrue;
    CollectCellPlaybackTime({});
    EXPECT_EQ(TotalHours, c.h);
    EXPECT_EQ(TotalMinutes, c.m);
    EXPECT_EQ(TotalSeconds, c.s);
  }
  PlayTimeTotalMode = vbFalse;
}

}  // namespace
