// VOB set discovery: the numbered files of the chosen VOB and the pack-header
// check of every one of them.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/shared_state.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/vob_set.h"
#include "platform/win_files.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;

namespace {

// Builds small VOB files in one folder, chooses one through the combo box and reads the set found
// from the shared job variables.
class VobSetTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    dir_ = Tmp() + "/vobs";
    std::filesystem::create_directories(dir_);
    JobAbortFlag = vbFalse;
  }
  // A file that starts with a pack header.
  void Vob(const std::string& name) { WritePacks(dir_ + "/" + name, {NavPack()}); }
  bool Find(const std::string& chosen) {
    IFO_main().Combo1()->SetText(Win(dir_ + "/" + chosen));
    return FindVobSet();
  }
  // The name table counts from 1, so the loop runs up to and including VobFileCount.
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (int i = 1; i <= VobFileCount; ++i) v.push_back(VobFileNames[i]);
    return v;
  }
  std::string dir_;
};

TEST_F(VobSetTest, CollectsTheNumberedFilesOfTheChosenOne) {
  struct Case {
    std::vector<std::string> files;
    std::string chosen;
    std::vector<std::string> set;
    std::string base;
  };
  // The set comes from the base name and a number, whichever member is chosen. Choosing t2.vob
  // still gives t1.vob, and the gap at 3 keeps t4.vob out. An unnumbered DVD_kel.vob is followed
  // by number 2. Names come back as spelt on disk, even when chosen in another case.
  const Case cases[] = {
      {{"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_01_4.VOB", "VTS_01_5.VOB"}, "vts_01_3.vob",
       {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_01_4.VOB", "VTS_01_5.VOB"}, "VTS_01_"},
      {{"t1.vob", "t2.vob", "t4.vob"}, "t2.vob", {"t1.vob", "t2.vob"}, "t"},
      {{"DVD_kel.vob"}, "DVD_kel.vob", {"DVD_kel.vob"}, "DVD_kel"},
      {{"DVD_kel.vob", "DVD_kel2.vob", "DVD_kel3.vob"}, "DVD_kel.vob", {"DVD_kel.vob", "DVD_kel2.vob", "DVD_kel3.vob"},
       "DVD_kel"},
      // movie.vob beside movi1.vob: the set is movi1's, without movie.vob
      {{"movie.vob", "movi1.vob"}, "movie.vob", {"movi1.vob"}, "movi"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& f : c.files) Vob(f);
    JobAbortFlag = vbTrue;   // left by an earlier job
    EXPECT_TRUE(Find(c.chosen)) << c.chosen;
    EXPECT_EQ(JobAbortFlag, vbFalse);
    EXPECT_EQ(Names(), c.set) << c.chosen;
    EXPECT_EQ(VobBaseName, c.base);
    // The slot after the last name must be empty. The first case fills five slots and the second
    // only two, so an old name in slot 3 would show here.
    EXPECT_EQ(VobFileNames[VobFileCount + 1], "");
    EXPECT_EQ(IFO_main().VOB_Directory, Win(dir_));
    EXPECT_EQ(BadVobFlag, vbFalse);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(VobSetTest, HoldsAtMost99Files) {
  for (int i = 1; i <= 99; ++i) Vob("v" + std::to_string(i) + ".vob");
  EXPECT_TRUE(Find("v1.vob"));
  EXPECT_EQ(VobFileCount, 99);
  // One file more makes the whole set refused; it is not cut down to the first 99.
  Vob("v100.vob");
  Answer(vb::vbOK);
  EXPECT_FALSE(Find("v1.vob"));
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"Please check your VOB file's name!!!"});
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

TEST_F(VobSetTest, RefusesAMissingFileAndABadPackHeaderInAnyFile) {
  Answer(vb::vbOK);
  EXPECT_FALSE(Find("none.vob"));
  EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{" There are not your VOB files in this directory!"});
  EXPECT_EQ(JobAbortFlag, vbTrue);

  // The middle file of three has no pack header: the last one being good does
  // not hide it.
  Vob("a1.vob");
  // Zeros alone never form the start code 00 00 01 BA, however long the file.
  WriteBytes(dir_ + "/a2.vob", std::vector<uint8_t>(5000, 0));
  Vob("a3.vob");
  JobAbortFlag = vbFalse;
  EXPECT_FALSE(Find("a1.vob"));
  EXPECT_EQ(BadVobFlag, vbTrue);
  EXPECT_EQ(JobAbortFlag, vbTrue);
  // The one box is the message for the missing file above, as the log was not cleared. The bad
  // header only sets the flags.
  EXPECT_EQ(BoxTexts().size(), 1u);   // the caller says what is wrong
}

TEST_F(VobSetTest, PackHeaderSearchFindsTheFirstStartCodeAnywhere) {
  struct Case {
    std::vector<uint8_t> bytes;
    int64_t at;   // -1: none
  };
  std::vector<uint8_t> spanning(3 << 20, 0xFF);
  // edge is 1048574, so the two zero bytes end the first MiB and 01 BA begin the next. A search
  // that treats blocks separately would miss it.
  const size_t edge = (1 << 20) - 2;   // across the first read block's end
  spanning[edge] = 0; spanning[edge + 1] = 0; spanning[edge + 2] = 1; spanning[edge + 3] = 0xBA;
  std::vector<uint8_t> last(10000, 0);
  last[9996] = 0; last[9997] = 0; last[9998] = 1; last[9999] = 0xBA;
  // In the third case the four zeros put the code at offset 2, not 0, and the second code at 6 is
  // ignored. The case built in last has its code in the final four bytes, 9996 to 9999.
  const Case cases[] = {
      {{0, 0, 1}, -1},
      {{0, 0, 1, 0xBA}, 0},
      {{0, 0, 0, 0, 1, 0xBA, 0, 0, 1, 0xBA}, 2},
      {last, 9996},
      {spanning, int64_t(edge)},
      {std::vector<uint8_t>(1 << 20, 0), -1},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ + "/x.vob", c.bytes);
    win::File f = win::File::OpenRead(Win(dir_ + "/x.vob"));
    // The search takes its file and length from shared variables, so both are set before the call.
    // SearchFile points at a local object and is cleared before that object goes away.
    FileLength = f.Size();
    SearchFile = &f;
    EXPECT_EQ(FindFirstPackHeader(), c.at >= 0);
    SearchFile = nullptr;
    EXPECT_EQ(BadVobFlag, c.at >= 0 ? vbFalse : vbTrue);
    if (c.at >= 0) {
      // The stored position lies 15 past the start of the code: offset 0 gives 15, and 9996 gives
      // 10011, which is beyond the end of that 10000-byte file.
      EXPECT_EQ(FirstPackPosition, c.at + 15);
    }
  }
}

}  // namespace
