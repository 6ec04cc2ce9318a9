/*
 * Prepares a scratch program folder, a project file and the state of the main form, so that a test
 * can start the encoder and look at what it records. SetUp points the project file and the form at
 * the same recording path, and a test may then rewrite the project or the encoder's settings
 * before it calls StartEncoder. The remaining helpers collect the numbered recordings and check
 * how each one begins.
 */
#include "encoding_fixture.h"

#include <filesystem>
#include <fstream>

#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "formats/halv_project.h"
#include "vobmux.h"

namespace fs = std::filesystem;

void EncodingTest::SetUp() {
  StrellTest::SetUp();
  work_ = Tmp() + "/work/VIDEO_TS";
  fs::create_directories(work_);
  // The seeded program folder holds the encoder software's folder, its
  // registry value and the link to the built encoder program.
  const std::string program = EncoderHost() + "/HvVencCtrl.exe";
  // This failure does not stop SetUp, so the rest of the state is still prepared.
  if (!fs::exists(program)) ADD_FAILURE() << "no encoder program at " << program;
  WriteProject(WorkWin() + "DVD_kel.vob", false);
  // The forms' members outlive a test: each starts from those of a fresh
  // process (an earlier test's board type, flags and program id are gone).
  ForgetEncoderProgramForTests();
  DVD_KEL_main_state() = DVD_KEL_mainState{};
  Advanced_table_state() = Advanced_tableState{};
  auto& m = DVD_KEL_main();
  m.Load();
  // The fields from here on are set after Load(), so the test's values are the ones that stay.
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
  // Opening the stream empties the file, so each call replaces all earlier settings. The temporary
  // stream closes at the end of the statement, before an encoder started next can read it.
  std::ofstream(EncoderHost() + "/HvVencCtrl.test", std::ios::binary) << lines;
}

// Starts from the encoder folder's default project each time, so nothing carries over from an
// earlier call. The checksum is stored last because it covers the fields set before it.
void EncodingTest::WriteProject(const std::string& vobWin, bool pcm, bool pal) {
  std::ifstream in(EncoderHost() + "/HvVencCtrl.halv", std::ios::binary);
  halv::Image image{};
  in.read(reinterpret_cast<char*>(image.data()), std::streamsize(image.size()));
  halv::SetVobFilePath(image, vobWin);
  halv::SetAudioFormat(image, pcm ? 0 : 1);
  halv::WriteU16(image, 872, pal ? 1 : 0);  // the board's video standard
  halv::StoreChecksum(image);
  std::ofstream(Home() + "/Encoder.halv", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
}

void EncodingTest::StartEncoder() { StartEncoderAndLinks(); }

// Counts up from 1 and stops at the first missing number, so files after a gap are not returned.
std::vector<std::string> EncodingTest::Recorded() const {
  std::vector<std::string> v;
  for (int n = 1; fs::exists(work_ + "/" + vobmux::VobFileName("DVD_kel", n)); ++n)
    v.push_back(work_ + "/" + vobmux::VobFileName("DVD_kel", n));
  return v;
}

// Returns the first problem found, or an empty string. An empty list also gives an empty string,
// so callers must check separately that something was recorded.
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
    // The pack header takes 14 bytes and the system header 24, which puts the private stream 2
    // packet of a NAV pack at 38.
    if (!at(0, 0xBA) || !at(14, 0xBB) || !at(38, 0xBF)) return f + ": does not start with a NAV pack";
  }
  return {};
}
