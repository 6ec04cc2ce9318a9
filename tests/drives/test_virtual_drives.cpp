// The "Virtual drive" dialog over the run-time drive table.
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/Logic_drives.h"
#include "ifo/IFO_main.h"
#include "platform/win_dosdev.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "strell_test.h"

namespace fs = std::filesystem;

// Works the dialog inside the test process: a test puts text in its boxes, clicks Define or
// Remove, and compares the message box with what win::QueryDosDevice then says about the letter.
// SetUp makes a VIDEO_TS folder with an IFO file in it, and mapping_ is that folder's Windows path
// with a closing backslash. Answer has to be called before a click that shows a box. The dialog
// object and the drive table are shared between cases, so a case undoes its drive before the next
// one, and TearDown removes what a failed test left behind.
class VirtualDrives : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    fs::create_directories(Tmp() + "/User/VIDEO_TS");
    std::ofstream(Tmp() + "/User/VIDEO_TS/VIDEO_TS.IFO") << "ifo";
    mapping_ = Win(Tmp() + "/User/VIDEO_TS") + "\\";
  }
  void TearDown() override {
    for (char d = 'D'; d <= 'Y'; ++d) {
      std::string dev = std::string(1, d) + ":";
      auto def = win::QueryDosDevice(dev);
      if (def && def->rfind("\\??\\", 0) == 0) win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, dev.c_str(), "");
    }
    StrellTest::TearDown();
  }
  // Opens the dialog with `mapping` as its mapping folder and `entry` typed.
  Logic_drivesForm& Dialog(const std::string& entry) {
    auto& d = Logic_drives();
    d.Load();
    // Load fills this bar from the job form, so the test's folder has to be put in after it or it
    // would be overwritten.
    d.StatusBar2()->SetSimpleText(mapping_);
    d.Text1()->SetText(entry);
    return d;
  }
  std::string mapping_;
};

TEST_F(VirtualDrives, EntriesAreCutRaisedOrRefused) {
  struct Case {
    const char* entry;
    const char* message;   // the box shown
    const char* boxAfter;  // entry box afterwards
    bool defined;          // K: defined afterwards
  };
  // A refused entry stays in the box, with its first letter already raised: "kx:" is refused and
  // reads "Kx:" afterwards. A success empties the box, whichever of "k", "k:" or "K" was typed.
  const Case cases[] = {
      {"k", "K drive is defined !!!", "", true},
      {"k:", "K drive is defined !!!", "", true},
      {"K", "K drive is defined !!!", "", true},
      {"1", "Please input correct letter !", "1", false},
      {"?", "Please input correct letter !", "?", false},
      {"", "Please input a letter for your drive !", "", false},
      {"kx:", "Please input correct letter !", "Kx:", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Answer(vb::vbOK);
    auto& d = Dialog(c.entry);
    d.Define()->click();
    ASSERT_EQ(BoxTexts().back(), c.message);
    EXPECT_EQ(d.Text1()->Text(), c.boxAfter);
    EXPECT_EQ(win::QueryDosDevice("K:").has_value(), c.defined);
    if (c.defined) {
      // The new drive's root holds the VIDEO_TS folder, as a disc's root does.
      EXPECT_TRUE(win::FileExists("K:\\VIDEO_TS\\VIDEO_TS.IFO"));
      EXPECT_NE(d.StatusBar1()->SimpleText().find("K , "), std::string::npos);
      // K: has to be free again for the next case. Otherwise "k:" would be answered with "This
      // Drive is not available", and the refused entries would seem to have defined a drive.
      win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "K:", "");
    }
    d.Unload();
  }
}

TEST_F(VirtualDrives, DefineThenRemoveLeavesTheListAsBefore) {
  auto& d = Dialog("m");
  // The whole text is kept, not just the absence of M, so that the comparison after Remove also
  // notices a changed order or spacing.
  std::string before = d.StatusBar1()->SimpleText();
  EXPECT_EQ(before.find("M , "), std::string::npos);
  EXPECT_EQ(before.substr(0, 1), " ");
  Answer(vb::vbOK);
  d.Define()->click();
  EXPECT_NE(d.StatusBar1()->SimpleText().find("M , "), std::string::npos);
  // The four characters are a backslash, two question marks and a backslash, the same prefix
  // TearDown looks for.
  EXPECT_EQ(win::QueryDosDevice("M:")->substr(0, 4), "\\??\\");

  // The successful Define has emptied the entry box, so the letter is typed again before Remove.
  d.Text1()->SetText("m");
  Answer(vb::vbOK);
  d.Remove()->click();
  EXPECT_EQ(BoxTexts().back(), "M drive has been removed from your system !");
  EXPECT_EQ(d.StatusBar1()->SimpleText(), before);
  EXPECT_FALSE(win::QueryDosDevice("M:"));
}

