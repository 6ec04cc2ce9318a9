// DOS device names: define, query and remove letters of the run-time table.
#include "platform/drive_table.h"
#include "platform/win_dosdev.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "platform_test.h"

namespace {

// Defines, queries and removes drive letters at run time, and checks that the letters of the fixed
// drive table cannot be changed that way. The fixture maps D: to the work folder and puts one
// small file below it, which the tests use to see whether a new letter leads to the right folder.
// Results are read back through QueryDosDeviceA, either for one letter or as a string of all
// letters that answer. Run-time letters are links in drives::RuntimeFolder(), and two tests place
// such a link there by hand.
class DosDev : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    MapDrive('d', Tmp() + "/work");
    WriteHost(Tmp() + "/work/User/VIDEO_TS/VIDEO_TS.IFO", "IFO");
  }
  // The size is what the call is told, not the real length of buf, so it must not exceed 256. A
  // failed query clears the text, so an earlier answer cannot satisfy a later comparison.
  static unsigned long Query(const char* name, std::string* text = nullptr, unsigned long size = 50) {
    char buf[256];
    unsigned long n = win::QueryDosDeviceA(name, buf, size);
    if (text) *text = n ? std::string(buf) : std::string();
    return n;
  }
  // Letters come out in alphabetical order. One whose definition does not fit Query's default of
  // 50 bytes is left out.
  static std::string Letters() {
    std::string s;
    for (char c = 'A'; c <= 'Z'; ++c) {
      std::string name = std::string(1, c) + ":";
      if (Query(name.c_str())) s += c;
    }
    return s;
  }
};

TEST_F(DosDev, DefineQueryRemoveRoundTrip) {
  std::string before = Letters();
  EXPECT_EQ(before, "CDZ");
  ASSERT_EQ(win::DefineDosDeviceA(0, "k:", "D:\\User"), 1);
  std::string text;
  // Defined as k: and found as K:. The text has 11 characters, four of prefix and seven of path,
  // which gives 13.
  EXPECT_EQ(Query("K:", &text), 13u);  // text and two NULs
  EXPECT_EQ(text, "\\??\\D:\\User");
  EXPECT_EQ(Letters(), "CDKZ");
  // The drive shows the folder, inside the program and outside it (a symlink).
  EXPECT_EQ(win::ReadWholeFile("K:\\VIDEO_TS\\VIDEO_TS.IFO"), std::vector<uint8_t>({'I', 'F', 'O'}));
  EXPECT_EQ(ReadHost(drives::RuntimeFolder() + "/k:/VIDEO_TS/VIDEO_TS.IFO"), "IFO");
  EXPECT_EQ(win::GetDriveTypeA("K:\\"), win::DRIVE_FIXED);
  // Host paths keep the program's own drives: a virtual letter may go away.
  EXPECT_EQ(win::FromHost(Tmp() + "/work/User/VIDEO_TS"), "D:\\User\\VIDEO_TS");

  // A refused definition must leave the first one as it was, so the text is read again.
  EXPECT_EQ(win::DefineDosDeviceA(0, "K:", "D:\\Other"), 0);  // in use
  EXPECT_EQ(Query("K:", &text), 13u);
  EXPECT_EQ(text, "\\??\\D:\\User");

  EXPECT_EQ(win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "K:", ""), 1);
  EXPECT_EQ(Query("K:"), 0u);
  EXPECT_EQ(Letters(), before);
  EXPECT_FALSE(win::TryToHost("K:\\VIDEO_TS"));
  EXPECT_EQ(win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "K:", nullptr), 0);  // gone already
  EXPECT_EQ(ReadHost(Tmp() + "/work/User/VIDEO_TS/VIDEO_TS.IFO"), "IFO");       // the folder stays
}

TEST_F(DosDev, DisksOfTheDriveTableAreDevices) {
  // The link name has two colons, unlike the folder links MapDrive makes; R: is then expected to
  // answer as a CD-ROM device.
  std::filesystem::create_symlink("/dev/sr0", Home() + "/dosdevices/r::");
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"C:", "\\Device\\HarddiskVolume1"}, {"d:", "\\Device\\HarddiskVolume2"},
      {"Z:", "\\Device\\HarddiskVolume3"}, {"R:", "\\Device\\CdRom0"},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_GT(Query(c.name, &text), 0u) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_NE(text.substr(0, 4), "\\??\\");
    EXPECT_EQ(win::DefineDosDeviceA(0, c.name, "D:\\User"), 0) << c.name;
    EXPECT_EQ(win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, c.name, ""), 0) << c.name;
    EXPECT_GT(Query(c.name), 0u) << c.name;
  }
}

