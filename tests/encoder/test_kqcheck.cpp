// The board-identity library over the encoder manager stand-in, and the
// station's reading of board 0's serial.
#include <filesystem>

#include "common/board_serial.h"
#include "encoder_test.h"
#include "libs/kqcheck/kqcheck.h"
#include "platform/hvvencman/hvvencman.h"
#include "platform/win_dll.h"

namespace fs = std::filesystem;

namespace {

// Runs the library against board files written for each case. The manager reads its settings from
// that text file, so a test can choose the boards as well as the failures of its start and scan.
class BoardSerial : public EncoderTest {
protected:
  std::string BoardFile() const { return Home() + "/drive_c/Quorm/KQ-200/HvVencMan.txt"; }
  struct Answer {
    int32_t result, serial, second;
  };
  // The outputs start at 12 and 34, values no case expects as a pair, so a call that fails without
  // setting them to -1 is noticed.
  static Answer Get(int32_t index) {
    Answer a{0, 12, 34};
    a.result = win::Bind<kqchk_GetSerialNo_fn>("kqcheck", "_kqchk_GetSerialNo@12")(index, &a.serial, &a.second);
    return a;
  }
};

// Indexes 0 to 3 are accepted: 4 and -1 give result 1, while an index in range with no board
// behind it gives 2. Failure codes of the manager's start and scan come through unchanged. The
// largest serial, 4294967295, reads as -1 in a signed 32-bit value, so only the result tells it
// from a failure.
TEST_F(BoardSerial, BoardFilesAndIndexes) {
  struct Case {
    const char* what;
    std::optional<std::string> boardFile;  // nullopt: no file
    int32_t index;
    int32_t result, serial, second;
  } cases[] = {
      {"the shipped board", std::nullopt, 0, 0, 20417, 0},
      {"two boards, the second", "board=12345,7\r\nboard = 0x10 , -2\r\n", 1, 0, 16, -2},
      {"two boards, the first", "; two\nboard=12345,7\nboard=16,-2\n", 0, 0, 12345, 7},
      {"largest serial", "board=4294967295,0\n", 0, 0, -1, 0},
      {"no board", "; none here\n", 0, 2, -1, -1},
      {"one board, index 1", "board=5,5\n", 1, 2, -1, -1},
      {"five boards, index 3", "board=1\nboard=2\nboard=3\nboard=4\nboard=5\n", 3, 0, 4, 0},
      {"index 4", "board=5,5\n", 4, 1, -1, -1},
      {"index -1", "board=5,5\n", -1, 1, -1, -1},
      {"start fails", "init=7\nboard=5,5\n", 0, 7, -1, -1},
      {"scan fails", "scan=-9\nboard=5,5\n", 0, -9, -1, -1},
      {"malformed number", "board=12a45\n", 0, hv::kBadBoardFile, -1, -1},
      {"unknown line", "boards 1\n", 0, hv::kBadBoardFile, -1, -1},
      {"serial beyond 32 bits", "board=4294967296\n", 0, hv::kBadBoardFile, -1, -1},
      {"missing board file", "", 0, hv::kNoBoardFile, -1, -1},
  };
  const std::string shipped = ReadHost(BoardFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A nullopt case uses the shipped text, and an empty string stands for a missing file, which
    // the next line removes.
    WriteHost(BoardFile(), c.boardFile.value_or(shipped));
    if (c.boardFile && c.boardFile->empty()) fs::remove(BoardFile());
    Answer got = Get(c.index);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.serial, c.serial);
    EXPECT_EQ(got.second, c.second);
    // Whatever happened, the manager was shut down: it starts again at once.
    WriteHost(BoardFile(), shipped);
    EXPECT_EQ(Get(0).result, 0);
  }
}

// The folder is looked up again on each call, so a registry change takes effect at once. With the
// registry file gone the result is kNoBoardFile, although the seeded folder still has its board
// file: there is no fall-back to it.
TEST_F(BoardSerial, ManagerFolderComesFromTheRegistry) {
  WriteHost(Tmp() + "/encoder/HvVencMan.txt", "board=777,1\n");
  WriteHost(Home() + "/registry.txt",
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info]\n"
            "\"InstallDir\"=sz:" + Win(Tmp() + "/encoder") + "\n");
  EXPECT_EQ(Get(0).serial, 777);
  EXPECT_EQ(ReadBoardSerialNumber(0), 777);
  fs::remove(Home() + "/registry.txt");
  EXPECT_EQ(Get(0).result, hv::kNoBoardFile);
  EXPECT_EQ(ReadBoardSerialNumber(0), kUnreadableBoardSerial);
}

// Exit code 1 means that dlopen failed, and the printed reason must name the manager library. Once
// that library is copied beside it, the same probe succeeds, which shows that the first failure
// came from the missing dependency alone.
TEST_F(BoardSerial, WithoutTheManagerKqcheckDoesNotLoad) {
  // In a process of its own: a manager loaded here would satisfy the link.
  fs::create_directories(Tmp() + "/alone");
  fs::copy_file(BinDir() + "/libkqcheck.so", Tmp() + "/alone/libkqcheck.so");
  std::string out;
  EXPECT_EQ(RunCommand(BinDir() + "/load_probe " + Tmp() + "/alone/libkqcheck.so", &out), 1);
  EXPECT_NE(out.find("libHvVencMan.so"), std::string::npos) << out;
  fs::copy_file(BinDir() + "/libHvVencMan.so", Tmp() + "/alone/libHvVencMan.so");
  EXPECT_EQ(RunCommand(BinDir() + "/load_probe " + Tmp() + "/alone/libkqcheck.so", &out), 0) << out;
}

// A file that is not a library, a file that does not exist and a board that is not there all end
// in the same value, so callers of ReadBoardSerialNumber need only one check.
TEST_F(BoardSerial, UnloadableLibraryGivesTheUnreadableSerial) {
  EXPECT_EQ(ReadBoardSerialNumber(0), 20417);
  WriteHost(Dir() + "/libkqcheck_broken.so", "not a library");
  win::SetLibrarySearchFolderForTests(Dir());
  EXPECT_EQ(ReadBoardSerialNumber(0, "kqcheck_broken"), kUnreadableBoardSerial);
  EXPECT_EQ(ReadBoardSerialNumber(0, "kqcheck_missing"), kUnreadableBoardSerial);
  win::SetLibrarySearchFolderForTests("");
  EXPECT_EQ(ReadBoardSerialNumber(1), kUnreadableBoardSerial);
}

}  // namespace
