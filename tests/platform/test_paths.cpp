// Windows paths over the drive table: mapping, lookups, the program folder.
#include <sys/stat.h>

#include "platform/drive_table.h"
#include "platform/vb_error.h"
#include "platform/win_paths.h"
#include "platform_test.h"

namespace {

// Tests run with drive D: mapped to a small tree whose names mix upper and lower case, such as
// readme.txt beside VIDEO_TS. A lookup typed in another case therefore has exactly one stored
// spelling to come back with.
class Paths : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    work_ = Tmp() + "/work";
    WriteHost(work_ + "/Movies/VIDEO_TS/VTS_01_1.VOB", "vob");
    WriteHost(work_ + "/Movies/readme.txt", "x");
    MapDrive('d', work_);
  }
  std::string work_;
};

// Separators may be doubled or slanted either way, and parts that exist take their stored case.
// From the first missing part on, the text is kept as typed, since there is no stored name to
// take. A ".." is resolved even after a part that does not exist.
TEST_F(Paths, ToHostFoldsCaseAndSeparators) {
  struct Case {
    const char* win;
    std::string host;
  } cases[] = {
      {"D:\\Movies\\VIDEO_TS\\VTS_01_1.VOB", "/Movies/VIDEO_TS/VTS_01_1.VOB"},
      {"d:\\movies\\video_ts\\vts_01_1.vob", "/Movies/VIDEO_TS/VTS_01_1.VOB"},
      {"D:\\\\Movies\\\\\\VIDEO_TS//vts_01_1.VOB", "/Movies/VIDEO_TS/VTS_01_1.VOB"},
      {"D:/MOVIES/Readme.TXT", "/Movies/readme.txt"},
      {"D:\\Movies\\VIDEO_TS\\", "/Movies/VIDEO_TS/"},
      {"D:\\Movies\\New\\File.vob", "/Movies/New/File.vob"},  // missing parts kept as given
      {"D:\\Movies\\x\\..\\readme.txt", "/Movies/readme.txt"},
      {"D:\\Movies\\*.txt", "/Movies/*.txt"},                  // never a wildcard
      {"D:\\", ""},
  };
  // The host column holds the part below work_. Empty stands for the drive's root, where the
  // result must be work_ itself with no slash added.
  for (const auto& c : cases) {
    auto host = win::TryToHost(c.win);
    // An assertion, not an expectation, because the next line dereferences the result.
    ASSERT_TRUE(host) << c.win;
    EXPECT_EQ(*host, c.host.empty() ? work_ : work_ + c.host) << c.win;
  }
}

TEST_F(Paths, UnmappedDriveAndPathsWithoutDrive) {
  // Only a single letter and a colon make a drive here, so "1:" and "DD:" fail just like a path
  // with no drive at all.
  for (const char* p : {"Q:\\x.vob", "\\Movies\\x", "Movies", "", "1:\\x", "DD:\\x"})
    EXPECT_FALSE(win::TryToHost(p)) << p;
  // TryToHost answers empty for a drive that is not mapped, while ToHost raises the runtime error.
  // FAIL returns from the test, so the number is checked only when something was thrown.
  try {
    win::ToHost("Q:\\x.vob");
    FAIL() << "no error for an unmapped drive";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.Number(), vb::ErrPathNotFound);
  }
  // The drive may be given with or without its colon, and in either case.
  EXPECT_FALSE(win::DriveHostFolder("Q:"));
  EXPECT_EQ(win::DriveHostFolder("d"), work_);
}

TEST_F(Paths, FindStoredNameGivesTheStoredSpelling) {
  // The drive letter comes back in upper case along with the stored names, and a trailing
  // separator is kept.
  EXPECT_EQ(win::FindStoredName("d:\\MOVIES\\video_ts\\vts_01_1.vob"), "D:\\Movies\\VIDEO_TS\\VTS_01_1.VOB");
  EXPECT_EQ(win::FindStoredName("d:\\movies\\video_ts\\"), "D:\\Movies\\VIDEO_TS\\");
  EXPECT_FALSE(win::FindStoredName("D:\\Movies\\VIDEO_TS\\VTS_01_2.VOB"));
  // Read as a wildcard, "?" would match VTS_01_1.VOB, which exists. It has to be taken as an
  // ordinary character and find nothing.
  EXPECT_FALSE(win::FindStoredName("D:\\Movies\\VTS_01_?.VOB"));
}

