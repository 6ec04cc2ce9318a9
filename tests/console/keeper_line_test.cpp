// The KeeperLine form: what is written is read back, what would break the line
// form is refused, and the read rule takes what the original files hold.
#include <filesystem>
#include <fstream>

#include "common/keeper_file.h"
#include "platform/vb_error.h"
#include "platform/win_files.h"
#include "strell_test.h"

namespace {

using KeeperLine = StrellTest;

std::string ReadHost(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(KeeperLine, TextAndNumberLinesRoundTrip) {
  struct Case { std::string value; int index; std::string line; };
  for (const Case& c : {Case{"", 0, "\"\",0\r\n"}, Case{"D:\\User\\VIDEO_TS\\", 0, "\"D:\\User\\VIDEO_TS\\\",0\r\n"},
                        Case{" 1", 14, "\" 1\",14\r\n"}, Case{"a, b", 3, "\"a, b\",3\r\n"},
                        Case{"Caf\xe9", 1, "\"Caf\xe9\",1\r\n"}}) {
    EXPECT_EQ(keeper::Text(c.value, c.index), c.line);
    EXPECT_EQ(keeper::FirstField(c.line), c.value) << c.line;
  }
  struct NumCase { double value; std::string line; };
  for (const NumCase& c : {NumCase{0, "0,7\r\n"}, NumCase{2, "2,7\r\n"}, NumCase{-1, "-1,7\r\n"},
                           NumCase{0.5, "0.5,7\r\n"}, NumCase{4391055, "4391055,7\r\n"}}) {
    EXPECT_EQ(keeper::Number(c.value, 7), c.line);
    EXPECT_EQ(keeper::FirstField(c.line), c.line.substr(0, c.line.find(',')));
  }
}

TEST_F(KeeperLine, ValuesThatWouldBreakTheLineAreRefused) {
  for (std::string bad : {"say \"hi\"", "\"", "two\r\nlines", "cr\ronly", "lf\nonly"}) {
    EXPECT_FALSE(keeper::ValueAllowed(bad)) << bad;
    EXPECT_THROW(keeper::Text(bad, 0), vb::RuntimeError) << bad;
  }
  for (std::string good : {"", "C:\\", "Sample 1", "it's, fine"}) EXPECT_TRUE(keeper::ValueAllowed(good)) << good;
}

TEST_F(KeeperLine, ReadRule) {
  struct Case { std::string line, field; };
  for (const Case& c : {Case{"\"ALL\",2", "ALL"}, Case{"   7,8", "7"}, Case{"bare text,3", "bare text"},
                        Case{"\"no close", "no close"}, Case{"", ""}, Case{"\r\n", ""},
                        Case{"\"\",1\r\n", ""}, Case{"  \"quoted\" ,5", "quoted"}, Case{"trailing ,1", "trailing "}}) {
    EXPECT_EQ(keeper::FirstField(c.line), c.field) << c.line;
  }
}

TEST_F(KeeperLine, ReadingAFile) {
  const std::string host = Tmp() + "/work/list";
  const std::string path = Win(host);
  try {
    keeper::ReadFirstFields(path, 7);
    FAIL() << "a missing file was read";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.Number(), vb::ErrFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(host));  // reading never creates

  std::ofstream(host, std::ios::binary) << "\" \",1\r\n\"D:\\a.vob\",2\r\nlast,3";  // no final CR LF
  EXPECT_EQ(keeper::ReadFirstFields(path, 7), (std::vector<std::string>{" ", "D:\\a.vob", "last"}));
  EXPECT_EQ(keeper::ReadFirstFields(path, 2), (std::vector<std::string>{" ", "D:\\a.vob"}));
}

TEST_F(KeeperLine, WritingReplacesTheFileWhole) {
  const std::string host = Tmp() + "/work/ComboBox_keep1";
  const std::string path = Win(host);
  std::ofstream(host, std::ios::binary) << "old contents that are longer than the new ones\r\n";
  keeper::WriteLines(path, {keeper::Text("D:\\in.vob", 1), keeper::Text(" ", 2)});
  EXPECT_EQ(ReadHost(host), "\"D:\\in.vob\",1\r\n\" \",2\r\n");
  // Nothing is left beside the file.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(Tmp() + "/work")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

}  // namespace
