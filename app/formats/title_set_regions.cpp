// The regions of VTS_01_0.IFO. Each writes its span of the image from its own
// fixed offset, so a table never moves the next one.
#include <string>

#include "formats/title_set_regions.h"
#include "platform/vb_error.h"

namespace {

constexpr int64_t kPgcitStart = 0x1000;
constexpr int64_t kPgcStart = 0x1010;       // the one program chain of VTS_PGCIT
constexpr int64_t kVtsmPgciUtStart = 0x1800;
constexpr int64_t kTimeMapStart = 0x3000;
constexpr int64_t kVtsmCadtStart = 0x4000;

int64_t CellAddressStart(bool menu) { return menu ? 0x5000 : 0x17000; }
int64_t VobuMapStart(bool menu) { return menu ? 0x5800 : 0x17800; }

const TitleCell& CellOf(const TitleSetData& d, int64_t k) {
  if (k < 1 || k >= static_cast<int64_t>(d.cell.size()))
    RaiseNavError(vb::ErrSubscript, "cell " + std::to_string(k));
  return d.cell[static_cast<size_t>(k)];
}

int64_t FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// The title's playback time: the sum of its cells' times, frames included (a
// sum of whole seconds alone loses up to a second per cell), at the frame rate
// of the last cell, whose rate flag it carries.
std::vector<uint8_t> TitlePlaybackTime(const TitleSetData& d) {
  if (d.cells <= 0) return {0, 0, 0, 0};
  int64_t frames = 0, fps = 30;
  uint8_t rateFlag = 0;
  for (int64_t k = 1; k <= d.cells; ++k) {
    const TitleCell& cell = CellOf(d, k);
    uint8_t f = HexTextByte(cell.frames);
    rateFlag = f & 0xC0;
    fps = rateFlag == 0x40 ? 25 : 30;
    int64_t seconds = FromBcd(HexTextByte(cell.hours)) * 3600 + FromBcd(HexTextByte(cell.minutes)) * 60 +
                      FromBcd(HexTextByte(cell.seconds));
    frames += seconds * fps + FromBcd(f & 0x3F);
  }
  int64_t seconds = frames / fps, rest = frames % fps;
  return {BcdByte(seconds / 3600), BcdByte(seconds / 60 % 60), BcdByte(seconds % 60),
          static_cast<uint8_t>(rateFlag | BcdByte(rest))};
}

}  // namespace

int64_t CellPlaybackOffset(int64_t cells) { return 0x104 + cells + cells % 2; }
int64_t CellPositionOffset(int64_t cells) { return CellPlaybackOffset(cells) + 24 * cells; }