TEST_F(Paths, FromHostTakesTheLongestMapping) {
  // E: now lies inside D:, so a file below Movies can be written through both drives. The deeper
  // folder must win: /Movies/VIDEO_TS becomes E:\VIDEO_TS, not D:\Movies\VIDEO_TS.
  MapDrive('e', work_ + "/Movies");
  struct Case {
    std::string host, win;
  } cases[] = {
      {work_ + "/Movies/VIDEO_TS/VTS_01_1.VOB", "E:\\VIDEO_TS\\VTS_01_1.VOB"},
      {work_ + "/Movies", "E:\\"},
      {work_ + "/Movies/VIDEO_TS/", "E:\\VIDEO_TS\\"},
      {work_ + "/other.vob", "D:\\other.vob"},
      {work_ + "/Movies2/a", "D:\\Movies2\\a"},  // a name sharing a prefix is not inside
      {"/usr/share/x", "Z:\\usr\\share\\x"},
      {Home() + "/drive_c/SDSCT104", "C:\\SDSCT104"},
      {work_ + "//Movies/./VIDEO_TS", "E:\\VIDEO_TS"},
  };
  for (const auto& c : cases) EXPECT_EQ(win::FromHost(c.host), c.win) << c.host;
  // Relative to the working folder.
  std::string old = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back below. The check in between
  // is an expectation, which lets the restore run even when it fails.
  std::filesystem::current_path(work_ + "/Movies");
  EXPECT_EQ(win::FromHost("VIDEO_TS/VTS_01_1.VOB"), "E:\\VIDEO_TS\\VTS_01_1.VOB");
  std::filesystem::current_path(old);
}

TEST_F(Paths, DriveTypes) {
  // The link with two colons names the device behind the letter, not a folder. No folder is mapped
  // for R:, so the CD-ROM answer has to come from this link, and the device itself need not exist.
  std::filesystem::create_symlink("/dev/sr0", Home() + "/dosdevices/r::");
  MapDrive('m', Tmp() + "/gone");  // a mount point that is not there
  struct Case {
    const char* root;
    unsigned type;
  } cases[] = {
      {"C:\\", win::DRIVE_FIXED}, {"d:", win::DRIVE_FIXED},   {"Z:\\", win::DRIVE_FIXED},
      {"R:\\", win::DRIVE_CDROM}, {"M:\\", win::DRIVE_NO_ROOT_DIR}, {"Q:\\", win::DRIVE_NO_ROOT_DIR},
      {"", win::DRIVE_NO_ROOT_DIR}, {"D:\\Movies", win::DRIVE_NO_ROOT_DIR},
  };
  // A root counts with or without its final backslash. An empty text, or a folder below the root
  // such as D:\Movies, is no root at all, even though the folder exists.
  for (const auto& c : cases) EXPECT_EQ(win::GetDriveTypeA(c.root), c.type) << c.root;
}

TEST_F(Paths, SameFileComparesTheObjectNotTheName) {
  MapDrive('e', work_ + "/Movies");
  // The same file reached through two drives and in two spellings: comparing the texts would call
  // these different.
  EXPECT_TRUE(win::SameFile("D:\\Movies\\readme.txt", "e:\\README.TXT"));
  EXPECT_FALSE(win::SameFile("D:\\Movies\\readme.txt", "D:\\Movies\\VIDEO_TS\\VTS_01_1.VOB"));
  // Equal names are not enough. With no file behind them there is no object to compare, so the
  // answer is false.
  EXPECT_FALSE(win::SameFile("D:\\Movies\\missing", "D:\\Movies\\missing"));
}

TEST_F(Paths, PathTextHelpers) {
  EXPECT_EQ(win::FileNamePart("D:\\Movies\\a.vob"), "a.vob");
  EXPECT_EQ(win::FolderPart("D:\\Movies\\a.vob"), "D:\\Movies");
  // Both sides bring a separator and one remains.
  EXPECT_EQ(win::JoinPath("D:\\Movies\\", "\\a.vob"), "D:\\Movies\\a.vob");
  // Forward slashes become backslashes and runs shrink to one, but the one at the end stays.
  EXPECT_EQ(win::CollapseSeparators("C:\\\\a//b\\"), "C:\\a\\b\\");
}

