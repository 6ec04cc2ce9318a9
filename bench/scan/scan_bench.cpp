// The VOB intake of a large VOB set as a job runs it (discovery, probes, the
// title-set writer's checks and the navigation-pack scan, with its event pump),
// timed; and a maker of sparse VOB sets for it.
//   scan_bench make <folder> <bytes> [cells]   sparse set DVD_kel.vob, DVD_kel2.vob ...
//   scan_bench scan <first VOB file>           prints the seconds of each phase
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kPack = 2048;
constexpr uint32_t kVobuSectors = 200;   // about 0.5 s at 6.5 Mbit/s
constexpr uint64_t kFileBytes = (uint64_t{1} << 30) - kPack;

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void PackHeader(uint8_t* p) {
  static const uint8_t h[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  std::memcpy(p, h, 14);
}

// BCD hh mm ss ff at 30 frames a second.
uint32_t Bcd(uint64_t frames) {
  auto b = [](uint64_t v) { return uint32_t((v / 10) << 4 | (v % 10)); };
  uint64_t s = frames / 30;
  return b(s / 3600 % 100) << 24 | b(s / 60 % 60) << 16 | b(s % 60) << 8 | 0xC0 | b(frames % 30);
}

// A sparse set: a real NAV pack at the start of every VOBU, a pack header at the
// start of every file and, in the first VOBU, the packets the probes read; the
// rest are holes, which the scan never reads.
int Make(const std::string& folder, uint64_t bytes, int cells) {
  fs::create_directories(folder);
  const uint64_t vobus = bytes / (kVobuSectors * kPack);
  const uint64_t total = vobus * kVobuSectors * kPack;
  const uint64_t perCell = (vobus + uint64_t(cells) - 1) / uint64_t(cells);
  const int files = int((total + kFileBytes - 1) / kFileBytes);
  std::vector<int> fds;
  for (int f = 1; f <= files; ++f) {
    std::string name = folder + "/DVD_kel" + (f == 1 ? "" : std::to_string(f)) + ".vob";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    uint64_t length = std::min(kFileBytes, total - uint64_t(f - 1) * kFileBytes);
    uint8_t pack[kPack] = {};
    PackHeader(pack);
    pack[16] = 1;
    pack[17] = 0xBE;   // a padding packet, as a split inside a VOBU begins
    if (fd < 0 || ftruncate(fd, off_t(length)) != 0 || pwrite(fd, pack, kPack, 0) != ssize_t(kPack)) return 1;
    fds.push_back(fd);
  }
  auto put = [&](uint64_t at, const uint8_t* pack) {
    int fd = fds[size_t(at / kFileBytes)];
    return pwrite(fd, pack, kPack, off_t(at % kFileBytes)) == ssize_t(kPack);
  };
  // Sector 1: the first video packet (PES header of 13 bytes, then the sequence
  // header of 720 x 480, 4:3, 29.97 and its extension); sector 2: AC-3 audio.
  uint8_t video[kPack] = {};
  PackHeader(video);
  const uint8_t pes[] = {0, 0, 1, 0xE0, 0x07, 0xEC, 0x81, 0xC1, 13};
  std::memcpy(video + 14, pes, sizeof pes);
  const uint8_t seq[] = {0, 0, 1, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0, 0, 0, 0, 0, 0, 1, 0xB5, 0x14, 0x82, 0, 1, 0, 0};
  std::memcpy(video + 36, seq, sizeof seq);
  uint8_t audio[kPack] = {};
  PackHeader(audio);
  const uint8_t ac3[] = {0, 0, 1, 0xBD, 0x07, 0xEC, 0x81, 0x00, 0, 0x80};
  std::memcpy(audio + 14, ac3, sizeof ac3);
  if (!put(kPack, video) || !put(2 * kPack, audio)) return 1;

  const uint32_t ticks = 15 * 3003;
  uint64_t cellStartFrame = 0;
  for (uint64_t v = 0; v < vobus; ++v) {
    const int cell = int(v / perCell) + 1;
    if (v % perCell == 0) cellStartFrame = v * 15;
    uint8_t nav[kPack] = {};
    PackHeader(nav);
    nav[16] = 1;
    nav[17] = 0xBB;
    Put32(nav + 57, uint32_t(v * ticks));
    Put32(nav + 61, uint32_t((v + 1) * ticks));
    Put32(nav + 1039, kVobuSectors - 1);
    nav[1056] = 1;
    nav[1058] = uint8_t(cell);
    Put32(nav + 1059, Bcd(v * 15 - cellStartFrame));
    Put32(nav + 1349, v == 0 ? 0xBFFFFFFF : 0x80000000 | kVobuSectors);
    if (!put(v * kVobuSectors * kPack, nav)) return 1;
  }
  for (int fd : fds) close(fd);
  std::printf("%d files, %llu VOBUs, %d cells, %llu bytes\n", files, (unsigned long long)vobus, cells,
              (unsigned long long)total);
  return 0;
}

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

int Scan(const std::string& firstVob, int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string home = (fs::temp_directory_path() / "strell-scan-bench-home").string();
  const std::string out = (fs::temp_directory_path() / "strell-scan-bench-out/VIDEO_TS").string();
  fs::create_directories(home);
  fs::create_directories(out);
  setenv("STRELL_HOME", home.c_str(), 1);
  QApplication app(argc, argv);
  win::SetTemplatesHostPath(STRELL_TEMPLATES_DIR);
  win::InitProgramFolder();
  vb::DialogScript script;   // any box means the intake refused the set
  script.onUnscripted = [](const std::string& what) { std::fprintf(stderr, "%s\n", what.c_str()); };
  vb::SetDialogScript(&script);

  IFO_main().Combo1()->SetText(win::FromHost(fs::absolute(firstVob).string()));
  IFO_main().Combo2()->SetText(win::FromHost(out));
  auto t0 = std::chrono::steady_clock::now();
  bool ok = FindVobSet() && ProbeAudioStream() && ProbeVideoStream();
  const double discovery = Since(t0);
  auto t1 = std::chrono::steady_clock::now();
  ok = ok && CheckTitleSetJob() && ScanNavigationPacks();
  const double scan = Since(t1);
  int64_t bytes = 0;
  for (int i = 1; i <= VobFileCount; ++i) bytes += VobFileLengths[i];
  if (!ok) {
    std::fprintf(stderr, "the intake refused the set\n");
    return 1;
  }
  std::printf("files %d  bytes %lld  VOBUs %llu  cells %.0f\n", VobFileCount, static_cast<long long>(bytes),
              static_cast<unsigned long long>(fs::file_size(out + "/VOB_SAD.ifo") / 4), CellIdCount);
  std::printf("discovery+probes %.3f s  scan %.3f s\n", discovery, scan);
  std::printf("%.3f\n", discovery + scan);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "make")
    return Make(argv[2], std::stoull(argv[3]), argc >= 5 ? std::stoi(argv[4]) : 61);
  if (argc == 3 && std::string(argv[1]) == "scan") return Scan(argv[2], argc, argv);
  std::fprintf(stderr, "usage: %s make <folder> <bytes> [cells] | scan <first VOB>\n", argv[0]);
  return 2;
}
