// The file facade: opening, renaming, 64-bit lengths, atomic writes.
#include <sys/stat.h>

#include <cstring>

#include "platform/vb_error.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "platform_test.h"

namespace {

class Files : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    work_ = Tmp() + "/work";
    MapDrive('d', work_);
  }
  template <class Fn>
  static int ErrorOf(Fn fn) {
    try {
      fn();
    } catch (const vb::RuntimeError& e) {
      return e.Number();
    }
    return 0;
  }
  std::string work_;
};

TEST_F(Files, OpeningForReadingNeverCreates) {
  EXPECT_EQ(ErrorOf([] { win::File::OpenRead("D:\\missing.vob"); }), vb::ErrFileNotFound);
  EXPECT_EQ(ErrorOf([] { win::File::OpenReadWrite("D:\\missing.vob"); }), vb::ErrFileNotFound);
  EXPECT_EQ(ErrorOf([] { win::FileLen("D:\\missing.vob"); }), vb::ErrFileNotFound);
  EXPECT_FALSE(win::FileExists("D:\\missing.vob"));
  EXPECT_FALSE(HostExists(work_ + "/missing.vob"));
  EXPECT_EQ(ErrorOf([] { win::File::OpenRead("Q:\\x"); }), vb::ErrPathNotFound);
  EXPECT_EQ(ErrorOf([] { win::File::Create("D:\\no\\such\\folder.vob"); }), vb::ErrPathNotFound);
}

TEST_F(Files, OpenFindsTheStoredName) {
  WriteHost(work_ + "/VIDEO_TS/VTS_01_0.IFO", "IFO");
  auto f = win::File::OpenRead("d:\\video_ts\\vts_01_0.ifo");
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "IFO");
  EXPECT_EQ(ErrorOf([&] { f.ReadExact(buf, 1); }), vb::ErrInputPastEnd);
  // Create of an existing name in another case truncates that file, makes no second one.
  win::File::Create("D:\\VIDEO_TS\\vts_01_0.ifo").Write("new", 3);
  EXPECT_EQ(ReadHost(work_ + "/VIDEO_TS/VTS_01_0.IFO"), "new");
  EXPECT_EQ(win::ListFiles("D:\\video_ts"), std::vector<std::string>{"VTS_01_0.IFO"});
}

TEST_F(Files, LengthsAndPositionsBeyondFourGiB) {
  const int64_t far = (int64_t(5) << 30) + 12345;  // past 2^32, sparse
  {
    auto f = win::File::Create("D:\\big.dvi");
    f.WriteAt(far, "END", 3);
    EXPECT_EQ(f.Size(), far + 3);
    f.Seek(far - 2);
    EXPECT_EQ(f.Tell(), far - 2);
    f.Write("ab", 2);
  }
  EXPECT_EQ(win::FileLen("d:\\BIG.DVI"), far + 3);
  auto f = win::File::OpenRead("D:\\big.dvi");
  char buf[6] = {};
  EXPECT_EQ(f.ReadAt(far - 2, buf, 6), 5u);
  EXPECT_EQ(std::string(buf, 5), "abEND");
  f.Seek(far + 1);
  EXPECT_EQ(f.Read(buf, 6), 2u);
  EXPECT_EQ(std::string(buf, 2), "ND");
  EXPECT_EQ(f.ReadAt(int64_t(1) << 32, buf, 2), 2u);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Files, RenameNeverReplaces) {
  WriteHost(work_ + "/a.vob", "A");
  WriteHost(work_ + "/B.VOB", "B");
  EXPECT_EQ(ErrorOf([] { win::RenameFile("D:\\a.vob", "D:\\b.vob"); }), vb::ErrFileExists);
  EXPECT_EQ(ErrorOf([] { win::RenameFile("D:\\none.vob", "D:\\c.vob"); }), vb::ErrFileNotFound);
  EXPECT_EQ(ReadHost(work_ + "/a.vob"), "A");
  EXPECT_EQ(ReadHost(work_ + "/B.VOB"), "B");
  win::RenameFile("D:\\A.VOB", "D:\\VTS_01_1.VOB");
  EXPECT_EQ(ReadHost(work_ + "/VTS_01_1.VOB"), "A");
  EXPECT_FALSE(HostExists(work_ + "/a.vob"));
  // A change of letter case only renames the file itself.
  win::RenameFile("D:\\b.vob", "D:\\b.vob");
  win::RenameFile("D:\\B.VOB", "D:\\b.vob");
  EXPECT_EQ(win::ListFiles("D:\\"), (std::vector<std::string>{"VTS_01_1.VOB", "b.vob"}));
}

TEST_F(Files, DeleteAndFolders) {
  WriteHost(work_ + "/x/f.txt", "f");
  EXPECT_EQ(ErrorOf([] { win::DeleteFileA("D:\\x\\nothere"); }), vb::ErrFileNotFound);
  EXPECT_FALSE(win::TryDeleteFile("D:\\x"));  // a folder is not a file
  EXPECT_TRUE(win::TryDeleteFile("D:\\X\\F.TXT"));
  EXPECT_FALSE(HostExists(work_ + "/x/f.txt"));
  win::MakeDir("D:\\x\\y");
  EXPECT_EQ(ErrorOf([] { win::MakeDir("D:\\X\\Y"); }), vb::ErrPathFileAccess);
  win::MakeDirs("D:\\x\\y\\z\\w");
  win::MakeDirs("D:\\x\\y\\z\\w");
  EXPECT_TRUE(win::FolderExists("d:\\X\\Y\\Z\\W"));
  EXPECT_EQ(win::GetAttr("D:\\x"), win::ATTR_DIRECTORY);
  WriteHost(work_ + "/x/g.txt", "g");
  // Read-only is the file's own property, whoever runs the program.
  struct Case { mode_t mode; int attr; };
  for (Case c : {Case{0644, win::ATTR_ARCHIVE}, Case{0444, win::ATTR_ARCHIVE | win::ATTR_READONLY}}) {
    chmod((work_ + "/x/g.txt").c_str(), c.mode);
    EXPECT_EQ(win::GetAttr("D:\\X\\G.TXT"), c.attr) << std::oct << c.mode;
  }
  chmod((work_ + "/x/g.txt").c_str(), 0644);
  EXPECT_EQ(win::ListFolders("D:\\x"), std::vector<std::string>{"y"});
  EXPECT_EQ(win::ListFiles("D:\\x"), std::vector<std::string>{"g.txt"});
}

TEST_F(Files, AtomicWriteReplacesWholeAndLeavesNoTemp) {
  WriteHost(work_ + "/parameter_keeper", "old contents that are longer");
  chmod((work_ + "/parameter_keeper").c_str(), 0640);
  win::WriteFileAtomic("D:\\parameter_keeper", "new", 3);
  EXPECT_EQ(ReadHost(work_ + "/parameter_keeper"), "new");
  struct stat st;
  stat((work_ + "/parameter_keeper").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(win::ListFiles("D:\\"), std::vector<std::string>{"parameter_keeper"});
  EXPECT_EQ(ErrorOf([] { win::WriteFileAtomic("D:\\none\\f", "x", 1); }), vb::ErrPathNotFound);
}

}  // namespace