void VTSI_MAT(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, 0x000);
  c.Bytes({'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'T', 'S'});
  // 0x00C VTS_EA and 0x01C VTSI_EA follow from the file's final length.
  c.ZerosThrough(0x01F);
  c.Bytes({0x00, 0x10});              // version
  c.U32(0);                           // VTS category
  c.ZerosThrough(0x07F);
  c.U32(0x7FF);                       // VTSI_MAT_EA: the whole of sector 0
  c.ZerosThrough(0x0C7);              // 0x0C0 menu VOBS, 0x0C4 title VOBS: set at the end
  c.U32(1);                           // VTS_PTT_SRPT
  c.U32(2);                           // VTS_PGCIT
  c.U32(d.menu ? 3 : 0);              // VTSM_PGCI_UT
  c.U32(0);                           // VTS_TMAPTI: the time map copy is not pointed to
  c.U32(d.menu ? 8 : 0);              // VTSM_C_ADT
  c.U32(d.menu ? 9 : 0);              // VTSM_VOBU_ADMAP
  c.U32(d.menu ? 10 : 46);            // VTS_C_ADT
  c.U32(d.menu ? 11 : 47);            // VTS_VOBU_ADMAP
  c.ZerosThrough(0x0FF);
  if (d.menu) {
    // The logo menu is 525/60 MPEG-2 4:3 with one AC-3 stream whatever the title is.
    c.Bytes({0x43, 0x00});
    c.U16(1);
    c.Bytes({0x00, 0xC5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  }
  c.ZerosThrough(0x153);
  c.U16(0);                           // menu subpicture streams
  c.ZerosThrough(0x1FF);
  c.Byte(HexTextByte(d.videoAttr));
  c.Byte(HexTextByte(d.pictureSize));
  c.U16(1);                           // one audio stream
  c.Byte(HexTextByte(d.audioCoding));
  c.Byte(HexTextByte(d.audioFormat));
  c.ZerosThrough(0x7FF);
}

void VTS_PTT_SRPT(const TitleSetData& d, NavImage& image) {
  // The end address counts N entries; past 61 cells the program chain no
  // longer fits sector 2 either, so such a title is refused here.
  if (d.cells > kMaxTitleCells)
    RaiseNavError(kErrOverflow, std::to_string(d.cells) + " cells, at most 61 fit the title");
  if (d.cells < 0 || d.vobIds < 0 || d.vobIds * d.cells > 509)
    RaiseNavError(kErrOverflow, "part-of-title entries do not fit sector 1");
  NavCursor c(image, 0x800);
  c.U16(d.vobIds);
  c.U16(0);
  c.U32(4 * d.cells + 11);
  c.U32(0x0C);
  for (int64_t v = 1; v <= d.vobIds; ++v)
    for (int64_t k = 1; k <= d.cells; ++k) {
      c.U16(v);
      c.U16(k);
    }
  c.ZerosThrough(0xFFF);
}

void VTS_PGCIT(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, kPgcitStart);
  c.U16(d.vobIds);
  c.U16(0);
  c.U32(0x00015FED);                  // end address, fixed
  c.Bytes({0x81, 0x00, 0x00, 0x00});  // entry program chain of title 1
  c.U32(kPgcStart - kPgcitStart);
}

void PGC_GI(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, kPgcStart);
  c.U16(0);
  c.Byte(d.cells);                    // programs
  c.Byte(d.cells);                    // cells
  c.Bytes(TitlePlaybackTime(d));
  c.U32(0);                           // prohibited user operations
  c.Bytes({0x80, 0x00});              // audio stream 0 available
  c.Zeros(14);
  c.Zeros(128);                       // subpicture stream control
  c.Zeros(8);                         // next/prev/go-up, playback mode, still time
  for (int i = 0; i < 16; ++i) c.Bytes({0x00, 0x10, 0x80, 0x80});  // black palette
  c.U16(0x00EC);                      // PGC_CMDT
  c.U16(0x0104);                      // PGC_PGMAP
  c.U16(CellPlaybackOffset(d.cells));
  c.U16(CellPositionOffset(d.cells));
}

void PGC_CMDT(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, kPgcStart + 0xEC);
  c.Bytes({0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x17});
  c.Zeros(8);                         // pre-command: NOP
  if (d.loop)
    c.Bytes({0x30, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});  // CallSS First Play, resume cell 1
  else
    c.Zeros(8);                       // post-command: NOP, playback ends with the title
}

void PGC_PGMAP(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, kPgcStart + 0x104);
  for (int64_t i = 1; i <= d.cells; ++i) c.Byte(i);
  if (d.cells % 2) c.Byte(0);
}

void C_PBIT(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, kPgcStart + CellPlaybackOffset(d.cells));
  for (int64_t i = 1; i <= d.cells; ++i) {
    const TitleCell& cell = CellOf(d, i);
    // Cell 1 starts with an STC discontinuity, every later one plays on seamlessly.
    c.Bytes({static_cast<uint8_t>(i == 1 ? 0x02 : 0x08), 0x00, 0x00, 0x00});
    c.Byte(HexTextByte(cell.hours));
    c.Byte(HexTextByte(cell.minutes));
    c.Byte(HexTextByte(cell.seconds));
    c.Byte(HexTextByte(cell.frames));
    c.U32(cell.firstVobuSector);
    c.U32(0);                         // first ILVU end
    c.U32(cell.lastVobuSector);
    c.U32(cell.lastSector);
  }
}

void C_POSIT(const TitleSetData& d, NavImage& image) {
  int64_t start = kPgcStart + CellPositionOffset(d.cells);
  // The table itself must end before the menu program chains of sector 3.
  if (start + 4 * d.vobIds * d.cells > kVtsmPgciUtStart)
    RaiseNavError(kErrOverflow, "the title program chain does not fit sector 2");
  NavCursor c(image, start);
  for (int64_t v = 1; v <= d.vobIds; ++v)
    for (int64_t k = 1; k <= d.cells; ++k) {
      c.U16(v);
      c.Byte(0);
      c.Byte(k);
    }
  c.Zeros(128);
}

