#include "ifo/cell_times.h"

#include <cstdio>

#include "ifo/ifo_state.h"

double CurrentCellId = 0;

namespace {

const char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}
// The leading decimal digits of a text, as the BCD fields are read ("" is 0).
int DecimalOf(const std::string& s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}
std::string TwoDigits(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// hours, minutes, seconds of hhmmssff plus whole seconds/minutes carried in.
struct Clock {
  int hours, minutes, seconds;
};
Clock CarryUp(int hours, int minutes, int seconds) {
  int minuteCarry = 0, hourCarry = 0;
  while (seconds > 59) { seconds -= 60; minuteCarry = 1; }
  minutes += minuteCarry;
  while (minutes > 59) { minutes -= 60; hourCarry = 1; }
  return {hours + hourCarry, minutes, seconds};
}

std::string AddNtsc(const std::string& t, int64_t ticks) {
  int inc[5] = {0, 0, 0, 0, 0};   // hours, minutes, seconds, frame tens, frame units
  if (ticks >= 0 && ticks % 3003 == 0 && ticks / 3003 < 10000000) {
    char digits[24];  // room for any long long, though the value has at most 8 digits
    std::snprintf(digits, sizeof digits, "%08lld", static_cast<long long>(ticks / 3003));
    inc[0] = HexDigit(digits[0]) * 16 + HexDigit(digits[1]);
    inc[1] = HexDigit(digits[2]) * 16 + HexDigit(digits[3]);
    inc[2] = HexDigit(digits[4]) * 16 + HexDigit(digits[5]);
    inc[3] = HexDigit(digits[6]);
    inc[4] = HexDigit(digits[7]);
  }
  int tensCarry = 0, secondCarry = 0;
  int units = HexDigit(t[7]) + inc[4];
  while (units > 9) { units -= 10; tensCarry = 1; }
  // The tens digit carries the 30 fps flag: C, D and E are 0, 1 and 2 tens.
  int tens = HexDigit(t[6]) + inc[3] + tensCarry;
  while (tens > 14) { tens -= 3; secondCarry = 1; }
  Clock c = CarryUp(DecimalOf(t.substr(0, 2)) + inc[0], DecimalOf(t.substr(2, 2)) + inc[1],
                    DecimalOf(t.substr(4, 2)) + inc[2] + secondCarry);
  return TwoDigits(c.hours) + TwoDigits(c.minutes) + TwoDigits(c.seconds) + kHex[tens & 15] + kHex[units & 15];
}

std::string AddPal(const std::string& t, int64_t ticks) {
  int64_t add = (ticks >= 0 && ticks % 3600 == 0) ? ticks / 3600 : 0;
  int64_t frames = (HexDigit(t[6]) & 3) * 10 + HexDigit(t[7]) + add;
  int carrySeconds = int(frames / 25);
  frames %= 25;
  Clock c = CarryUp(DecimalOf(t.substr(0, 2)), DecimalOf(t.substr(2, 2)), DecimalOf(t.substr(4, 2)) + carrySeconds);
  // The frames byte: 25 fps flag 01 in bits 7-6, then tens and units.
  int tens = 4 + int(frames / 10);
  return TwoDigits(c.hours) + TwoDigits(c.minutes) + TwoDigits(c.seconds) + kHex[tens] + kHex[frames % 10];
}

// The frame rate of a cell time: the flag of its frames byte; a time without a
// flag (a cell's first VOBU starts at zero) follows the title's TV system.
int FramesPerSecond(uint8_t framesByte) {
  switch (framesByte >> 6) {
    case 1: return 25;
    case 3: return 30;
    default: return (VideoAttrCode == "53" || VideoAttrCode == "5E") ? 25 : 30;
  }
}

}  // namespace

std::string AddCellPlaybackTime(const std::string& cellTimeHex, uint32_t startPtm, uint32_t endPtm,
                                int framesPerSecond) {
  std::string t = cellTimeHex;
  t.resize(8, '0');
  int64_t ticks = int64_t(endPtm) - int64_t(startPtm);
  PlayTimeTotalMode = vbFalse;
  return framesPerSecond == 25 ? AddPal(t, ticks) : AddNtsc(t, ticks);
}

void CollectCellPlaybackTime(const NavTimes& last) {
  if (PlayTimeTotalMode == vbFalse) {
    int k = int(CurrentCellId) - 1;
    if (k < 1 || k > kMaxCells) return;
    std::string hex;
    for (uint8_t b : last.cellElapsed) {
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    std::string sum = AddCellPlaybackTime(hex, last.startPtm, last.endPtm, FramesPerSecond(last.cellElapsed[3]));
    size_t n = sum.size();   // hours may have more than two digits
    CellHours[k] = sum.substr(0, n - 6);
    CellMinutes[k] = sum.substr(n - 6, 2);
    CellSeconds[k] = sum.substr(n - 4, 2);
    CellFrames[k] = sum.substr(n - 2, 2);
    return;
  }
  int cells = int(CellCount);
  if (cells > kMaxCells) cells = kMaxCells;
  int64_t s = 0, m = 0, h = 0;
  for (int i = 1; i <= cells; ++i) {
    s += DecimalOf(CellSeconds[i]);
    m += DecimalOf(CellMinutes[i]);
    h += DecimalOf(CellHours[i]);
  }
  TotalSeconds = double(s % 60);
  m += s / 60;
  TotalMinutes = double(m % 60);
  TotalHours = double(h + m / 60);
}
