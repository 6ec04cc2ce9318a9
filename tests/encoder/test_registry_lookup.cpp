// The registry lookup over the registry store, and the encoder software's
// folder that the program folder is seeded with.
#include <filesystem>

#include "encoder_test.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "settings/reg.h"

namespace fs = std::filesystem;

namespace {

// Both the stored test values and the lookups use this key, so they must stay the same string.
constexpr const char* kKey = "SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info";

class RegistryLookup : public EncoderTest {
protected:
  // Replaces the whole registry file, so the seeded values, the encoder folder among them, are
  // gone afterwards.
  void Store(const std::string& values) {
    WriteHost(Home() + "/registry.txt", "[HKEY_LOCAL_MACHINE\\" + std::string(kKey) + "]\r\n" + values);
  }
  static std::string Value(const char* name) { return ReadRegistryValue(win::HKEY_LOCAL_MACHINE, kKey, name); }
};

// The size limit is 2048 stored bytes and counts a string's terminator: 2047 characters fit and
// 2048 do not. It does not count the resulting text, since a 2048-byte blob comes back as 4096 hex
// digits. Numbers are printed in decimal with at least three digits, so 7 reads as 007 and hex 4d2
// as 1234. An expandable string comes back as stored, with its percent sign.
TEST_F(RegistryLookup, EveryTypeAsText) {
  std::string bytes2048;
  for (int i = 0; i < 2048; ++i) bytes2048 += (i ? ",7f" : "7f");
  Store("\"Text\"=sz:C:\\Quorm\\KQ-200\r\n"
        "\"Empty\"=sz:\r\n"
        "\"Unterminated\"=hex(1):41,42\r\n"
        "\"Zero bytes\"=hex(1):\r\n"
        "\"Expand\"=hex(2):25,50,00\r\n"
        "\"Seven\"=dword:7\r\n"
        "\"Zero\"=dword:0\r\n"
        "\"1234\"=dword:4d2\r\n"
        "\"65536\"=dword:00010000\r\n"
        "\"Largest\"=dword:ffffffff\r\n"
        "\"Blob\"=hex:0a,ff\r\n"
        "\"No bytes\"=hex:\r\n"
        "\"Text 2048\"=sz:" + std::string(2047, 'x') + "\r\n"
        "\"Text 2049\"=sz:" + std::string(2048, 'x') + "\r\n"
        "\"Blob 2048\"=hex:" + bytes2048 + "\r\n"
        "\"Blob 2049\"=hex:" + bytes2048 + ",00\r\n");
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"Text", "C:\\Quorm\\KQ-200"},
      {"Empty", ""},
      {"Unterminated", "AB"},  // only a terminating zero is dropped
      {"Zero bytes", ""},
      {"Expand", "%P"},
      {"Seven", "007"},
      {"Zero", "000"},
      {"1234", "1234"},
      {"65536", "65536"},
      {"Largest", "4294967295"},
      {"Blob", "0AFF"},
      {"No bytes", ""},
      {"Text 2048", std::string(2047, 'x')},
      {"Text 2049", "Not Found"},
      {"Blob 2048", [] { std::string s; for (int i = 0; i < 2048; ++i) s += "7F"; return s; }()},
      {"Blob 2049", "Not Found"},
      {"Missing", "Not Found"},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(c.name), c.text) << c.name;
  // A value is found only under its exact key and root: neither the parent key nor the other root
  // gives it.
  EXPECT_EQ(ReadRegistryValue(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorm Technologies, Inc.", "Text"), "Not Found");
  EXPECT_EQ(ReadRegistryValue(win::HKEY_CURRENT_USER, kKey, "Text"), "Not Found");
}

// Checks the value and the files it leads to together, since a folder name is of use only if the
// project template and the board file are in it. The end covers two ways of having no value: a
// registry without it, and no registry file at all.
TEST_F(RegistryLookup, SeededFolderHoldsTheEncoderSoftware) {
  auto folder = EncoderSoftwareFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, "C:\\Quorm\\KQ-200");
  EXPECT_EQ(win::ReadWholeFile(win::JoinPath(*folder, "HvVencCtrl.halv")).size(), halv::kFileSize);
  EXPECT_TRUE(win::FileExists(win::JoinPath(*folder, "HvVencMan.txt")));
  // Without the value there is no folder, not one named "Not Found".
  Store("\"Other\"=sz:x\r\n");
  EXPECT_EQ(EncoderSoftwareFolder(), std::nullopt);
  fs::remove(Home() + "/registry.txt");
  EXPECT_EQ(EncoderSoftwareFolder(), std::nullopt);
}

// Seeding works file by file: files already there keep their contents, and only missing ones are
// added, even inside a folder that exists.
TEST_F(RegistryLookup, EarlierCDriveGetsTheEncoderSoftwareMergedIn) {
  // A program folder from before: its own C: drive, an edited board file.
  std::string home = Tmp() + "/older";
  WriteHost(home + "/drive_c/User/mine.txt", "mine");
  WriteHost(home + "/drive_c/Quorm/KQ-200/HvVencMan.txt", "board=1,1\n");
  setenv("STRELL_HOME", home.c_str(), 1);
  // The home variable is changed before the reset, and the templates path is set before
  // InitProgramFolder, which does the seeding from it.
  win::ResetForTests();
  win::SetTemplatesHostPath(SourceDir() + "/templates");
  win::InitProgramFolder();
  EXPECT_EQ(ReadHost(home + "/drive_c/User/mine.txt"), "mine");
  EXPECT_EQ(ReadHost(home + "/drive_c/Quorm/KQ-200/HvVencMan.txt"), "board=1,1\n");
  EXPECT_EQ(ReadHost(home + "/drive_c/Quorm/KQ-200/HvVencCtrl.halv"), DefaultProject());
  EXPECT_EQ(EncoderSoftwareFolder(), "C:\\Quorm\\KQ-200");
  // No entry may be left whose name starts with .seed-; rfind with position 0 tests only the start
  // of the name.
  for (const auto& e : fs::recursive_directory_iterator(home + "/drive_c"))
    EXPECT_NE(e.path().filename().string().rfind(".seed-", 0), 0u) << e.path();
}

}  // namespace
