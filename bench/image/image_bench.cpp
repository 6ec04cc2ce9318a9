// Builds the disc image of one VIDEO_TS folder the way a job's image stage
// does (CRC pass, progress display, event pump) and prints the seconds it took
// and the process's peak memory in KiB.
//   image_bench <VIDEO_TS folder> <image file>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/shared_state.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

// VmHWM of /proc/self/status: the most resident memory the process has had.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <VIDEO_TS folder> <image file>\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  namespace fs = std::filesystem;
  const std::string home = (fs::temp_directory_path() / "strell-image-bench-home").string();
  fs::create_directories(home + "/Tessid1.02/UDF_INIT_File");
  setenv("STRELL_HOME", home.c_str(), 1);
  QApplication app(argc, argv);
  win::SetTemplatesHostPath(STRELL_TEMPLATES_DIR);
  win::InitProgramFolder();

  vb::DialogScript script;  // a box would mean a failed build: print it and go on
  script.onUnscripted = [](const std::string& what) { std::fprintf(stderr, "%s\n", what.c_str()); };
  vb::SetDialogScript(&script);

  Main_Menu().Drop_dir_name = win::FromHost(fs::absolute(argv[1]).string());
  const std::string image = win::FromHost(fs::absolute(argv[2]).string());
  auto start = std::chrono::steady_clock::now();
  ImageBuildOutcome outcome = BuildImageFromFolder(image);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (outcome != ImageBuildOutcome::Built) {
    std::fprintf(stderr, "image build failed (outcome %d)\n", static_cast<int>(outcome));
    return 1;
  }
  std::printf("%.3f %ld\n", seconds, PeakKiB());
  return 0;
}
