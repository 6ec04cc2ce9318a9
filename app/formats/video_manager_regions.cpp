// The regions of VIDEO_TS.IFO. Each writes its span of the image from its own
// fixed offset.
#include <string>

#include "formats/video_manager_regions.h"
#include "platform/vb_error.h"

namespace {

constexpr int64_t kVmgmPgciUtStart = 0x1000;
constexpr int64_t kVmgmCadtStart = 0x3000;
constexpr int64_t kVtsAttributeBytes = 768;

int64_t AttributeTableStart(bool menu) { return menu ? 0x2000 : 0x17800; }

}  // namespace

int64_t VideoManagerIfoLength(bool menu) { return menu ? 16384 : 98304; }

void VMGI_MAT(const VideoManagerData& d, NavImage& image) {
  NavCursor c(image, 0x000);
  c.Bytes({'D', 'V', 'D', 'V', 'I', 'D', 'E', 'O', '-', 'V', 'M', 'G'});
  c.ZerosThrough(0x01B);              // 0x00C VMG_EA follows from the menu VOB's size
  c.U32(VideoManagerIfoLength(d.menu) / kSector - 1);  // VMGI_EA
  c.Bytes({0x00, 0x10});              // version
  c.U32(0);                           // category: every region
  c.U16(1);                           // volumes
  c.U16(1);                           // volume number
  c.Byte(1);                          // side
  c.Zeros(19);
  c.U16(1);                           // title sets
  c.Bytes({'S', 'T', 'R', 'E', 'L', 'L', '-', 'D', 'V', 'D'});  // provider
  c.ZerosThrough(0x07F);
  c.U32(0x4FB);                       // VMGI_MAT_EA: the last byte of FP_PGC
  c.U32(0x400);                       // FP_PGC
  c.ZerosThrough(0x0BF);
  c.U32(d.menu ? 8 : 0);              // VMGM_VOBS
  c.U32(1);                           // TT_SRPT
  c.U32(2);                           // VMGM_PGCI_UT
  c.U32(0);                           // VMG_PTL_MAIT: none
  c.U32(d.menu ? 4 : 47);             // VMG_VTS_ATRT
  c.U32(0);                           // VMG_TXTDT_MG: none
  c.U32(d.menu ? 6 : 0);              // VMGM_C_ADT
  c.U32(d.menu ? 7 : 0);              // VMGM_VOBU_ADMAP
  c.ZerosThrough(0x0FF);
  if (d.menu) c.Bytes({0x43, 0x00});  // menu: MPEG-2 525/60 4:3, no audio
  c.ZerosThrough(0x153);
  c.U16(d.menu ? 1 : 0);              // menu subpicture streams
  c.ZerosThrough(0x3FF);
}

void FP_PGC(const VideoManagerData& d, NavImage& image) {
  NavCursor c(image, 0x400);
  c.U16(0);
  c.Byte(0);                          // programs
  c.Byte(0);                          // cells
  c.Bytes({0x00, 0x00, 0x00, 0xC0});  // 0:00:00, 30 frames per second
  c.ZerosThrough(0x4E3);
  c.U16(0x00EC);                      // command table
  c.U16(0);                           // no program map
  c.U16(0);                           // no cell playback table
  c.U16(0);                           // no cell position table
  c.Bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F});
  if (d.menu)
    c.Bytes({0x30, 0x06, 0x00, 0x01, 0x01, 0x83, 0x00, 0x00});  // JumpSS root menu of VTS 1
  else
    c.Bytes({0x30, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});  // JumpTT title 1
  c.ZerosThrough(0x7FF);
}

void TT_SRPT(const VideoManagerData& d, NavImage& image) {
  NavCursor c(image, 0x800);
  c.Byte(0);
  c.Byte(d.vobIds);                   // titles
  c.U16(0);
  c.U32(0x13);                        // one 12-byte entry
  c.Byte(0x3C);                       // one sequential PGC, commands and searches allowed
  c.Byte(1);                          // angles
  c.Byte(0);
  c.Byte(d.cells);                    // chapters
  c.U16(0);                           // parental mask
  c.Byte(d.vobIds);                   // title set
  c.Byte(d.vobIds);                   // title in the title set
  c.ZerosThrough(0xFFF);              // 0x810 the title set's start sector: set at the end
}

void VMGM_PGCI_UT(const VideoManagerData& d, const VideoManagerTemplates& t, NavImage& image) {
  int64_t room = (d.menu ? AttributeTableStart(true) : AttributeTableStart(false)) - kVmgmPgciUtStart;
  CopyTemplate(t.vmgmPgc, kVmgmPgciUtStart, room, d.menu ? "VMGM_PGC.ifo" : "VMGM_PGC3.ifo", image);
}

void VMG_VTS_ATRT(const VideoManagerData& d, NavImage& image) {
  if (static_cast<int64_t>(d.vtsAttributes.size()) != kVtsAttributeBytes)
    RaiseNavError(vb::ErrInputPastEnd, "VTS_01_0.IFO holds no full attribute block");
  NavCursor c(image, AttributeTableStart(d.menu));
  c.Byte(0);
  c.Byte(d.vobIds);                   // title sets
  c.U16(0);
  c.U32(0x313);                       // end address
  c.U32(0x0C);                        // VTS_ATR of title set 1
  c.U32(0x307);                       // VTS_ATR end address
  c.U32(0);                           // title set category
  c.Bytes(d.vtsAttributes);
}

void VMGM_C_ADT(const VideoManagerData& d, const VideoManagerTemplates& t, NavImage& image) {
  if (!d.menu) return;
  CopyTemplate(t.vmgmVobu, kVmgmCadtStart, VideoManagerIfoLength(true) - kVmgmCadtStart, "VMGM_VOBU.ifo",
               image);
}

void VMG_EA(const VideoManagerData& d, NavImage& image) {
  // The video manager: the IFO, its menu VOB if any, and the equally long backup.
  int64_t menuSectors = d.menu ? RoundedSectors(d.menuVobLength) : 0;
  int64_t sectors = 2 * VideoManagerIfoLength(d.menu) / kSector + menuSectors;
  NavCursor c(image, 0x00C);
  c.U32(sectors - 1);
  c.SetPos(0x810);
  c.U32(sectors);                     // the title set begins right after VIDEO_TS.BUP
}

NavImage BuildVideoManagerImage(const VideoManagerData& d, const VideoManagerTemplates& t) {
  NavImage image(kVideoManagerImageSize, 0);
  VMGI_MAT(d, image);
  FP_PGC(d, image);
  TT_SRPT(d, image);
  VMGM_PGCI_UT(d, t, image);
  VMG_VTS_ATRT(d, image);
  VMGM_C_ADT(d, t, image);
  VMG_EA(d, image);
  image.resize(static_cast<size_t>(VideoManagerIfoLength(d.menu)));
  return image;
}
