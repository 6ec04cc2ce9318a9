// Shell copy throughput against a plain read/write copy and cp(1).
//   bench_shell_copy [MiB=1024] [folder=$TMPDIR]
// Prints seconds and MB/s of each, and the ratios to the plain copy.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win_paths.h"
#include "platform/win_shell.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One source file of the requested size is copied by three methods in each of three rounds, and
// the shortest time of each method is kept. The home and runtime variables are set before
// InitProgramFolder, so the program's folders lie in the same per-process directory as the copies
// and go with it at the end. The exit code depends on the results of the shell copy.
static double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The time covers opening, the buffer's allocation and closing, but no fsync, so data may still be
// in the page cache when the clock stops.
static double PlainCopy(const std::string& from, const std::string& to) {
  auto t0 = Clock::now();
  int in = open(from.c_str(), O_RDONLY), out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buf(1 << 20);
  ssize_t n;
  while ((n = read(in, buf.data(), buf.size())) > 0)
    if (write(out, buf.data(), size_t(n)) != n) break;
  close(in);
  close(out);
  return Seconds(t0);
}

static double Cp(const std::string& from, const std::string& to) {
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    // Without reflinks cp has to move the bytes instead of sharing blocks with the source. execlp
    // returns only on failure, and _exit then ends the child without flushing stdio buffers
    // inherited from the parent.
    execlp("cp", "cp", "--reflink=never", from.c_str(), to.c_str(), (char*)nullptr);
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return Seconds(t0);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the copy pumps events as it would in the program
  long mib = argc > 1 ? std::atol(argv[1]) : 1024;
  std::string base = argc > 2 ? argv[2] : fs::temp_directory_path().string();
  std::string dir = base + "/strell-bench-" + std::to_string(getpid());
  fs::create_directories(dir + "/home");
  setenv("STRELL_HOME", (dir + "/home").c_str(), 1);
  setenv("STRELL_RUNTIME_DIR", (dir + "/run").c_str(), 1);
  win::SetTemplatesHostPath(dir + "/none");
  win::InitProgramFolder();

  std::string src = dir + "/DVD_kel.vob";
  {
    std::vector<char> block(1 << 20);
    // The pattern repeats every 256 bytes, starting 7, 138, 13 modulo 256, so the blocks are not
    // zero-filled.
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + 7);
    FILE* f = std::fopen(src.c_str(), "wb");
    for (long i = 0; i < mib; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  // Rates use decimal megabytes: 1024 MiB counts as about 1073.7 MB.
  double mb = double(mib) * 1048576.0 / 1e6;

  // Best of three rounds, each tool's target removed before its next round,
  // so write-back of one copy weighs on all of them alike.
  double plain = 1e9, cp = 1e9, shell = 1e9;
  int rc = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* t : {"/plain.vob", "/cp.vob", "/shell.vob"}) fs::remove(dir + t);
    // Pending writes are flushed here, before the round's first clock starts.
    sync();
    plain = std::min(plain, PlainCopy(src, dir + "/plain.vob"));
    cp = std::min(cp, Cp(src, dir + "/cp.vob"));
    win::SHFILEOPSTRUCTA op;
    op.wFunc = win::FO_COPY;
    op.pFrom = win::FromHost(src);
    op.pTo = win::FromHost(dir + "/shell.vob");
    op.fFlags = 0x180;
    auto t0 = Clock::now();
    // The OR keeps a nonzero result from an earlier round even if later rounds return 0.
    rc |= win::SHFileOperationA(op);
    shell = std::min(shell, Seconds(t0));
  }

  std::printf("copy of %ld MiB in %s\n", mib, base.c_str());
  std::printf("  %-22s %7.3f s %8.1f MB/s  ratio %.2f\n", "plain read/write 1 MiB", plain, mb / plain, 1.0);
  std::printf("  %-22s %7.3f s %8.1f MB/s  ratio %.2f\n", "cp --reflink=never", cp, mb / cp, cp / plain);
  std::printf("  %-22s %7.3f s %8.1f MB/s  ratio %.2f%s\n", "SHFileOperationA", shell, mb / shell, shell / plain,
              rc ? "  (FAILED)" : "");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc == 0 ? 0 : 1;
}
