// The title set's navigation file VTS_01_0.IFO: the job's data the regions are
// made from, one function per region (each placing its bytes at its fixed
// offset of the image) and the assembly of the whole file.
//
// Sector plan (menu / no menu):
//   0 VTSI_MAT   1 VTS_PTT_SRPT   2 VTS_PGCIT   3-5 VTSM_PGCI_UT (menu)
//   6 time map   8-9 VTSM_C_ADT + VTSM_VOBU_ADMAP (menu)
//   10 / 46 VTS_C_ADT   11 / 47 on VTS_VOBU_ADMAP, the last table of the file
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/nav_image.h"

// The image is 1,000,001 bytes (indices 0 to 1,000,000); a store beyond it
// ends the writer.
constexpr int64_t kTitleSetImageSize = 1000001;
// The part-of-title end address and the program chain in sector 2 have room
// for this many cells of one VOB id.
constexpr int64_t kMaxTitleCells = 61;

// One cell of the title, as the scan left it.
struct TitleCell {
  std::string hours, minutes, seconds, frames;  // CellTimeTable entry (frames: the frames byte)
  int64_t firstVobuSector = 0;                  // CellFirstVobuSector
  int64_t lastVobuSector = 0;                   // CellLastVobuSector
  int64_t lastSector = 0;                       // CellLastSector
  int64_t vobuCount = 0;                        // CellVobuCount
};

// Everything the regions of VTS_01_0.IFO are made from.
struct TitleSetData {
  bool menu = false;   // DVD_KEL_main.DVD_Menu_activity: the disc gets the logo menu
  bool loop = false;   // IFO_main.end_display_flag: the title loops at its end
  int64_t cells = 0;   // N, CellIdCount
  int64_t vobIds = 1;  // V, VobIdCount
  // VobAttributeCodes of the title's streams (hex text of one byte each).
  std::string videoAttr, pictureSize, audioCoding, audioFormat;
  std::vector<TitleCell> cell;           // entries 1..N; entry 0 unused
  std::vector<uint8_t> vobuSectorList;   // the bytes of "VOB_SAD.ifo"
};

// The MenuTemplateSet files copied into the title set (menu ones empty without menu).
struct TitleSetTemplates {
  std::vector<uint8_t> vtsmPgc;    // SampleN\VTSM_PGC.IFO  -> 0x1800
  std::vector<uint8_t> timeMap;    // VTS_TMAPT.ifo         -> 0x3000
  std::vector<uint8_t> vtsmVobu;   // SampleN\VTSM_VOBU.IFO -> 0x4000
};

void VTSI_MAT(const TitleSetData& d, NavImage& image);       // 0x0000-0x07FF
void VTS_PTT_SRPT(const TitleSetData& d, NavImage& image);   // 0x0800-0x0FFF
void VTS_PGCIT(const TitleSetData& d, NavImage& image);      // 0x1000-0x100F
void PGC_GI(const TitleSetData& d, NavImage& image);         // 0x1010-0x10FB
void PGC_CMDT(const TitleSetData& d, NavImage& image);       // 0x10FC-0x1113
void PGC_PGMAP(const TitleSetData& d, NavImage& image);      // 0x1114-
void C_PBIT(const TitleSetData& d, NavImage& image);
void C_POSIT(const TitleSetData& d, NavImage& image);        // with 128 zero bytes after it
// The whole title program chain of sector 2, in the order above.
void PGC(const TitleSetData& d, NavImage& image);
void TitleSetTemplateCopies(const TitleSetData& d, const TitleSetTemplates& t, NavImage& image);
void VTS_C_ADT(const TitleSetData& d, NavImage& image);
void VTS_VOBU_ADMAP(const TitleSetData& d, NavImage& image);
// VTSI_EA (0x01C) and, with the menu, the menu VOBS start (0x0C0).
void VTSI_EA(const TitleSetData& d, int64_t ifoLength, NavImage& image);
// The title VOBS start (0x0C4) and VTS_EA (0x00C); vobBytes is the VOB set's
// bytes plus the menu VOB's with the menu (CopyByteTotal).
void VTS_EA(const TitleSetData& d, int64_t ifoLength, int64_t menuVobLength, int64_t vobBytes,
            NavImage& image);

// Offsets of the program chain's tables, from its first byte (0x1010).
int64_t CellPlaybackOffset(int64_t cells);
int64_t CellPositionOffset(int64_t cells);
// Byte length of VTS_01_0.IFO: to the end of the sector that holds the map's last byte.
int64_t TitleSetIfoLength(const TitleSetData& d);

// All regions in order; the result is the file's bytes, exactly
// TitleSetIfoLength(d) long.
NavImage BuildTitleSetImage(const TitleSetData& d, const TitleSetTemplates& t,
                            int64_t menuVobLength, int64_t vobBytes);
