// The video manager's navigation file VIDEO_TS.IFO of a disc with one title
// set: the data its regions are made from, one function per region and the
// assembly of the file.
//
// Sector plan (menu / no menu):
//   0 VMGI_MAT and FP_PGC   1 TT_SRPT   2 on VMGM_PGCI_UT (template)
//   4 / 47 VMG_VTS_ATRT     6-7 VMGM_C_ADT + VMGM_VOBU_ADMAP (menu, template)
//   the file is 8 sectors (16384 bytes) with the menu, 48 (98304 bytes) without
#pragma once
#include <cstdint>
#include <vector>

#include "formats/nav_image.h"

constexpr int64_t kVideoManagerImageSize = 100001;

struct VideoManagerData {
  bool menu = false;           // DVD_KEL_main.DVD_Menu_activity
  int64_t vobIds = 1;          // VobIdCount
  int64_t cells = 0;           // CellIdCount: the title's chapters
  int64_t menuVobLength = 0;   // bytes of MENU_VOB\VIDEO_TS.VOB (menu only)
  std::vector<uint8_t> vtsAttributes;  // bytes 0x100-0x3FF of VTS_01_0.IFO (768)
};

struct VideoManagerTemplates {
  std::vector<uint8_t> vmgmPgc;   // VMGM_PGC.ifo (menu) or VMGM_PGC3.ifo -> 0x1000
  std::vector<uint8_t> vmgmVobu;  // VMGM_VOBU.ifo (menu only)             -> 0x3000
};

void VMGI_MAT(const VideoManagerData& d, NavImage& image);      // 0x000-0x3FF
void FP_PGC(const VideoManagerData& d, NavImage& image);        // 0x400-0x7FF
void TT_SRPT(const VideoManagerData& d, NavImage& image);       // 0x800-0xFFF
void VMGM_PGCI_UT(const VideoManagerData& d, const VideoManagerTemplates& t, NavImage& image);
void VMG_VTS_ATRT(const VideoManagerData& d, NavImage& image);  // 0x2000 / 0x17800
void VMGM_C_ADT(const VideoManagerData& d, const VideoManagerTemplates& t, NavImage& image);
// VMG_EA (0x00C) and the title set's start sector in TT_SRPT (0x810).
void VMG_EA(const VideoManagerData& d, NavImage& image);

int64_t VideoManagerIfoLength(bool menu);

// All regions in order; the result is the file's bytes, exactly
// VideoManagerIfoLength(d.menu) long.
NavImage BuildVideoManagerImage(const VideoManagerData& d, const VideoManagerTemplates& t);
