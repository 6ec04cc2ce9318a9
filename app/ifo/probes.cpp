// The stream probes: the title's audio and video attribute codes from the first
// audio and the first video packet of VOB 1, shown in V_info.
#include "ifo/probes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/traps.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/intake_messages.h"
#include "ifo/v_info.h"
#include "ifo/vob_set.h"
#include "platform/vb_events.h"
#include "platform/win_files.h"

namespace {

constexpr int kPack = 2048;
constexpr int kPacksPerRead = 64;

const char kHex[] = "0123456789ABCDEF";
char HighDigit(uint8_t b) { return kHex[b >> 4]; }
char LowDigit(uint8_t b) { return kHex[b & 15]; }

bool StartCodeAt(const uint8_t* p, uint8_t id) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id; }

// Calls visit(offset, pack bytes, bytes of the pack present) for packs 0, 1, 2 ...
// until it returns true or the file ends; returns whether a visit said true.
template <class Visit>
bool ForEachPack(win::File& f, int64_t length, Visit visit) {
  std::vector<uint8_t> buf(size_t(kPack) * kPacksPerRead);
  vb::EventPump pump;   // a stream without the packet sought is read to its end
  for (int64_t at = 0; at < length; at += int64_t(buf.size())) {
    size_t want = size_t(std::min<int64_t>(int64_t(buf.size()), length - at));
    size_t got = f.ReadAt(at, buf.data(), want);
    for (size_t p = 0; p < got; p += kPack) {
      size_t have = std::min<size_t>(kPack, got - p);
      if (have < 18) return false;   // not even the start code after a pack header
      if (visit(at + int64_t(p), buf.data() + p, have)) return true;
    }
    if (got < want) return false;
    pump.Maybe();
  }
  return false;
}

// IFO_main.VOB_Directory \ VobFileNames(1), opened for reading.
win::File OpenFirstVob() { return win::File::OpenRead(VobFilePath(1)); }

bool RefuseVideo() {
  intake::Warn(intake::kSystemErrors);
  JobAbortFlag = vbTrue;
  return false;
}

}  // namespace

char FirstAudioLetter(win::File& f, int64_t length) {
  char letter = 0;
  ForEachPack(f, length, [&](int64_t, const uint8_t* pack, size_t have) {
    const uint8_t* code = pack + 14;
    if (code[0] == 0 && code[1] == 0 && code[2] == 1 && HighDigit(code[3]) == 'C') {
      letter = 'C';
      return true;
    }
    if (StartCodeAt(code, 0xBD)) {
      if (have < 23) return true;
      size_t sub = 23 + size_t(pack[22]);
      if (sub < have) letter = HighDigit(pack[sub]);
      return true;   // the walk ends at the first private stream 1, whatever it carries
    }
    return false;
  });
  return letter;
}

SequenceHeaderDigits ReadSequenceHeader(win::File& f, int64_t length) {
  SequenceHeaderDigits d;
  int64_t extFrom = -1;   // file offset where the search for the sequence extension starts
  ForEachPack(f, length, [&](int64_t off, const uint8_t* pack, size_t have) {
    if (!StartCodeAt(pack + 14, 0xE0)) return false;
    if (have < 23) return true;
    // The sequence header follows the PES header, whose length its own field gives.
    size_t packetEnd = std::min<size_t>(have, 20 + (size_t(pack[18]) << 8 | pack[19]));
    for (size_t p = 23 + size_t(pack[22]); p + 11 <= packetEnd; ++p) {
      if (!StartCodeAt(pack + p, 0xB3)) continue;
      const uint8_t* h = pack + p + 4;
      for (int i = 0; i < 3; ++i) {
        d.size += HighDigit(h[i]);
        d.size += LowDigit(h[i]);
      }
      d.aspect = HighDigit(h[3]);
      d.frameRate = LowDigit(h[3]);
      d.found = true;
      extFrom = off + int64_t(p) + 11;
      break;
    }
    return true;   // only the first video packet is read
  });
  if (!d.found) return d;

  // The sequence extension (start code 00 00 01 B5), anywhere up to the end of the file.
  static const uint8_t kExt[4] = {0x00, 0x00, 0x01, 0xB5};
  constexpr size_t kBlock = 64 * 1024;
  std::vector<uint8_t> buf(kBlock);
  vb::EventPump pump;
  for (int64_t at = extFrom; at < length;) {
    size_t want = size_t(std::min<int64_t>(kBlock, length - at));
    size_t got = f.ReadAt(at, buf.data(), want);
    auto end = buf.begin() + got;
    auto hit = std::search(buf.begin(), end, kExt, kExt + 4);
    if (hit != end) {
      uint8_t six[6] = {};
      if (f.ReadAt(at + (hit - buf.begin()) + 4, six, 6) == 6) d.chroma = LowDigit(six[1]);
      break;
    }
    if (got < 4 || got < want) break;
    at += int64_t(got) - 3;   // a start code may span two blocks
    pump.Maybe();
  }
  return d;
}