void PGC(const TitleSetData& d, NavImage& image) {
  VTS_PGCIT(d, image);
  PGC_GI(d, image);
  PGC_CMDT(d, image);
  PGC_PGMAP(d, image);
  C_PBIT(d, image);
  C_POSIT(d, image);
}

void TitleSetTemplateCopies(const TitleSetData& d, const TitleSetTemplates& t, NavImage& image) {
  if (d.menu) CopyTemplate(t.vtsmPgc, kVtsmPgciUtStart, kTimeMapStart - kVtsmPgciUtStart, "VTSM_PGC.IFO", image);
  int64_t timeMapRoom = (d.menu ? kVtsmCadtStart : CellAddressStart(false)) - kTimeMapStart;
  CopyTemplate(t.timeMap, kTimeMapStart, timeMapRoom, "VTS_TMAPT.ifo", image);
  if (d.menu)
    CopyTemplate(t.vtsmVobu, kVtsmCadtStart, CellAddressStart(true) - kVtsmCadtStart, "VTSM_VOBU.IFO", image);
}

void VTS_C_ADT(const TitleSetData& d, NavImage& image) {
  NavCursor c(image, CellAddressStart(d.menu));
  c.U16(d.vobIds);
  c.U16(0);
  c.U32(12 * d.cells + 7);
  for (int64_t k = 1; k <= d.cells; ++k) {
    const TitleCell& cell = CellOf(d, k);
    c.U16(d.vobIds);
    c.Byte(k);
    c.Byte(0);
    c.U32(cell.firstVobuSector);
    c.U32(cell.lastSector);
  }
}

void VTS_VOBU_ADMAP(const TitleSetData& d, NavImage& image) {
  int64_t vobus = 0;
  for (int64_t k = 1; k <= d.cells; ++k) vobus += CellOf(d, k).vobuCount;
  NavCursor c(image, VobuMapStart(d.menu));
  c.U32(4 * vobus + 3);
  c.Bytes(d.vobuSectorList);
}

int64_t TitleSetIfoLength(const TitleSetData& d) {
  int64_t s = static_cast<int64_t>(d.vobuSectorList.size());
  return (s / kSector) * kSector + VobuMapStart(d.menu) + kSector;
}

void VTSI_EA(const TitleSetData& d, int64_t ifoLength, NavImage& image) {
  NavCursor c(image, 0x01C);
  c.U32(ifoLength / kSector - 1);
  if (d.menu) {
    c.SetPos(0x0C0);
    c.U32(ifoLength / kSector);     // the menu VOB follows the IFO
  }
}

void VTS_EA(const TitleSetData& d, int64_t ifoLength, int64_t menuVobLength, int64_t vobBytes,
            NavImage& image) {
  int64_t titleVobsStart = (d.menu ? menuVobLength : 0) + ifoLength;
  NavCursor c(image, 0x0C4);
  c.U32(RoundedSectors(titleVobsStart));
  // VOB sectors (menu VOB included), the IFO and its equally long backup, less
  // one; a set that is not whole sectors is rounded once, on the whole sum.
  c.SetPos(0x00C);
  c.U32(RoundedSectors(vobBytes + 2 * ifoLength - kSector));
}

NavImage BuildTitleSetImage(const TitleSetData& d, const TitleSetTemplates& t, int64_t menuVobLength,
                            int64_t vobBytes) {
  NavImage image(kTitleSetImageSize, 0);
  VTSI_MAT(d, image);
  VTS_PTT_SRPT(d, image);
  PGC(d, image);
  TitleSetTemplateCopies(d, t, image);
  VTS_C_ADT(d, image);
  VTS_VOBU_ADMAP(d, image);
  int64_t length = TitleSetIfoLength(d);
  VTSI_EA(d, length, image);
  VTS_EA(d, length, menuVobLength, vobBytes, image);
  // The last sector is zero past the map; it may end beyond the image's last index.
  image.resize(static_cast<size_t>(length), 0);
  return image;
}