TEST_F(DosDev, FlagsAndNames) {
  // Raw targets are kept as given.
  ASSERT_EQ(win::DefineDosDeviceA(win::DDD_RAW_TARGET_PATH, "L:", "\\??\\D:\\User"), 1);
  ASSERT_EQ(win::DefineDosDeviceA(win::DDD_RAW_TARGET_PATH, "M:", "\\Device\\CdRom7"), 1);
  std::string text;
  Query("M:", &text);
  EXPECT_EQ(text, "\\Device\\CdRom7");
  EXPECT_EQ(win::GetDriveTypeA("M:\\"), win::DRIVE_CDROM);
  EXPECT_TRUE(win::FileExists("L:\\VIDEO_TS\\VIDEO_TS.IFO"));
  // Removal by target: a prefix, or the whole text with the exact-match flag.
  const unsigned exact = win::DDD_REMOVE_DEFINITION | win::DDD_EXACT_MATCH_ON_REMOVE;
  EXPECT_EQ(win::DefineDosDeviceA(exact, "L:", "D:\\Us"), 0);
  EXPECT_EQ(win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "L:", "D:\\Other"), 0);
  EXPECT_EQ(win::DefineDosDeviceA(exact, "L:", "d:\\user"), 1);
  EXPECT_EQ(win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION | win::DDD_RAW_TARGET_PATH, "M:", "\\Device\\Cd"), 1);
  EXPECT_EQ(Letters(), "CDZ");
  // Names and targets the table does not take.
  struct Bad {
    const char* name;
    const char* target;
  } bad[] = {{"KK:", "D:\\User"}, {"K", "D:\\User"}, {"1:", "D:\\User"}, {"K:", ""},
             {"K:", "Q:\\nowhere"}, {"K:", "relative\\path"}, {nullptr, "D:\\User"}};
  // The null name is replaced in the message, since streaming a null char pointer is undefined.
  for (const auto& b : bad) EXPECT_EQ(win::DefineDosDeviceA(0, b.name, b.target), 0) << (b.name ? b.name : "null");
  EXPECT_EQ(Letters(), "CDZ");
  EXPECT_EQ(Query(nullptr), 0u);
}

TEST_F(DosDev, DefinitionLongerThanTheBufferReadsAsAbsent) {
  // The path has 8 + 60 = 68 characters; with the four-character prefix and two NULs the query
  // needs 74 bytes, too many for 50 but not for 256.
  std::string deep = "D:\\User\\" + std::string(60, 'x');
  ASSERT_EQ(win::DefineDosDeviceA(0, "K:", deep.c_str()), 1);
  EXPECT_EQ(Query("K:", nullptr, 50), 0u);
  EXPECT_EQ(Query("K:", nullptr, 256), deep.size() + 6);
}

TEST_F(DosDev, LetterLinkedByAnotherProgramReadsAsAFolder) {
  ASSERT_TRUE(drives::EnsureRuntimeFolder());
  std::filesystem::create_symlink(Tmp() + "/work/User", drives::RuntimeFolder() + "/v:");
  std::string text;
  EXPECT_GT(Query("V:", &text), 0u);
  // The link holds a host path, which is translated back to the program's own D: drive.
  EXPECT_EQ(text, "\\??\\D:\\User");
  EXPECT_TRUE(win::FileExists("v:\\video_ts\\VIDEO_TS.IFO"));
  EXPECT_EQ(win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "V:", ""), 1);
  EXPECT_EQ(Letters(), "CDZ");
}

TEST_F(DosDev, PlantedRuntimeFolderIsNotUsed) {
  // A runtime folder that others may write into is not trusted.
  std::string dir = drives::RuntimeFolder();
  std::filesystem::create_directories(dir);
  // Set in a separate step because the umask limits the mode that create_directories gives.
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  EXPECT_EQ(win::DefineDosDeviceA(0, "K:", "D:\\User"), 0);
  std::filesystem::create_symlink(Tmp() + "/work/User", dir + "/k:");
  // The link itself is valid, so only the state of the folder can make the letter read as absent.
  EXPECT_EQ(Query("K:"), 0u);
  EXPECT_FALSE(win::TryToHost("K:\\VIDEO_TS"));
}

}  // namespace