TEST_F(Paths, ProgramFolderIsSeededWithoutOverwriting) {
  std::string tpl = Tmp() + "/templates";
  WriteHost(tpl + "/parameter_keeper", "shipped");
  WriteHost(tpl + "/MENU_VOB/Sample1/VTS_01_0.VOB", "sample");
  WriteHost(tpl + "/MENU_VOB/Sample2/VTS_01_0.VOB", "sample2");
  std::string home = Tmp() + "/home2";
  // This folder already has its own parameter_keeper and a MENU_VOB with one sample, so seeding
  // has something to overwrite or refill if it goes wrong.
  WriteHost(home + "/parameter_keeper", "operator's");
  WriteHost(home + "/MENU_VOB/Sample1/VTS_01_0.VOB", "kept");  // Sample2 deleted by the operator
  // The new folder is set before the reset and the templates path after it. The fresh folder below
  // follows the same order.
  setenv("STRELL_HOME", home.c_str(), 1);
  win::ResetForTests();
  win::SetTemplatesHostPath(tpl);
  win::InitProgramFolder();
  win::InitProgramFolder();  // idempotent
  EXPECT_EQ(ReadHost(home + "/parameter_keeper"), "operator's");
  EXPECT_EQ(ReadHost(home + "/MENU_VOB/Sample1/VTS_01_0.VOB"), "kept");
  // MENU_VOB exists already, so it is not topped up from the templates. Filling it file by file
  // would bring back a sample that the operator had removed.
  EXPECT_FALSE(HostExists(home + "/MENU_VOB/Sample2"));
  EXPECT_EQ(win::AppHostPath(), home);
  EXPECT_EQ(win::AppPath(), win::FromHost(home));
  // Default drive table: C: the program's drive_c, Z: the root.
  EXPECT_EQ(win::TryToHost("C:\\"), home + "/drive_c");
  EXPECT_EQ(win::TryToHost("Z:\\etc"), "/etc");
  struct stat st;
  EXPECT_EQ(stat((home + "/drive_c").c_str(), &st), 0);

  // A fresh folder gets the templates whole.
  std::string fresh = Tmp() + "/home3";
  setenv("STRELL_HOME", fresh.c_str(), 1);
  win::ResetForTests();
  win::SetTemplatesHostPath(tpl);
  // InitProgramFolder is not called for this folder. Asking for its path must be enough.
  EXPECT_EQ(win::AppHostPath(), fresh);  // first use creates and seeds it
  EXPECT_EQ(ReadHost(fresh + "/MENU_VOB/Sample2/VTS_01_0.VOB"), "sample2");
  EXPECT_EQ(ReadHost(fresh + "/parameter_keeper"), "shipped");
  // Back to the fixture's own folder, with another reset so that the state built for home3 is not
  // carried on.
  setenv("STRELL_HOME", Home().c_str(), 1);
  win::ResetForTests();
}

// $STRELL_HOME, else $XDG_DATA_HOME/strell-dvd (an absolute one only), else
// ~/.local/share/strell-dvd.
TEST_F(Paths, ProgramFolderFromTheEnvironment) {
  // A null pointer leaves the variable unset, while "" sets it to an empty text.
  struct Case { const char *strell, *xdg; std::string folder; };
  const std::string home = Tmp() + "/user";
  const std::string saved = Home();
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  // Copied before the loop changes the environment, because the text behind a getenv pointer may
  // not survive setenv or unsetenv. Afterwards savedXdg only tells whether the variable was set.
  const std::string xdgBefore = savedXdg ? savedXdg : "";
  const std::string homeBefore = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  // An empty STRELL_HOME counts as unset, so the second and third cases agree. The relative "data"
  // is passed over, which leads to the folder below HOME.
  for (const Case& c : {Case{"/srv/strell", "/data", "/srv/strell"}, Case{nullptr, "/data", "/data/strell-dvd"},
                        Case{"", "/data", "/data/strell-dvd"},
                        Case{nullptr, "data", home + "/.local/share/strell-dvd"},
                        Case{nullptr, nullptr, home + "/.local/share/strell-dvd"}}) {
    c.strell ? setenv("STRELL_HOME", c.strell, 1) : unsetenv("STRELL_HOME");
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(drives::ProgramFolder(), c.folder) << (c.strell ? c.strell : "-") << " " << (c.xdg ? c.xdg : "-");
  }
  homeBefore.empty() ? unsetenv("HOME") : setenv("HOME", homeBefore.c_str(), 1);
  savedXdg ? setenv("XDG_DATA_HOME", xdgBefore.c_str(), 1) : unsetenv("XDG_DATA_HOME");
  setenv("STRELL_HOME", saved.c_str(), 1);
}

}  // namespace
