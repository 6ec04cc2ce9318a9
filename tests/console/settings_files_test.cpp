// "parameter_keeper" and "Logo_name_keeper": the lines shutdown writes, what
// start-up reads back, and the files that ship.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "formats/keeper_line.h"
#include "console/settings_files.h"
#include "platform/vb_error.h"
#include "strell_test.h"

namespace fs = std::filesystem;

namespace {

// Exercises the reading and writing of the two settings files on real files in the test's home
// folder. A case plants exact bytes with Write, or keeps what the base fixture put there, then
// calls a reader or writer and compares values, whole file contents or an error number. Lines
// builds CR LF text for both planting and comparing, and ErrorOf turns a thrown runtime error into
// a number. The cases on shipped files write nothing first, since they judge the files as the
// fixture delivers them.
class SettingsFiles : public StrellTest {
protected:
  std::string HostFile(const char* name) const { return Home() + "/" + name; }
  // A file that cannot be opened reads as an empty string, so a case that needs the file present
  // must assert that the text is not empty.
  std::string Read(const char* name) const {
    std::ifstream in(HostFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are on disk before
  // a reader opens the file.
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(HostFile(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // Returns 0 when nothing is thrown. An exception of another type passes through and fails the
  // case, so it cannot be mistaken for a numbered error.
  static int ErrorOf(auto&& f) {
    try {
      f();
    } catch (const vb::RuntimeError& e) {
      return e.Number();
    }
    return 0;
  }
};

// The last line gets its CR LF too, so the result can be compared with a whole file and not just
// its start.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

TEST_F(SettingsFiles, ParameterKeeperAsShutdownWritesIt) {
  SessionParameters p;
  p.work_directory = "D:\\User\\VIDEO_TS\\";
  p.single_play = true;
  p.pcm = true;
  p.set_time = "01:30:00";
  p.disc_39 = true;  // not carried: lines 5 and 6 are fixed
  p.ntsc = false;
  WriteSessionParameters(p);
  // The number after each comma is the line's index from 0. Texts stand in quotes and box states
  // bare. The time takes three lines: "01:30:00" becomes 01 at index 11, 30 at 12 and 00 at 13.
  EXPECT_EQ(Read("parameter_keeper"),
            Lines({"\"D:\\User\\VIDEO_TS\\\",0", "\"\",1", "\"ALL\",2", "\"1\",3", "\"0\",4", "\"1\",5", "\"1\",6",
                   "0,7", "2,8", "1,9", "0,10", "\"01\",11", "\"30\",12", "\"00\",13"}));

  SessionParameters back = ReadSessionParameters(14);
  EXPECT_EQ(back.work_directory, p.work_directory);
  EXPECT_EQ(back.copy_folder, "");
  EXPECT_EQ(back.region_code, "ALL");
  EXPECT_TRUE(back.single_play);
  // This and the next check are the reverse of what p held: index 4 is written "0" and index 5 "1"
  // whatever p says.
  EXPECT_FALSE(back.disc_39);
  EXPECT_TRUE(back.ntsc);
  EXPECT_TRUE(back.pcm);
  // p never set the two boxes, so 2 and 1 are the structure's own defaults, carried through
  // indices 8 and 9.
  EXPECT_EQ(back.verify_box, 2);
  EXPECT_EQ(back.preview_box, 1);
  EXPECT_EQ(back.set_time, "01:30:00");
}

TEST_F(SettingsFiles, ParameterKeeperEdgeCases) {
  SessionParameters p;
  p.work_directory = "";
  p.write_box = 2;
  p.pcm = false;
  // The lines are built without touching the disk. The size is asserted first because the checks
  // below index into the vector.
  std::vector<std::string> lines = SessionParameterLines(p);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "\"\",0\r\n");  // an empty work folder
  EXPECT_EQ(lines[6], "\"0\",6\r\n");  // Dolby Digital
  EXPECT_EQ(lines[7], "2,7\r\n");      // a greyed "Write" box, bare

  // Line 7: only "1" is PCM.
  struct Case { const char* line7; bool pcm; };
  // Quotes are taken off before the comparison, so a bare 1 counts as PCM. A blank inside the
  // quotes belongs to the value, so " 1" does not.
  for (Case c : {Case{"\"1\",6", true}, Case{"\"0\",6", false}, Case{"\"\",6", false}, Case{"\" 1\",6", false},
                 Case{"1,6", true}, Case{"\"PCM\",6", false}}) {
    // The file ends after seven lines, which is as many as the call below asks for.
    Write("parameter_keeper", Lines({"\"C:\\w\\\",0", "\"\",1", "\"3\",2", "\"0\",3", "\"1\",4", "\"1\",5", c.line7}));
    SessionParameters r = ReadSessionParameters(7);
    EXPECT_EQ(r.pcm, c.pcm) << c.line7;
    EXPECT_EQ(r.region_code, "3");
    // The reader honours a "1" at index 4, although the writer puts "0" there.
    EXPECT_TRUE(r.disc_39);
  }
}

TEST_F(SettingsFiles, ParameterKeeperMissingShortOrRefused) {
  Write("parameter_keeper", Lines({"\"C:\\User\\VIDEO_TS\\\",0", "\"\",1", "\"ALL\",2", "\"0\",3", "\"0\",4"}));
  // Five lines are there and seven are asked for, so the read runs out at the sixth.
  EXPECT_EQ(ErrorOf([] { ReadSessionParameters(7); }), vb::ErrInputPastEnd);
  EXPECT_EQ(ReadSessionParameters(1).work_directory, "C:\\User\\VIDEO_TS\\");  // the work-folder page needs line 1 only

  // A value that would break the line form never reaches the file: the old one stays whole.
  const std::string before = Read("parameter_keeper");
  // A quote would end the value early and a CR or LF would split the line. The writer has to find
  // this out before it empties the file, or the comparison with the old bytes fails.
  for (const char* bad : {"D:\\a\"b\\", "D:\\a\nb\\", "D:\\a\rb\\"}) {
    SessionParameters p;
    p.work_directory = bad;
    EXPECT_EQ(ErrorOf([&] { WriteSessionParameters(p); }), 5) << bad;
    EXPECT_EQ(Read("parameter_keeper"), before);
  }

  fs::remove(HostFile("parameter_keeper"));
  EXPECT_EQ(ErrorOf([] { ReadSessionParameters(7); }), vb::ErrFileNotFound);
  // A failed read must not create the file either.
  EXPECT_FALSE(fs::exists(HostFile("parameter_keeper")));
}

TEST_F(SettingsFiles, LogoNameKeeperSelectionAndAddLogo) {
  // Slot captions 1-10, then the selection lines, then "Add Logo".
  std::string file;
  // Slots count from 1 and file indices from 0: n = 0 writes slot 1's caption at index 0, and its
  // selection goes to index 10.
  for (int n = 0; n < 10; ++n) file += keeper::Text(n == 0 ? "Company" : "", n);
  // Just the exact text "1" selects a slot. "-1", " 1" and "1 " are near misses that Val would
  // read as numbers other than 0.
  const char* flags[10] = {"1", "0", "-1", "", " 1", "1 ", "0", "0", "0", "0"};
  for (int n = 0; n < 10; ++n) file += keeper::Text(flags[n], n + 10);
  struct Case { std::string line21; double value; };
  for (const Case& c : {Case{"\"1\",20\r\n", 1}, Case{"\"\",20\r\n", 0}, Case{"\"0\",20\r\n", 0},
                        Case{"2,20\r\n", 2}}) {
    Write("Logo_name_keeper", file + c.line21);
    LogoSettings s = ReadLogoSettings();
    EXPECT_EQ(s.caption[1], "Company");
    EXPECT_EQ(s.caption[10], "");
    // "Add Logo" is read as a number, unlike the slot flags: an empty text gives 0 and a bare 2
    // gives 2.
    EXPECT_EQ(Val(s.addLogoLine), c.value) << c.line21;
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(SlotSelected(s.slotFlag[n]), n == 1) << "slot " << n;
  }
}

TEST_F(SettingsFiles, LogoNameKeeperMissingOrShortReadsEmpty) {
  fs::remove(HostFile("Logo_name_keeper"));
  LogoSettings none = ReadLogoSettings();
  // The joined text is empty only when both parts are. Here a missing file is no error, while
  // "parameter_keeper" raises one.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(none.caption[n] + none.slotFlag[n], "");
  EXPECT_EQ(Val(none.addLogoLine), 0);

  std::string file;
  for (int n = 0; n < 10; ++n) file += keeper::Text("Slot" + std::to_string(n + 1), n);
  file += keeper::Text("1", 10);  // slot 1's selection, then the file ends
  Write("Logo_name_keeper", file);
  // Eleven lines are read and kept. Everything after them stays empty, and the early end raises
  // nothing.
  LogoSettings part = ReadLogoSettings();
  EXPECT_EQ(part.caption[10], "Slot10");
  EXPECT_TRUE(SlotSelected(part.slotFlag[1]));
  EXPECT_EQ(part.slotFlag[2], "");
  EXPECT_EQ(part.addLogoLine, "");
}

// A damaged file's caption that the line form cannot hold would make every
// later close fail to write the file: it is dropped and named, the rest kept.
TEST_F(SettingsFiles, LogoNameKeeperDropsCaptionsItCannotWriteBack) {
  // The second line has no outer quotes, so its quote is part of the value. The third holds a lone
  // CR between its quotes. They sit at indices 1 and 2, which are slots 2 and 3.
  std::string file = keeper::Text("Harbour", 0) + "Ha\"rbour,1\r\n" + "\"Cr\rLf\",2\r\n";
  for (int n = 3; n < 10; ++n) file += keeper::Text("", n);
  for (int n = 10; n < 21; ++n) file += keeper::Text(n == 11 ? "1" : "0", n);
  Write("Logo_name_keeper", file);
  LogoSettings s = ReadLogoSettings();
  EXPECT_EQ(s.caption[1], "Harbour");
  EXPECT_EQ(s.caption[2], "");
  EXPECT_EQ(s.caption[3], "");
  ASSERT_EQ(s.droppedCaptions.size(), 2u);
  // Each entry pairs the slot number, counted from 1, with the text as it stood in the file.
  EXPECT_EQ(s.droppedCaptions[0], std::make_pair(2, std::string("Ha\"rbour")));
  EXPECT_EQ(s.droppedCaptions[1], std::make_pair(3, std::string("Cr\rLf")));
  EXPECT_TRUE(SlotSelected(s.slotFlag[2])) << "the slot's selection stays";
  // s still lists its dropped captions here. The write must succeed all the same and put empty
  // captions in their place.
  WriteLogoSettings(s);
  EXPECT_TRUE(ReadLogoSettings().droppedCaptions.empty());
}

TEST_F(SettingsFiles, LogoNameKeeperAsShutdownWritesIt) {
  LogoSettings s;
  s.caption[3] = "Sample clip";
  s.slotFlag[3] = SlotFlagText(vbTrue);
  s.slotFlag[4] = "-1";  // anything but "1" is written "0"
  s.addLogoLine = AddLogoText(1);
  WriteLogoSettings(s);
  std::vector<std::string> expected;
  // n == 2 is slot 3, in this loop and in the next.
  for (int n = 0; n < 10; ++n) expected.push_back(keeper::Text(n == 2 ? "Sample clip" : "", n));
  for (int n = 0; n < 10; ++n) expected.push_back(keeper::Text(n == 2 ? "1" : "0", n + 10));
  expected.push_back("\"1\",20\r\n");
  std::string all;
  for (auto& l : expected) all += l;
  EXPECT_EQ(Read("Logo_name_keeper"), all);
  EXPECT_EQ(AddLogoText(0), "0");
  // State 2 keeps its own text and is not folded into "1", so it survives a save.
  EXPECT_EQ(AddLogoText(2), "2");
}

TEST_F(SettingsFiles, ValReadsTheLeadingNumber) {
  struct Case { const char* text; double value; };
  // Leading blanks are skipped and reading stops at the first character that fits no number:
  // "2.5x" gives 2.5. With no digit at all, as in "-", the result is 0.
  for (Case c : {Case{"1", 1}, Case{"", 0}, Case{" 2", 2}, Case{"-1", -1}, Case{"2.5x", 2.5}, Case{"abc", 0},
                 Case{"1 ", 1}, Case{"-", 0}}) {
    EXPECT_EQ(Val(c.text), c.value) << c.text;
  }
}

// The files that ship, as the program folder receives them on first start.
TEST_F(SettingsFiles, ShippedFilesHoldEveryLineInKeeperForm) {
  struct Case { const char* name; size_t lines; };
  for (Case c : {Case{"parameter_keeper", 14}, Case{"Logo_name_keeper", 21}, Case{"ComboBox_keep1", 7},
                 Case{"ComboBox_keep2", 7}}) {
    const std::string text = Read(c.name);
    ASSERT_FALSE(text.empty()) << c.name;
    size_t lines = 0, pos = 0;
    // pos moves to just after each LF, so it equals the text's size at the end only if the last
    // byte is an LF.
    for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
      ++lines;
      EXPECT_TRUE(nl > 0 && text[nl - 1] == '\r') << c.name << " line " << lines;
      std::string line = text.substr(pos, nl - 1 - pos);
      // The search runs from the right because a value may itself hold a comma.
      const std::string index = line.substr(line.rfind(',') + 1);
      const bool history = std::string(c.name).starts_with("ComboBox");
      // The history files count their lines from 1, the keeper files from 0: the third line ends
      // in 3 in the first kind and in 2 in the second.
      EXPECT_EQ(index, std::to_string(history ? lines : lines - 1)) << c.name;
      if (history) {
        EXPECT_EQ(line, "\" \"," + index);
      }
    }
    EXPECT_EQ(pos, text.size()) << c.name << ": text after the last CR LF";
    EXPECT_EQ(lines, c.lines) << c.name;
  }
  SessionParameters p = ReadSessionParameters(14);
  EXPECT_EQ(p.region_code, "ALL");
  EXPECT_EQ(p.set_time, "02:00:00");
  LogoSettings l = ReadLogoSettings();
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(SlotSelected(l.slotFlag[n]));
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(l.caption[n], "Sample" + std::to_string(n));
  EXPECT_TRUE(fs::is_directory(Home() + "/Tessid1.02/UDF_INIT_File"));
}

TEST_F(SettingsFiles, ShippedProductionLogSeed) {
  const std::string seed = Read("DiscCounter");
  ASSERT_EQ(seed.size(), 64u);  // four 16-byte records
  std::vector<int> kinds;
  for (size_t r = 0; r < 4; ++r) {
    const std::string rec = seed.substr(r * 16, 16);
    // Byte 12 tells the records apart. The values are collected and sorted below, so the order of
    // the records does not matter.
    kinds.push_back(static_cast<unsigned char>(rec[12]));
    EXPECT_EQ(rec.substr(13, 3), std::string(3, '\0')) << "record " << r << ": count 000000";
    // Each half of a byte must be a decimal digit: 0x10 splits into 1 and 0 and passes, 0x1A would
    // fail on its lower half.
    for (unsigned char b : rec) EXPECT_TRUE((b >> 4) <= 9 && (b & 15) <= 9) << "packed BCD";
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{0x00, 0x01, 0x10, 0x11}));
}

}  // namespace
