// The logo slot copy: each file of a logo sample goes to the first slot that
// holds no file of its name, and the slot takes the source folder's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/shared_state.h"
#include "ifo/copy_form.h"
#include "platform/win_shell.h"
#include "settings/Logo_choice.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

// A sample is these three files. The copy takes one name per call from LogoFileName, so adding a
// whole sample means three calls.
const char* kSampleFiles[] = {"VTS_01_0.VOB", "VTSM_VOBU.IFO", "VTSM_PGC.IFO"};

void Put(const std::string& hostPath, const std::string& content) {
  fs::create_directories(fs::path(hostPath).parent_path());
  // The stream is a temporary that closes at the end of the statement, so the content is on disk
  // before the code under test runs. An existing file is truncated.
  std::ofstream(hostPath, std::ios::binary) << content;
}

// A file that can't be opened reads as an empty string, so a match with non-empty text also proves
// that the file exists.
std::string Read(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LogoCopyTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    source_ = Tmp() + "/Logos/Spring";
    // Each file's content carries its own name, so a copy that lands under the wrong name is
    // noticed.
    for (const char* f : kSampleFiles) Put(source_ + "/" + f, std::string("new ") + f);
    LogoSourceFolder = Win(source_);
    // Empty slots to start from (the shipped sample of slot 1 removed).
    for (int n = 1; n <= 10; ++n) {
      fs::remove_all(Slot(n));
      fs::create_directories(Slot(n));
      // The captions are globals that outlive a test, so each test resets all ten before it looks
      // for a changed one.
      LogoSlotCaption[n] = "Sample" + std::to_string(n);
    }
  }
  std::string Slot(int n) const { return Home() + "/MENU_VOB/Sample" + std::to_string(n); }
  void AddSample() {
    for (const char* f : kSampleFiles) {
      LogoFileName = f;
      copy_form().logo_file_copy_processing();
    }
  }
  std::string source_;
};

}  // namespace

TEST_F(LogoCopyTest, SampleGoesToTheFirstEmptySlotWithTheFolderName) {
  // Slots 1 and 2 already hold all three names, which makes slot 3 the first free one for every
  // file.
  for (int n = 1; n <= 2; ++n)
    for (const char* f : kSampleFiles) Put(Slot(n) + "/" + f, "old");
  AddSample();
  for (const char* f : kSampleFiles) EXPECT_EQ(Read(Slot(3) + "/" + f), std::string("new ") + f);
  EXPECT_EQ(LogoSlotCaption[3], "Spring");
  // The caption has to reach the option button of the form as well as the shared array.
  EXPECT_EQ(Logo_choice().Option(3)->Caption(), "Spring");
  EXPECT_EQ(LogoSlotCaption[2], "Sample2");
  EXPECT_EQ(LogoSlotsFull, vbFalse);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(LogoCopyTest, SlotIsChosenPerFileName) {
  // Only one name is taken in slot 1, so the sample is split: VTS_01_0.VOB moves on to slot 2
  // while the other two files go to slot 1. Both slots received a file, so both end up with the
  // caption Spring.
  Put(Slot(1) + "/VTS_01_0.VOB", "old");
  AddSample();
  EXPECT_EQ(Read(Slot(1) + "/VTS_01_0.VOB"), "old");
  EXPECT_EQ(Read(Slot(2) + "/VTS_01_0.VOB"), "new VTS_01_0.VOB");
  EXPECT_EQ(Read(Slot(1) + "/VTSM_VOBU.IFO"), "new VTSM_VOBU.IFO");
  EXPECT_EQ(Read(Slot(1) + "/VTSM_PGC.IFO"), "new VTSM_PGC.IFO");
  EXPECT_EQ(LogoSlotCaption[1], "Spring");
  EXPECT_EQ(LogoSlotCaption[2], "Spring");
}

TEST_F(LogoCopyTest, AllSlotsFullCopiesNothingAndTheNextCallClearsTheFlag) {
  for (int n = 1; n <= 10; ++n) Put(Slot(n) + "/VTS_01_0.VOB", "old");
  LogoFileName = "VTS_01_0.VOB";
  copy_form().logo_file_copy_processing();
  EXPECT_EQ(LogoSlotsFull, vbTrue);
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(Read(Slot(n) + "/VTS_01_0.VOB"), "old");
    EXPECT_EQ(LogoSlotCaption[n], "Sample" + std::to_string(n));
  }
  // No slot holds this name yet, so the search succeeds in slot 1 and the flag from the failed
  // call must not linger.
  LogoFileName = "VTSM_VOBU.IFO";
  copy_form().logo_file_copy_processing();
  EXPECT_EQ(LogoSlotsFull, vbFalse);
}

TEST_F(LogoCopyTest, CancelledCopyShowsBothMessagesAndKeepsTheCaption) {
  win::SetShellCopyCancelAfterForTests(0);
  // One answer is queued for each of the two message boxes expected below.
  Answer(vb::vbOK);
  Answer(vb::vbOK);
  LogoFileName = "VTS_01_0.VOB";
  copy_form().logo_file_copy_processing();
  win::SetShellCopyCancelAfterForTests(-1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Operation is cancelled ! ", "Operation Failed"}));
  EXPECT_FALSE(fs::exists(Slot(1) + "/VTS_01_0.VOB"));
  // SetUp gave this slot the caption Sample1, so the slot takes the folder's name even when the
  // copy is cancelled and no file arrives.
  EXPECT_EQ(LogoSlotCaption[1], "Spring");
  EXPECT_EQ(LogoSlotsFull, vbFalse);
}

TEST_F(LogoCopyTest, RunTimeErrorIsReportedInsteadOfEndingTheProgram) {
  // Slot 1 is a plain file where its folder should be.
  fs::remove_all(Slot(1));
  Put(Slot(1), "not a folder");
  Answer(vb::vbOK);
  LogoFileName = "VTS_01_0.VOB";
  EXPECT_NO_THROW(copy_form().logo_file_copy_processing());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"There are system errors, please check your system!!!"});
  EXPECT_EQ(Read(Slot(1)), "not a folder");
}
