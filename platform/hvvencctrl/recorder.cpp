/*
 * Produces a recording by feeding a built-in sample clip to the muxer over and over. LoadClip cuts
 * the video into GOPs once, and CatchUp then writes one GOP after another, with audio kept ahead,
 * until the wanted length or the time budget is reached. frames_, unit_ and audioSeconds_ carry
 * the position from one call to the next. Finish has to come last, as it completes the files.
 */
#include "platform/hvvencctrl/recorder.h"

#include <QFile>
#include <chrono>
#include <stdexcept>
#include <vector>

struct Recorder::Clip {
  struct Gop {
    size_t begin, end;
    int frames;
  };
  std::vector<uint8_t> video, ac3, pcm;
  std::vector<Gop> gops;
  double fps = 0;
  double ac3Seconds = 0, pcmSeconds = 0;  // one pass of each audio clip
};

namespace {

std::vector<uint8_t> Resource(const char* name) {
  QFile f(QString(":/clips/") + name);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("sample clip missing: ") + name);
  const QByteArray b = f.readAll();
  return std::vector<uint8_t>(b.begin(), b.end());
}

// The clip cut into GOPs at its sequence headers, so a loop always ends on one.
Recorder::Clip LoadClip(bool pal) {
  Recorder::Clip c;
  c.video = Resource(pal ? "pal.m2v" : "ntsc.m2v");
  c.ac3 = Resource("tone.ac3");
  c.pcm = Resource("tone.pcm");
  const auto& v = c.video;
  for (size_t i = 0; i + 4 <= v.size(); ++i) {
    if (v[i] != 0 || v[i + 1] != 0 || v[i + 2] != 1) continue;
    if (v[i + 3] == 0xB3) {
      if (!c.gops.empty()) c.gops.back().end = i;
      // The first GOP starts at 0, so bytes before the first sequence header stay in. The end is
      // the clip's end until a later header moves it.
      c.gops.push_back({c.gops.empty() ? 0 : i, v.size(), 0});
    } else if (v[i + 3] == 0x00 && !c.gops.empty()) {
      // Start code 00 is a picture header, so this counts the coded pictures of the GOP.
      ++c.gops.back().frames;
    } else if (v[i + 3] == 0xB7 && !c.gops.empty()) {
      c.gops.back().end = i;  // the loop goes on: no sequence end inside
    }
  }
  if (c.gops.empty()) throw std::runtime_error("the sample clip holds no GOP");
  c.fps = pal ? 25.0 : 30000.0 / 1001.0;
  c.pcmSeconds = double(c.pcm.size()) / 192000.0;
  // AC-3 at 48 kHz: 1536 samples a frame.
  size_t off = 0;
  int frames = 0;
  while (off + 5 <= c.ac3.size() && c.ac3[off] == 0x0B && c.ac3[off + 1] == 0x77) {
    static const int kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
    // Two neighbouring size codes share a bit rate, hence the shift. At 48 kHz a frame lasts 32
    // ms, which makes kbps * 4 bytes: code 30 gives index 15, 448 kbps and 1792 bytes.
    const int code = (c.ac3[off + 4] & 0x3F) >> 1;
    if (code >= 19) break;
    off += size_t(kKbps[code] * 4);
    ++frames;
  }
  c.ac3Seconds = frames * 0.032;
  if (c.ac3Seconds <= 0 || c.pcmSeconds <= 0) throw std::runtime_error("the sample audio is empty");
  return c;
}

const Recorder::Clip& ClipFor(bool pal) {
  // Both clips are loaded at the first call and live until the program ends, so the reference a
  // Recorder keeps stays valid. If either is missing, the first recording fails, whichever
  // standard it uses.
  static const Recorder::Clip ntsc = LoadClip(false), palClip = LoadClip(true);
  return pal ? palClip : ntsc;
}

vobmux::Options OptionsFor(const Recorder::Job& job) {
  vobmux::Options o;
  o.baseName = job.baseName;
  o.maxFileBytes = job.maxFileBytes;
  o.wholeVobuFiles = true;
  return o;
}

}  // namespace

Recorder::Recorder(const Job& job)
    : clip_(ClipFor(job.pal)), pcm_(job.pcm),
      writer_(job.hostFolder, job.pcm ? vobmux::AudioKind::Lpcm : vobmux::AudioKind::Ac3, OptionsFor(job)) {}

Recorder::~Recorder() = default;

double Recorder::Seconds() const { return double(frames_) / clip_.fps; }

void Recorder::CatchUp(double seconds, int budgetMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  const auto& audio = pcm_ ? clip_.pcm : clip_.ac3;
  const double audioPass = pcm_ ? clip_.pcmSeconds : clip_.ac3Seconds;
  // The budget is looked at between GOPs, so a call can overrun it by the time one GOP takes.
  while (Seconds() < seconds && std::chrono::steady_clock::now() < until) {
    const Clip::Gop& g = clip_.gops[unit_];
    // Audio runs a second ahead, so each VOBU finds its audio in.
    while (audioSeconds_ < double(frames_ + g.frames) / clip_.fps + 1.0) {
      writer_.WriteAudio(audio);
      audioSeconds_ += audioPass;
    }
    writer_.WriteVideo(std::span<const uint8_t>(clip_.video).subspan(g.begin, g.end - g.begin));
    frames_ += g.frames;
    unit_ = (unit_ + 1) % clip_.gops.size();
  }
}

void Recorder::CatchUpNearest(double seconds, int budgetMs) {
  const double half = double(clip_.gops[unit_].frames) / clip_.fps / 2;
  // Rounds to the nearer GOP end. With PAL GOPs of 0.48 s and a target of 1.0 s, 0.48 written
  // leads to CatchUp(0.76), which stops at 0.96; a repeated call then writes nothing.
  if (Seconds() + half < seconds) CatchUp(seconds - half, budgetMs);
}

vobmux::MuxResult Recorder::Finish() {
  // CatchUpNearest would round so short a length down to no GOP at all, so CatchUp is called
  // directly.
  if (frames_ == 0) CatchUp(0.001, 1000);  // a stop at once still leaves one VOBU
  return writer_.Finish();
}
