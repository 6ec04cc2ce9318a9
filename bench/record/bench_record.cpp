// The recorder library on a file-backed drive against the plain tools:
// writing an image against cp + sync of the same file, verifying the written
// disc against cmp of image and disc.
//   bench_record [MiB=4400] [folder=$TMPDIR]
// Prints the best of three runs of each and the ratios (targets: at most 1.2 each).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/record/record.h"
#include "platform/win_dll.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

static int Run(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

static void MakeImage(const std::string& path, long long mib) {
  std::mt19937_64 rng(7);
  std::vector<uint64_t> buf((1 << 20) / 8);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (long long i = 0; i < mib; ++i) {
    for (auto& w : buf) w = rng();
    if (write(fd, buf.data(), 1 << 20) != 1 << 20) std::exit(2);
  }
  fsync(fd);
  close(fd);
}

template <class F>
static F* Fn(const char* name) {
  return win::Bind<F>("record", name);
}

// Polls an operation until it leaves its running states; its last state.
static int32_t Follow(bool verify) {
  for (;;) {
    int32_t pct = 0;
    int32_t st = verify ? Fn<fnGetVerifyStatus_fn>("fnGetVerifyStatus")(0, &pct)
                        : Fn<fnGetRecordingStatus_fn>("fnGetRecordingStatus")(0, &pct);
    if (st != RecordingLeadIn && st != RecordingWriting && st != RecordingLeadOut && st != Verifying) return st;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int main(int argc, char** argv) {
  long long mib = argc > 1 ? std::atoll(argv[1]) : 4400;
  std::string base = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string dir = base + "/strell-bench-record-" + std::to_string(getpid());
  fs::create_directories(dir + "/home/Discs");
  setenv("STRELL_HOME", (dir + "/home").c_str(), 1);
  std::ofstream(dir + "/home/recorders") << "stdio:" << dir << "/home/Discs/disc.iso\n";
  const std::string image = dir + "/image.dvi", copy = dir + "/copy.dvi", disc = dir + "/home/Discs/disc-0001.iso";
  std::printf("image: %lld MiB in %s\n", mib, dir.c_str());
  MakeImage(image, mib);

  // The machine is shared: each figure is the best of three runs.
  constexpr int kRuns = 3;
  double cp = 1e9, write = 1e9, cmp = 1e9, verify = 1e9;
  int32_t written = 0, verified = 0;
  int same = -1;
  if (Fn<fnGetNumRecorders_fn>("fnGetNumRecorders")() != 1) return 3;
  for (int run = 0; run < kRuns; ++run) {
    auto t0 = Clock::now();
    Run({"cp", "--reflink=never", image, copy});
    Run({"sync"});
    cp = std::min(cp, Seconds(t0));
    fs::remove(copy);
    fs::remove(disc);  // the next write goes onto disc 1 again
    Run({"sync"});

    t0 = Clock::now();
    if (Fn<fnRecordImage_fn>("fnRecordImage")(image.c_str(), 0, 0, 0) != RecordStarted) return 4;
    written = Follow(false);
    write = std::min(write, Seconds(t0));

    t0 = Clock::now();
    same = Run({"cmp", image, disc});
    cmp = std::min(cmp, Seconds(t0));

    t0 = Clock::now();
    if (Fn<fnVerifyImage_fn>("fnVerifyImage")(image.c_str(), 0, 0) != RecordStarted) return 5;
    verified = Follow(true);
    verify = std::min(verify, Seconds(t0));
    if (written != RecordingFinished || verified != Verified || same != 0) break;
  }

  std::printf("cp + sync   %7.2f s\n", cp);
  std::printf("record      %7.2f s  (state %d)  ratio %.2f\n", write, written, write / cp);
  std::printf("cmp         %7.2f s  (exit %d)\n", cmp, same);
  std::printf("verify      %7.2f s  (state %d)  ratio %.2f\n", verify, verified, verify / cmp);
  fs::remove_all(dir);
  return written == RecordingFinished && verified == Verified && same == 0 ? 0 : 1;
}
