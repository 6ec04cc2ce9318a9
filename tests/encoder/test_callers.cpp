// Patching "Encoder.halv" as start-up, the Properties dialog and a
// work-folder change do: a file that cannot be read is never replaced, and a
// recording path too long for the file is refused, not dropped.
#include <filesystem>

#include "encoder_test.h"
#include "platform/win_paths.h"
#include "settings/project_patch.h"

namespace {

class ProjectFilePatch : public EncoderTest {
protected:
  std::string Project() const { return Home() + "/Encoder.halv"; }
  static ProjectPatch Full(std::string path) {
    return {.vobFilePath = std::move(path), .audioFormat = 1, .videoBitrate = 4391055, .videoPreference = 4};
  }
};

TEST_F(ProjectFilePatch, ReadSetWriteOnTheWorkingCopy) {
  WriteHost(Project(), DefaultProject());
  EXPECT_EQ(ProjectFilePath(), win::AppPath() + "\\Encoder.halv");
  ASSERT_EQ(PatchProjectFile(ProjectFilePath(), Full("D:\\User\\VIDEO_TS\\DVD_kel.vob")), 0);
  halv::Image image = ImageOf(ReadHost(Project()));
  EXPECT_EQ(halv::Validate(image), halv::Ok);
  EXPECT_EQ(halv::VobFilePath(image), "D:\\User\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(halv::ReadU16(image, halv::Offset::AudioFormat), 1);
  EXPECT_EQ(halv::ReadS32(image, halv::Offset::VideoBitrate), 4300000);
  // Only the path, as a work-folder change patches it.
  ASSERT_EQ(PatchProjectFile(ProjectFilePath(), {.vobFilePath = "E:\\x.vob"}), 0);
  image = ImageOf(ReadHost(Project()));
  EXPECT_EQ(halv::VobFilePath(image), "E:\\x.vob");
  EXPECT_EQ(halv::ReadU16(image, halv::Offset::AudioFormat), 1);
}

TEST_F(ProjectFilePatch, UnreadableFileIsLeftAlone) {
  const std::string valid = DefaultProject();
  std::string otherVersion = valid;
  otherVersion.replace(24, 3, "351");
  otherVersion = Resummed(otherVersion);
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nullopt: no file
    int32_t result;
    bool written;
  } cases[] = {
      {"missing", std::nullopt, 2, false},
      {"too short", "KQ200/300 Project-File  350", halv::WrongSize, false},
      {"too long", valid + '\0', halv::WrongSize, false},
      {"empty", "", halv::WrongSize, false},
      // Its own bytes are in the library: writing them back keeps them.
      {"another version", otherVersion, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid read first, so the library holds an image that must not leak out.
    WriteHost(Dir() + "/valid.halv", valid);
    ASSERT_EQ(PatchProjectFile(Win(Dir() + "/valid.halv"), {}), 0);
    std::filesystem::remove(Project());
    if (c.bytes) WriteHost(Project(), *c.bytes);
    EXPECT_EQ(PatchProjectFile(ProjectFilePath(), Full("D:\\a.vob")), c.result);
    if (!c.written) {
      EXPECT_EQ(HostExists(Project()), c.bytes.has_value());
      if (c.bytes) {
        EXPECT_EQ(ReadHost(Project()), *c.bytes);
      }
    } else {
      std::string now = ReadHost(Project());
      EXPECT_EQ(now.substr(24, 3), "351");
      EXPECT_EQ(halv::VobFilePath(ImageOf(now)), "D:\\a.vob");
    }
  }
}

TEST_F(ProjectFilePatch, RecordingPathOf260BytesIsRefusedUnwritten) {
  WriteHost(Project(), DefaultProject());
  std::string path259 = "D:\\" + std::string(244, 'f') + "\\DVD_kel.vob";
  ASSERT_EQ(path259.size(), 259u);
  EXPECT_EQ(PatchProjectFile(ProjectFilePath(), Full(path259 + "x")), halv::PathTooLong);
  EXPECT_EQ(ReadHost(Project()), DefaultProject());
  EXPECT_EQ(PatchProjectFile(ProjectFilePath(), Full(path259)), 0);
  EXPECT_EQ(halv::VobFilePath(ImageOf(ReadHost(Project()))), path259);
}

}  // namespace
