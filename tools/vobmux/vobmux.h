// A DVD-Video program-stream muxer: MPEG-2 video plus AC-3 or LPCM audio into
// VOB files of 2048-byte packs, one VOBU (NAV pack first) per GOP.
//
// Layout of every pack, as the VOB intake reads it:
//   - pack header: 14 bytes (MPEG-2, no stuffing), SCR, mux rate 10.08 Mbit/s;
//   - NAV pack: system header at 14, PCI packet at 38 (data from 45), DSI packet
//     at 1024 (data from 1031), fields at the DVD-Video offsets;
//   - the first video packet of a VOBU carries PTS, DTS and a P-STD extension
//     (13 bytes of header data) and begins with the sequence header, so the
//     picture size lies at pack offset 40;
//   - audio: private stream 1, AC-3 sub-stream 0x80 or LPCM sub-stream 0xA0
//     (16-bit, 48 kHz, stereo) with its 3-byte LPCM header;
//   - a short last packet of a run is filled with a padding packet (or a few
//     PES stuffing bytes when the gap is below 6 bytes).
//
// NAV pack contents: NV_PCK_LBN and the VOBU address are counted over the whole
// output (sector 0 = the first pack of the first file). VOBU_SRI next pointer is
// SRI_END_OF_CELL (0x3FFFFFFF) at the last VOBU of a cell, as players expect;
// the previous pointer always holds the real distance to the VOBU before (only
// the very first VOBU has none), so the first NAV pack of a continuation file
// points back over the last VOBU of the file before. FWDA/BWDA point to the VOBU
// that holds VOBU_S_PTM +/- 120 s .. 0.5 s, within the cell (else 0x3FFFFFFF).
// VOBU_1STREF_EA..3RDREF_EA: the last pack of the first three I/P pictures.
// C_ELTM/E_ELTM: BCD, frames counted at 30 (flag 11) for 525/60 and 25 (flag 01)
// for 625/50. A_SYNCA of audio stream 0: its first pack in the VOBU, or 0x3FFF.
// Timing: the first picture is decoded at 0.25 s after SCR 0; video enters at
// most 0.2 s, audio 0.1 s before it is needed.
//
// Files: <base>.vob, <base>2.vob, <base>3.vob ... in the output folder, each at
// most `maxFileBytes` (rounded down to whole packs); a file may end inside a
// VOBU, the next one goes on with the remaining packs, unless `wholeVobuFiles`
// asks for every file to end on a whole VOBU (as a recorder splits its output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vobmux {

enum class AudioKind { None, Ac3, Lpcm };

// Defects to inject, each exactly one:
enum class Fault {
  None,
  TruncatedLastVobu,   // the output ends inside its last VOBU: half its packs (at least the NAV pack) remain
  CellIdGap,           // the last cell carries id N + 1 instead of N (a single cell carries 2)
  VobId2,              // from VOBU count/2 on, the NAV packs carry VOB id 2 (a second VOB follows)
  CorruptVobuEndAddress,  // VOBU count/2 has VOBU_EA one sector too far (it points past the next NAV pack)
  NoPackHeader,        // no pack start code 00 00 01 BA anywhere (every one written as 00 00 00 00)
};

struct Options {
  double cellSeconds = 0;  // a new cell at the first VOBU at or after each multiple; 0: one cell
  int vobId = 1;
  double durationSeconds = 0;  // Mux/MuxFiles only: loop the inputs up to this length; 0: the video once
  uint64_t maxFileBytes = (uint64_t{1} << 30) - 2048;  // below 1 GiB
  std::string baseName = "DVD_kel";
  bool wholeVobuFiles = false;  // a VOBU that would cross the limit opens the next file
  Fault fault = Fault::None;
};

// One VOBU as written (fields after any injected fault).
struct VobuRecord {
  uint32_t sector = 0;      // its NAV pack, counted over the whole output
  uint32_t sectors = 0;     // packs laid out for it (before a truncation)
  uint32_t vobuEa = 0;      // VOBU_EA as written
  int vobId = 0;
  int cellId = 0;
  uint32_t startPtm = 0, endPtm = 0;  // VOBU_S_PTM, VOBU_E_PTM (90 kHz)
  uint32_t cellElapsed = 0;           // C_ELTM as written (BCD hh mm ss ff)
  int frames = 0;
  int file = 0;              // index into MuxResult::files
  uint64_t fileOffset = 0;   // of the NAV pack in that file
};

struct MuxResult {
  std::vector<std::string> files;  // full paths, in set order
  std::vector<uint64_t> fileBytes;
  std::vector<VobuRecord> vobus;
  int cellCount = 0;        // cells laid out (ids before a CellIdGap fault)
  uint64_t totalSectors = 0;  // packs written over all files
  int frameRateCode = 0;    // from the sequence header: 3 = 25, 4 = 29.97
  int frameTicks = 0;       // 90 kHz ticks per frame: 3600 or 3003
  double seconds = 0;       // video frames written x frame duration
};

struct MuxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Streaming writer: feed elementary-stream bytes in any chunks as they come (the
// encoder stand-in records through it); VOBUs go to disk as soon as a GOP and
// the audio up to its end are in. Finish() flushes the rest, writes the VOBU
// search pointers that need the future (FWDA) and injects the fault.
class VobWriter {
public:
  VobWriter(const std::string& outFolder, AudioKind audio, const Options& opts);
  ~VobWriter();
  VobWriter(const VobWriter&) = delete;
  VobWriter& operator=(const VobWriter&) = delete;

  // MPEG-2 video elementary stream; GOPs start at a sequence header. A sequence
  // end code is dropped (one is written at the very end).
  void WriteVideo(std::span<const uint8_t> es);
  // Raw AC-3 frames (48 kHz) or big-endian 16-bit stereo 48 kHz PCM.
  void WriteAudio(std::span<const uint8_t> es);
  // Frames of video taken so far (whole GOPs seen).
  int64_t VideoFrames() const;
  MuxResult Finish();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whole streams in memory: loops video GOPs (and audio) until
// opts.durationSeconds is reached (whole GOPs), then muxes.
MuxResult Mux(std::span<const uint8_t> video, std::span<const uint8_t> audio, AudioKind audioKind,
              const std::string& outFolder, const Options& opts);
// The same from files (audioPath may be empty for AudioKind::None).
MuxResult MuxFiles(const std::string& videoPath, const std::string& audioPath, AudioKind audioKind,
                   const std::string& outFolder, const Options& opts);

// Name of file n (1-based) of a set: base.vob, base2.vob, base3.vob ...
std::string VobFileName(const std::string& baseName, int n);

}  // namespace vobmux