bool ProbeAudioStream() {
  PlayTimeTotalMode = vbFalse;
  try {
    win::File f = OpenFirstVob();
    char letter = FirstAudioLetter(f, f.Size());
    f.Close();
    const char* coding = nullptr;
    const char* format = nullptr;
    const char* label = nullptr;
    switch (letter) {
      case '8': coding = "0"; format = "C5"; label = "AC-3"; break;
      case 'A': coding = "80"; format = "1"; label = "Linear PCM"; break;
      case 'C': coding = "40"; format = "41"; label = "MPEG"; break;
      default: return true;   // no audio, or a sub-stream that is not audio: codes unchanged
    }
    AudioCodingCode = coding;
    AudioFormatCode = format;
    V_info().Label20()->SetCaption(label);
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("audio probe", e);
    intake::Warn(intake::kSystemErrors);
    JobAbortFlag = vbTrue;
    return false;
  }
}

bool ProbeVideoStream() {
  PlayTimeTotalMode = vbFalse;
  try {
    V_infoForm& info = V_info();
    info.Label11()->SetCaption("");
    win::File f = OpenFirstVob();
    SequenceHeaderDigits d = ReadSequenceHeader(f, f.Size());
    f.Close();
    if (!d.found) return RefuseVideo();

    // Aspect and frame rate are compared as numbers: a letter there is no code.
    if (d.aspect > '9' || d.frameRate > '9') return RefuseVideo();
    if (d.aspect == '2' || d.aspect == '3') {
      bool wide = d.aspect == '3';
      info.Label16()->SetCaption(wide ? "16:9" : "4:3");
      const char* rate = d.frameRate == '4' ? "29.97" : d.frameRate == '5' ? "30" : d.frameRate == '3' ? "25" : nullptr;
      if (rate) {
        bool pal = d.frameRate == '3';
        VideoAttrCode = pal ? (wide ? "5E" : "53") : (wide ? "4E" : "43");
        info.Label14()->SetCaption(pal ? "PAL" : "NTSC");
        info.Label17()->SetCaption(rate);
      }
    }

    ResolutionHex = d.size;
    struct Size { const char* hex; const char* code; const char* label; };
    static const Size sizes[] = {
        {"2D01E0", "0", "720 x 480"}, {"2C01E0", "8", "704 x 480"}, {"1601E0", "10", "352 x 480"},
        {"1600F0", "18", "352 x 240"}, {"2D0240", "0", "720 x 576"}, {"2C0240", "8", "704 x 576"},
        {"160240", "10", "352 x 576"}, {"160120", "18", "352 x 288"},
    };
    for (const Size& s : sizes) {
      if (ResolutionHex != s.hex) continue;
      PictureSizeCode = s.code;
      info.Label15()->SetCaption(s.label);
    }

    switch (d.chroma) {
      case '2': case 'B': info.Label19()->SetCaption("4:2:0"); break;
      case '4': case 'D': info.Label19()->SetCaption("4:2:2"); break;
      case '6': case 'F': info.Label19()->SetCaption("4:4:4"); break;
      default: break;
    }

    // A title set cannot be written without both video attribute bytes.
    if (VideoAttrCode.empty() || PictureSizeCode.empty()) return RefuseVideo();
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("video probe", e);
    return RefuseVideo();
  }
}
