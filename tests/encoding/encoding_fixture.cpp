#include "encoding_fixture.h"

#include <filesystem>
#include <fstream>

#include "common/main_window_state.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "vobmux.h"

namespace fs = std::filesystem;

void EncodingTest::SetUp() {
  StrellTest::SetUp();
  work_ = Tmp() + "/work/VIDEO_TS";
  fs::create_directories(work_);
  fs::create_directories(EncoderHost());
  const std::string program = EncoderHost() + "/HvVencCtrl.exe";
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(program, ec))) fs::create_symlink(BinDir() + "/HvVencCtrl", program);
  {
    std::ofstream reg(Home() + "/registry.txt", std::ios::app);
    reg << "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info]\n"
        << "\"InstallDir\"=sz:" << Win(EncoderHost()) << "\n";
  }
  WriteProject(WorkWin() + "DVD_kel.vob", false);
  auto& m = DVD_KEL_main();
  m.Load();
  m.Test_disk()->SetEnabled(false);
  m.Directory_Encoding_vob_files = WorkWin();
  m.Encoding_vob_files = WorkWin() + "DVD_kel.vob";
  m.Estimated_UDF_size = 1;
  m.DVD_Menu_activity = vbFalse;
  JobAbortFlag = vbFalse;
}

void EncodingTest::TearDown() {
  ForgetEncoderProgramForTests();
  StrellTest::TearDown();
}

void EncodingTest::EncoderSettings(const std::string& lines) {
  std::ofstream(EncoderHost() + "/HvVencCtrl.test", std::ios::binary) << lines;
}

void EncodingTest::WriteProject(const std::string& vobWin, bool pcm, bool pal) {
  std::vector<uint8_t> b(2824, 0);
  auto put = [&b](size_t at, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  std::memcpy(b.data(), "KQ200/300 Project-File  350", 27);
  put(28, 2778, 4);
  std::memcpy(b.data() + 324, vobWin.data(), vobWin.size());
  put(868, pcm ? 0 : 1, 2);
  put(872, pal ? 1 : 0, 2);
  int32_t sum = 0;
  for (size_t i = 40; i < 2816; ++i) sum += int8_t(b[i]);
  put(2816, uint32_t(sum), 4);
  std::ofstream(Home() + "/Encoder.halv", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), 2824);
}

void EncodingTest::StartEncoder() { StartEncoderAndLinks(); }

std::vector<std::string> EncodingTest::Recorded() const {
  std::vector<std::string> v;
  for (int n = 1; fs::exists(work_ + "/" + vobmux::VobFileName("DVD_kel", n)); ++n)
    v.push_back(work_ + "/" + vobmux::VobFileName("DVD_kel", n));
  return v;
}

std::string EncodingTest::WholeVobuProblems(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    const auto size = fs::file_size(f);
    const auto at = [&head](int o, uint8_t code) {
      return head[o] == 0 && head[o + 1] == 0 && head[o + 2] == 1 && uint8_t(head[o + 3]) == code;
    };
    if (size == 0 || size % 2048 != 0) return f + ": not whole packs";
    if (!at(0, 0xBA) || !at(14, 0xBB) || !at(38, 0xBF)) return f + ": does not start with a NAV pack";
  }
  return {};
}