TEST_F(VirtualDrives, LettersInUseAndMissingOnes) {
  struct Case {
    const char* letter;
    bool define;
    const char* message;
    int icon;
  };
  const Case cases[] = {
      {"C", true, "This Drive is not available", vb::vbExclamation},     // a disk
      {"C", false, "This Drive can not remove !!!", vb::vbCritical},     // not made from a folder
      {"Q", false, "There is not this drive in your system !", vb::vbExclamation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.letter) + (c.define ? " define" : " remove"));
    Answer(vb::vbOK);
    auto& d = Dialog(c.letter);
    (c.define ? d.Define() : d.Remove())->click();
    ASSERT_EQ(BoxTexts().back(), c.message);
    // The icon of a VB message box sits in bits 4 to 7 of its style, 16 for vbCritical and 48 for
    // vbExclamation. The mask drops the button bits below them.
    EXPECT_EQ(Boxes().back().style & 0xF0, c.icon);
    EXPECT_EQ(Boxes().back().title, "Message");
  }
  // Defining the same letter twice: the second is refused, the first stays.
  Answer(vb::vbOK);
  Dialog("K").Define()->click();
  // The target is kept as text, because a second Define that replaced the mapping would still
  // leave K: defined.
  std::string first = *win::QueryDosDevice("K:");
  Answer(vb::vbOK);
  Dialog("K").Define()->click();
  EXPECT_EQ(BoxTexts().back(), "This Drive is not available");
  EXPECT_EQ(*win::QueryDosDevice("K:"), first);
}

TEST_F(VirtualDrives, MappingFolderMustBeAVideoTsFolder) {
  // A work folder that is not a VIDEO_TS folder would map a cut-off path.
  auto& d = Dialog("K");
  // Dialog has just put in the good folder; this replaces it with the parent, which exists but has
  // another name.
  d.StatusBar2()->SetSimpleText(Win(Tmp() + "/User") + "\\");
  Answer(vb::vbOK);
  d.Define()->click();
  EXPECT_EQ(BoxTexts().back(), "Please select <VIDEO_TS> subdirectory !!!");
  EXPECT_FALSE(win::QueryDosDevice("K:"));

  d.StatusBar2()->SetSimpleText("");
  Answer(vb::vbOK);
  d.Define()->click();
  EXPECT_EQ(BoxTexts().back(), "Please select your mapping directory ! ");
}

TEST_F(VirtualDrives, DriveTableFailuresAreReportedNotClaimed) {
  // As root the run-time table can be made read-only, so the drive-table call
  // itself fails.
  const bool root = geteuid() == 0;
  const std::string table = Tmp() + "/run/strell-dvd-" + std::to_string(getuid());
  // Unmounts on each way out of the test, also when an ASSERT leaves early. MNT_DETACH takes the
  // mount away at once even if a file in it is still open, and an empty path means that nothing
  // was mounted.
  struct Mount {
    std::string at;
    ~Mount() {
      if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
    }
    // A remount changes the flags and keeps the files, so a drive defined while the table was
    // writable is still there once it is read-only.
    void Flags(unsigned long flags) {
      ASSERT_EQ(mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT | flags, "mode=0700"), 0) << strerror(errno);
    }
  } tmpfs;
  if (root) {
    fs::create_directories(table);
    ASSERT_EQ(mount("tmpfs", table.c_str(), "tmpfs", 0, "mode=0700"), 0) << strerror(errno);
    tmpfs.at = table;
  }
  struct Case {
    const char* what;
    bool define;         // Define, else Remove
    std::string mapping;
    bool readOnly;       // the run-time table cannot be written
    bool defined;        // K: is defined before, and stays so
  };
  const Case cases[] = {
      {"a folder on a drive that does not exist", true, "Q:\\Movies\\VIDEO_TS\\", false, false},
      {"a mapping folder too short to lose its \\VIDEO_TS\\", true, "C:\\", false, false},
      {"define into a table that cannot be written", true, mapping_, true, false},
      {"remove from a table that cannot be written", false, mapping_, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly && !root) continue;
    if (c.defined) {
      // Cuts "\VIDEO_TS\", 1 + 8 + 1 = 10 characters, so that K: maps the parent folder and
      // VIDEO_TS appears in its root. This has to come before the table is made read-only.
      ASSERT_EQ(win::DefineDosDeviceA(0, "K:", mapping_.substr(0, mapping_.size() - 10).c_str()), 1);
    }
    if (c.readOnly) tmpfs.Flags(MS_RDONLY);
    auto& d = Dialog("k");
    d.StatusBar2()->SetSimpleText(c.mapping);
    std::string list = d.StatusBar1()->SimpleText();
    Answer(vb::vbOK);
    (c.define ? d.Define() : d.Remove())->click();
    EXPECT_EQ(BoxTexts().back(), "There are system errors, please check your system!!!");
    EXPECT_EQ(Boxes().back().title, "Message");
    EXPECT_EQ(d.Text1()->Text(), "K") << "only a success clears the entry";
    EXPECT_EQ(d.StatusBar1()->SimpleText(), list);
    EXPECT_EQ(win::QueryDosDevice("K:").has_value(), c.defined);
    // The table must be writable again before the removal below, or K: would stay defined for
    // whatever runs next.
    if (c.readOnly) tmpfs.Flags(0);
    if (c.defined) win::DefineDosDeviceA(win::DDD_REMOVE_DEFINITION, "K:", "");
    d.Unload();
  }
}

