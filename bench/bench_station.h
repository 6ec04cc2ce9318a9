// A station for a benchmark: a fresh program folder under the temp folder,
// dialogs that report on standard error instead of waiting, and a work folder
// ".../work/VIDEO_TS" that the encoder project file records into (AC-3).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/halv_project.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

struct BenchStation {
  std::string tmp, work, workWin;
  vb::DialogScript script;
};

inline void MakeBenchStation(BenchStation& s, const char* name, const char* templatesDir) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string("strell-bench-") + name + "-XXXXXX")).string();
  s.tmp = mkdtemp(pattern.data());
  setenv("STRELL_HOME", (s.tmp + "/home").c_str(), 1);
  win::SetTemplatesHostPath(templatesDir);
  win::InitProgramFolder();
  s.script.onUnscripted = [](const std::string& what) { std::fprintf(stderr, "dialog: %s\n", what.c_str()); };
  vb::SetDialogScript(&s.script);
  s.work = s.tmp + "/work/VIDEO_TS";
  std::filesystem::create_directories(s.work);
  s.workWin = win::FromHost(s.work) + "\\";
  halv::Image image{};
  std::ifstream(win::AppHostPath() + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv", std::ios::binary)
      .read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()));
  halv::SetVobFilePath(image, s.workWin + "DVD_kel.vob");
  halv::SetAudioFormat(image, 1);
  halv::StoreChecksum(image);
  std::ofstream(win::AppHostPath() + "/Encoder.halv", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
}
