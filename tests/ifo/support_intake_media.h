// Test media for the VOB intake: VOB sets from the media kit's muxer, small
// hand-built program streams whose every field a test chooses, and the readers
// used to check our results from outside (ffprobe, dvdauthor with libdvdread).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vb_msgbox.h"
#include "vobmux.h"

namespace intake_test {

// A muxed set: NTSC or PAL, AC-3 or LPCM, `files` files (1: one file; more: the
// set split into that many files), `cells` cells, one injected fault.
struct SetRecipe {
  bool pal = false;
  vobmux::AudioKind audio = vobmux::AudioKind::Ac3;
  int files = 1;
  int cells = 1;
  vobmux::Fault fault = vobmux::Fault::None;
  std::string baseName = "DVD_kel";
};
// Muxes into `hostFolder` (created); the result lists the files and every VOBU.
vobmux::MuxResult MakeSet(const std::string& hostFolder, const SetRecipe& recipe);

// One VOBU of a hand-built set: a NAV pack and `sectors` - 1 plain video packs.
struct Vobu {
  uint32_t sectors = 1;
  int cellId = 1;
  int vobId = 1;
  int reserved = 0;
  uint32_t startPtm = 0, endPtm = 0;
  uint32_t cellElapsed = 0;   // C_ELTM, BCD hh mm ss ff
  // VOBU_EA as written; by default sectors - 1.
  int64_t vobuEa = -1;
};
// Writes the VOBUs as one sector stream cut into files of the given sector
// counts (the last file takes the rest): base.vob, base2.vob ... Returns their
// host paths. The previous-VOBU pointers hold the real distances.
std::vector<std::string> WriteVobus(const std::string& hostFolder, const std::string& baseName,
                                    const std::vector<Vobu>& vobus, const std::vector<uint32_t>& fileSectors = {});

// The same as sparse files: only the NAV packs and the first pack of each file
// are written, the packs between are holes (for sets of several gigabytes).
std::vector<std::string> WriteSparseVobus(const std::string& hostFolder, const std::string& baseName,
                                          const std::vector<Vobu>& vobus,
                                          const std::vector<uint64_t>& fileSectors = {});

// A 2048-byte pack: 14-byte pack header, then a PES packet of stream `streamId`
// with `headerData` bytes of PES header data and `payload` after it.
std::vector<uint8_t> PesPack(uint8_t streamId, const std::vector<uint8_t>& headerData,
                             const std::vector<uint8_t>& payload);
// A NAV pack with its system header start code and nothing else set.
std::vector<uint8_t> NavPack();
// An MPEG-2 sequence header (size, aspect and frame-rate codes) followed by a
// sequence extension whose second byte's low digit is `chromaDigit`.
std::vector<uint8_t> SequenceHeader(int width, int height, int aspect, int rate, int chromaDigit = 0x2);
void WritePacks(const std::string& hostPath, const std::vector<std::vector<uint8_t>>& packs);
void WriteBytes(const std::string& hostPath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& hostPath);

// The texts of the boxes, each shown as the intake's warning (exclamation icon,
// title "Message"); another box reads "style|title|text", so a comparison fails.
std::vector<std::string> WarningTexts(const std::vector<vb::ShownBox>& boxes);

// The media kit's sample clips (tools/clips).
std::string ClipPath(const std::string& name);

}  // namespace intake_test
