// The real program from a fresh program folder, driven through
// STRELL_AUTOMATION as an operator would: the start-up pages, Properties with
// two copies tested, written and verified, "New job", a one-minute recording
// on a fast clock, and the end of the program; then a second start that finds
// the settings of the first.
#include <filesystem>
#include <fstream>

#include "outside_tools.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

class StationRun : public StrellTest {
protected:
  // Runs the program with `steps`; its standard error in `log`.
  int Run(const std::string& home, const std::string& steps, std::string* log) {
    std::string env = "env";
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("STRELL_", 0) == 0) env += " -u " + std::string(*e).substr(0, std::string(*e).find('='));
    env += " QT_QPA_PLATFORM=offscreen STRELL_TIME_SCALE=50 STRELL_HOME=" + outside::Quote(home) +
           " STRELL_RUNTIME_DIR=" + outside::Quote(Tmp() + "/run") + " STRELL_AUTOMATION=" + outside::Quote(steps);
    return RunCommand(env + " timeout 240 " + outside::Quote(BinDir() + "/strell-dvd"), log);
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
    return lines;
  }
};

TEST_F(StationRun, AJobFromTheFirstStartToTwoDiscs) {
  const std::string home = Tmp() + "/station";
  ASSERT_FALSE(fs::exists(home));
  const std::string job =
      "click:Properties_main;set:Advanced_table.Text1=00;set:Advanced_table.Text2=01;set:Advanced_table.Text3=00;"
      "set:Advanced_table.Text4=2;set:Advanced_table.Option3=1;set:Advanced_table.Option5=1;"
      "set:Advanced_table.Check1=1;set:Advanced_table.Check2=1;set:Advanced_table.Check3=1;"
      "set:Advanced_table.Check4=0;click:Advanced_table.Command1;"
      // Yes to each disc; the work folder of a fresh station holds nothing to erase.
      "answer:6;answer:6;"
      "click:DVD_KEL_main.Command1;click:Confirm_message.Command1;until:DVD_KEL_main.Command1=Start;"
      "click:DVD_KEL_main.Command1;until:DVD_KEL_main.Command1=New job;"
      "until:DVD_KEL_main.Label16= 2;until:DVD_KEL_main.Label18= 1;click:Exit_main";
  std::string log;
  ASSERT_EQ(Run(home, StartUpSteps(home) + job, &log), 0) << log;
  EXPECT_NE(log.find("Ensure a blank DVD-R disc is inserted into the drive! Disc:1 of 2"), std::string::npos) << log;
  EXPECT_NE(log.find("Ensure a blank DVD-R disc is inserted into the drive! Disc:2 of 2"), std::string::npos) << log;

  // Two discs, each a DVD-Video of one title of about a minute.
  std::vector<std::string> discs;
  for (const auto& e : fs::directory_iterator(home + "/Discs"))
    if (fs::file_size(e.path()) > 0) discs.push_back(e.path().string());
  ASSERT_EQ(discs.size(), 2u) << log;
  for (const std::string& disc : discs) {
    SCOPED_TRACE(disc);
    const outside::LsdvdResult dvd = outside::Lsdvd(disc);
    ASSERT_EQ(dvd.exitCode, 0) << dvd.raw;
    ASSERT_EQ(dvd.titles.size(), 1u) << dvd.raw;
    EXPECT_NEAR(dvd.titles[0].seconds, 60, 2) << dvd.raw;
    const outside::SevenZipResult udf = outside::SevenZip(disc);
    EXPECT_EQ(udf.exitCode, 0) << udf.raw;
    EXPECT_TRUE(udf.problems.empty()) << udf.raw;
    bool titleVob = false;
    for (const auto& e : udf.entries) titleVob |= e.path == "VIDEO_TS/VTS_01_1.VOB" && e.size > 0;
    EXPECT_TRUE(titleVob) << udf.raw;
  }

  // Two written discs and one image in the log, beyond the records of its seed.
  auto count = [](const std::string& path, char kind) {
    std::ifstream in(path, std::ios::binary);
    std::string records{std::istreambuf_iterator<char>(in), {}};
    int n = 0;
    for (size_t at = 0; at + 16 <= records.size(); at += 16) n += records[at + 12] == kind;
    return n;
  };
  const std::string seed = SourceDir() + "/templates/DiscCounter", log2 = home + "/drive_c/SDSCT104";
  EXPECT_EQ(count(log2, 0x01) - count(seed, 0x01), 2);
  EXPECT_EQ(count(log2, 0x11) - count(seed, 0x11), 1);
  EXPECT_EQ(count(log2, 0x00) + count(log2, 0x10), count(seed, 0x00) + count(seed, 0x10));

  // The settings of this run are kept: play mode, audio format, the boxes
  // (write, verify, preview, test) and the time.
  const std::vector<std::string> kept = Lines(home + "/parameter_keeper");
  ASSERT_EQ(kept.size(), 14u);
  EXPECT_EQ(kept[3], "\"1\",3");
  EXPECT_EQ(kept[6], "\"1\",6");
  EXPECT_EQ(kept[7], "1,7");
  EXPECT_EQ(kept[8], "1,8");
  EXPECT_EQ(kept[9], "0,9");
  EXPECT_EQ(kept[10], "1,10");
  EXPECT_EQ(kept[12], "\"01\",12");

  // The next start shows them in Properties before any OK.
  const std::string again =
      "click:Properties_main;until:Advanced_table.Option3=1;until:Advanced_table.Option5=1;"
      "click:Advanced_table.Command2;click:Exit_main";
  ASSERT_EQ(Run(home, StartUpSteps(home) + again, &log), 0) << log;
  // What a start reads (lines 1-7) stays as the first run left it.
  const std::vector<std::string> after = Lines(home + "/parameter_keeper");
  ASSERT_EQ(after.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 7), std::vector<std::string>(kept.begin(), kept.begin() + 7));
}

}  // namespace
