// bench_vobmux [seconds] [folder]: muxes the NTSC clip with AC-3 and with LPCM,
// looped to the length, and prints the speed against real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vobmux.h"

// Muxes the same video clip once per audio kind, with the same length and cell options, and times
// only the MuxFiles call. Both runs write to one folder, which is removed whole after each, along
// with anything it held before.
int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 600;
  std::string folder = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "bench_vobmux").string();
  const std::string clips = STRELL_CLIPS_DIR;
  struct Case { const char* name; vobmux::AudioKind kind; const char* audio; };
  for (Case c : {Case{"ac3", vobmux::AudioKind::Ac3, "/tone.ac3"}, Case{"lpcm", vobmux::AudioKind::Lpcm, "/tone.pcm"}}) {
    vobmux::Options o;
    o.durationSeconds = seconds;
    o.cellSeconds = 60;
    auto t0 = std::chrono::steady_clock::now();
    vobmux::MuxResult r = vobmux::MuxFiles(clips + "/ntsc.m2v", clips + c.audio, c.kind, folder, o);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A sector is 2048 bytes, so 500000 sectors print as 1024.0 MB. The speed uses the seconds
    // reported by the result, not the requested length.
    double mb = double(r.totalSectors) * 2048 / 1e6;
    std::printf("%-5s %8.1f s of video, %8.1f MB, %6.2f s wall: %7.1f x real time, %7.1f MB/s\n", c.name, r.seconds,
                mb, wall, r.seconds / wall, mb / wall);
    std::filesystem::remove_all(folder);
  }
  return 0;
}