TEST_F(VirtualDrives, BrowseTakesVideoTsFoldersOnly) {
  // A VIDEO_TS folder right on a drive root maps one level deeper.
  fs::create_directories(Tmp() + "/root/VIDEO_TS");
  // With R: on the parent, "R:\VIDEO_TS" is a folder right on a drive root. Its expected mapping
  // has 21 characters; less the ten of "\VIDEO_TS\" it leaves "R:\VIDEO_TS", where a single level
  // would leave a bare "R:".
  ASSERT_EQ(win::DefineDosDeviceA(0, "R:", Win(Tmp() + "/root").c_str()), 1);
  struct Case {
    std::string folder;
    std::string mapping;   // empty: refused
  };
  const Case cases[] = {
      {"R:\\VIDEO_TS", "R:\\VIDEO_TS\\VIDEO_TS\\"},
      {Win(Tmp() + "/User/VIDEO_TS"), mapping_},
      {Win(Tmp() + "/User"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto& d = Logic_drives();
    d.Load();
    // A marker text, so that a refused folder can be told from one that was written into the bar.
    d.StatusBar2()->SetSimpleText("unchanged");
    auto& b = DIR_path_1();
    b.Load();
    b.SetDirPath(c.folder);
    if (c.mapping.empty()) Answer(vb::vbOK);
    b.OK_Click();
    if (c.mapping.empty()) {
      EXPECT_EQ(BoxTexts().back(), "Please select <VIDEO_TS> subdirectory !!!");
      // A refusal leaves the folder browser open for another choice, while an accepted folder
      // closes it.
      EXPECT_TRUE(b.IsLoaded());
      EXPECT_EQ(d.StatusBar2()->SimpleText(), "unchanged");
    } else {
      EXPECT_FALSE(b.IsLoaded());
      EXPECT_EQ(d.StatusBar2()->SimpleText(), c.mapping);
    }
    b.Unload();
  }
}

TEST_F(VirtualDrives, LoadAndExitKeepTheJobFormsDrive) {
  IFO_main().Load();
  // Set before the dialog loads, because Load copies this folder into the dialog's StatusBar2.
  IFO_main().Combo2()->SetText(mapping_);
  auto& d = Logic_drives();
  d.Load();
  EXPECT_EQ(d.Text2()->Text(), "K");
  EXPECT_FALSE(d.Text2()->isEnabled());
  // 2 is the grayed state of a VB check box, neither clear (0) nor ticked (1). It has to reach the
  // job form as 2 when the dialog exits.
  EXPECT_EQ(d.Check1()->Value(), 2);
  EXPECT_EQ(d.StatusBar2()->SimpleText(), mapping_);
  d.Exit()->click();
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_EQ(IFO_main().Virtual_drive_text2_keeper, "K");
  EXPECT_EQ(IFO_main().Virtual_drive_auto_define_Falg, 2);
}
