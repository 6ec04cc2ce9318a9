// vobmux: mux an MPEG-2 video elementary stream and AC-3 or LPCM audio into
// DVD VOB files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "vobmux.h"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: vobmux --video FILE.m2v [--ac3 FILE | --lpcm FILE] --out FOLDER\n"
               "              [--base NAME] [--cells SECONDS] [--vob-id N] [--duration SECONDS]\n"
               "              [--max-file-bytes N]\n"
               "              [--fault truncated-last-vobu|cell-id-gap|vob-id-2|corrupt-vobu-ea|no-pack-header]\n");
}

}  // namespace

// Returns 2 for a bad command line, 1 when muxing fails and 0 on success, so scripts can tell the
// cases apart.
int main(int argc, char** argv) {
  using namespace vobmux;
  std::string video, audio, out;
  AudioKind kind = AudioKind::None;
  Options o;
  static const std::map<std::string, Fault> kFaults = {
      {"none", Fault::None},
      {"truncated-last-vobu", Fault::TruncatedLastVobu},
      {"cell-id-gap", Fault::CellIdGap},
      {"vob-id-2", Fault::VobId2},
      {"corrupt-vobu-ea", Fault::CorruptVobuEndAddress},
      {"no-pack-header", Fault::NoPackHeader},
  };
  // Arguments are consumed in pairs, so an option at the end without a value is a usage error. A
  // repeated option overrides the earlier one; --ac3 and --lpcm share one path and kind, so the
  // later of the two wins.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) { usage(); return 2; }
    std::string v = argv[++i];
    // The std::sto* conversions throw on text that is no number or is out of range; that is
    // reported as a usage error, not as a mux failure.
    try {
      if (a == "--video") video = v;
      else if (a == "--ac3") { audio = v; kind = AudioKind::Ac3; }
      else if (a == "--lpcm") { audio = v; kind = AudioKind::Lpcm; }
      else if (a == "--out") out = v;
      else if (a == "--base") o.baseName = v;
      else if (a == "--cells") o.cellSeconds = std::stod(v);
      else if (a == "--vob-id") o.vobId = std::stoi(v);
      else if (a == "--duration") o.durationSeconds = std::stod(v);
      else if (a == "--max-file-bytes") o.maxFileBytes = std::stoull(v);
      else if (a == "--fault") {
        auto f = kFaults.find(v);
        if (f == kFaults.end()) { usage(); return 2; }
        o.fault = f->second;
      } else { usage(); return 2; }
    } catch (const std::exception&) {
      usage();
      return 2;
    }
  }
  // Audio may be left out: kind then stays None and the empty path is passed along unused.
  if (video.empty() || out.empty()) { usage(); return 2; }
  try {
    MuxResult r = MuxFiles(video, audio, kind, out, o);
    // files and fileBytes run in parallel. They are printed after the closing pass, so a
    // truncation fault already shows in the sizes.
    for (size_t k = 0; k < r.files.size(); ++k)
      std::printf("%s %llu\n", r.files[k].c_str(), (unsigned long long)r.fileBytes[k]);
    std::printf("vobus %zu cells %d sectors %llu seconds %.3f\n", r.vobus.size(), r.cellCount,
                (unsigned long long)r.totalSectors, r.seconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vobmux: %s\n", e.what());
    return 1;
  }
  return 0;
}
