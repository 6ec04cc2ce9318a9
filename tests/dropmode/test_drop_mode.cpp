// Drop mode: the station started with a VOB path turns it into a VIDEO_TS
// folder and a disc image without further input, once per process.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "dvdcheck.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_stage.h"
#include "ifo/output_lock.h"
#include "outside_tools.h"
#include "platform/vb_app.h"
#include "platform/vb_events.h"
#include "strell_test.h"
#include "support_intake_media.h"
#include "test_vobsets.h"

// Tests drop mode from two sides: some tests start the real executable and follow its log and
// output files, the others load IFO_main in the test process and look at Timer3 and the message
// boxes. A station test makes its media, writes the settings file, starts the station, waits for a
// file or a log text, and stops the station before it reads the log for its checks. In process,
// the command line must be set before Load. ResetDropModeForTests has to separate the runs, since
// a second load would otherwise leave Timer3 off.
extern char** environ;
namespace fs = std::filesystem;
using namespace dvdcheck;
using namespace outside;

namespace {

// The shipped "parameter_keeper" with another work folder on its first line.
void KeepWorkFolder(const std::string& home, const std::string& winFolder) {
  std::string kept = ReadAll(SourceDir() + "/templates/parameter_keeper");
  // The new first line takes the place of everything up to the first CR LF, and the 2 steps over
  // that pair. The remaining lines are kept as they are.
  kept = "\"" + winFolder + "\",0\r\n" + kept.substr(kept.find("\r\n") + 2);
  fs::create_directories(home);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a station is started on it.
  std::ofstream(home + "/parameter_keeper", std::ios::binary) << kept;
}

// Owns one child process. The destructor stops it, so a test that leaves through a failed ASSERT
// does not leave a station running. A pid of -1 means that there is nothing to stop.
struct Station {
  pid_t pid = -1;
  std::string log;
  ~Station() { Stop(); }
  void Stop() {
    // Makes a second Stop harmless, and keeps 0 and -1 away from kill, which would take them as a
    // whole process group or as every process it may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    // Blocks until the station has ended, so a log read after Stop holds all that it wrote.
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

// Starts the real executable with `arg` and only File > "Virtual drive" opened.
void StartStation(Station& s, const std::string& home, const std::string& run, const std::string& arg) {
  // The log lies beside the home folder. The path goes through home itself, so that folder must
  // exist before the station is started.
  s.log = home + "/../station.log";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Settings for the test program itself must not reach the station; it gets just the STRELL_
    // values added below.
    if (v.rfind("STRELL_", 0) != 0) env.push_back(v);
  }
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("STRELL_HOME=" + home);
  env.push_back("STRELL_RUNTIME_DIR=" + run);
  env.push_back("STRELL_AUTOMATION=" + StartUpSteps(home) + "click:Virtual_drive_show");
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not change from here until the spawn.
  // The null pointer after them ends the list.
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = BinDir() + "/strell-dvd";
  // An empty arg is still passed, as an empty first argument, not left out.
  std::vector<char*> argv{exe.data(), const_cast<char*>(arg.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, s.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Has to follow the line that opens the log on 1. Error output then shares that open file and
  // its write position, so neither stream overwrites the other.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  ASSERT_EQ(posix_spawn(&s.pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
}

// The station's exit status once it has ended by itself, -1 when it still
// runs after `seconds` (it is then stopped).
int WaitForEnd(Station& s, int seconds) {
  // Ten polls of 100 ms to the second, so 30 seconds are 300 polls.
  for (int i = 0; i < seconds * 10; ++i) {
    int status;
    if (waitpid(s.pid, &status, WNOHANG) == s.pid) {
      // The child is already reaped and its number may be given to another process, so Stop must
      // not signal it later.
      s.pid = -1;
      // This is the raw status from waitpid, which callers take apart with WIFEXITED and
      // WEXITSTATUS. An exit code of 1 is not the number 1 here.
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  s.Stop();
  return -1;
}

// Waits until the station's log holds `text`.
bool LogShows(const Station& s, const std::string& text, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    // Reads the whole log each time, so text written before the call counts too.
    if (ReadAll(s.log).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Waits until `path` exists (the image appears under its name only complete).
bool WaitFor(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    // Tests for existence, not content; for other files than the image, a name that exists may
    // still be growing.
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

class DropMode : public StrellTest {
protected:
  // Each test is a fresh process as far as drop mode goes.
  void SetUp() override {
    StrellTest::SetUp();
    ResetDropModeForTests();
  }
};

TEST_F(DropMode, StationMakesFolderAndImageFromTheCommandLineVob) {
  struct Case {
    const char* name;
    int files;
    int cells;
  };
  for (const Case& c : {Case{"one file", 1, 6}, Case{"first of three", 3, 4}}) {
    SCOPED_TRACE(c.name);
    // Named after the file count, "1" and "3", so the second case does not find the first one's
    // image and take it for its own.
    const std::string root = Tmp() + "/" + std::to_string(c.files);
    const std::string home = root + "/home", in = root + "/in", work = root + "/work/VIDEO_TS";
    fs::create_directories(work);
    TestVobSet set;
    set.cells = c.cells;
    set.files = c.files;
    auto made = MakeTestVobSet(in, set);
    ASSERT_EQ(static_cast<int>(made.files.size()), c.files);
    KeepWorkFolder(home, Win(work) + "\\");

    Station station;
    // Only the first file is on the command line. In the second case the station has to find the
    // other two by itself.
    StartStation(station, home, root + "/run", made.files.front());
    // The image takes the stem of the dropped file and goes to the work folder, whereas the
    // navigation files go to a VIDEO_TS folder beside the VOB.
    const std::string image = work + "/" + fs::path(made.files.front()).stem().string() + ".dvi";
    bool built = WaitFor(image, 120);
    // Leaves time for a late dialog to reach the log, which is searched for one below.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    station.Stop();
    std::string log = ReadAll(station.log);
    // Checked after Stop and with the log attached, so a failed build shows how far the station
    // came.
    ASSERT_TRUE(built) << log;

    // The navigation files beside the dropped VOB, the set under its DVD names.
    const std::string vts = in + "/VIDEO_TS";
    for (const char* f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"})
      EXPECT_TRUE(fs::exists(vts + "/" + f)) << f << "\n" << log;
    for (int i = 1; i <= c.files; ++i)
      EXPECT_TRUE(fs::exists(vts + "/VTS_01_" + std::to_string(i) + ".VOB")) << i;
    EXPECT_EQ(log.find("dialog:"), std::string::npos) << "no question may be asked:\n" << log;

    // The image as outside readers see it.
    DiscInfo disc = Inspect(image);
    EXPECT_TRUE(disc.ok()) << disc.Problems();
    LsdvdResult ls = Lsdvd(image);
    ASSERT_EQ(ls.titles.size(), 1u) << ls.raw;
    // One chapter for each cell of the whole set: six for the single file, and four, not twelve,
    // for the three files.
    EXPECT_EQ(ls.titles[0].chapters, c.cells);
    EXPECT_EQ(ls.titles[0].format, "NTSC");
    UdfInfoResult udf = UdfInfo(image);
    EXPECT_EQ(udf.exitCode, 0) << udf.raw;
    SevenZipResult z = SevenZip(image);
    EXPECT_EQ(z.exitCode, 0) << z.raw;
    IsoInfoResult iso = IsoInfo(image);
    EXPECT_EQ(iso.exitCode, 0) << iso.raw;
  }
}

// The natural thing to process again: the station's own recording in its work
// folder. The start-up keeps that set (and an unrelated VOB), drop mode images it.
TEST_F(DropMode, StationImagesTheRecordingOfItsOwnWorkFolder) {
  const std::string root = Tmp(), home = root + "/home", work = root + "/work/VIDEO_TS";
  TestVobSet set;
  set.files = 2;
  set.cells = 4;
  auto made = MakeTestVobSet(work, set);
  ASSERT_EQ(fs::path(made.files.front()).filename(), "DVD_kel.vob");
  // Both files are read before the start, because the station puts the set under other names in
  // this same folder.
  const std::string first = ReadAll(made.files.front()), second = ReadAll(made.files.back());
  std::ofstream(work + "/keep.vob") << "the operator's";
  KeepWorkFolder(home, Win(work) + "\\");

  Station station;
  StartStation(station, home, root + "/run", made.files.front());
  bool built = WaitFor(work + "/DVD_kel.dvi", 120);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  station.Stop();
  std::string log = ReadAll(station.log);
  ASSERT_TRUE(built) << log;
  EXPECT_EQ(log.find("dialog:"), std::string::npos) << "no question may be asked:\n" << log;
  // The set is placed under its DVD names in the folder it was read from.
  EXPECT_TRUE(ReadAll(work + "/VTS_01_1.VOB") == first);
  // Compared inside EXPECT_TRUE, so a difference does not print two whole video files.
  EXPECT_TRUE(ReadAll(work + "/VTS_01_2.VOB") == second);
  EXPECT_EQ(ReadAll(work + "/keep.vob"), "the operator's");
  LsdvdResult ls = Lsdvd(work + "/DVD_kel.dvi");
  ASSERT_EQ(ls.titles.size(), 1u) << ls.raw;
  EXPECT_EQ(ls.titles[0].chapters, 4);
}

// A second station dropping a set whose output folder another station's job
// holds: refused before it writes, the other job's files whole, no image.
TEST_F(DropMode, SecondStationOnAHeldOutputFolderIsRefusedBeforeItWrites) {
  const std::string root = Tmp(), home = root + "/home", in = root + "/in", work = root + "/work/VIDEO_TS";
  fs::create_directories(work);
  auto made = MakeTestVobSet(in, TestVobSet{});
  const std::string out = in + "/VIDEO_TS";
  fs::create_directories(out);
  // Three of these are names that a job writes to its output folder. Each file holds its own name,
  // so an overwritten or exchanged one is noticed.
  const std::vector<std::string> firstJobs = {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VOB_SAD.ifo"};
  for (const std::string& name : firstJobs) std::ofstream(out + "/" + name) << "first " << name;
  KeepWorkFolder(home, Win(work) + "\\");

  // The lock name is made from the Windows form of the output folder, and it has to be held before
  // the station starts. The object stays alive to the end of the test, so the lock is not given up
  // while the station runs.
  NameHeldElsewhere first(OutputFolderLockName(Win(out)));
  Station station;
  StartStation(station, home, root + "/run", made.files.front());
  bool told = LogShows(station, " is being used by another job, please try again later!", 120);
  // Gives a second box, or a write that comes after the message, time to happen.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  station.Stop();
  std::string log = ReadAll(station.log);
  ASSERT_TRUE(told) << log;
  // The first and the last place found are the same when the word occurs no more than once.
  EXPECT_EQ(log.find("dialog:"), log.rfind("dialog:")) << "one box only:\n" << log;
  for (const std::string& name : firstJobs) EXPECT_EQ(ReadAll(out + "/" + name), "first " + name) << name;
  // This name was not among the planted files, so its presence would show that the station wrote
  // here.
  EXPECT_FALSE(fs::exists(out + "/VTS_01_0.BUP"));
  EXPECT_FALSE(fs::exists(work + "/DVD_kel.dvi"));
}

TEST_F(DropMode, LongNameGivesItsMessageAndNothingElse) {
  const std::string root = Tmp() + "/long", home = root + "/home", in = root + "/in";
  const std::string work = root + "/work/VIDEO_TS";
  fs::create_directories(work);
  TestVobSet set;
  set.baseName = "ThirteenChars";  // 13 + ".vob"
  auto made = MakeTestVobSet(in, set);
  // 13 + 4 = 17 characters, above the 12 that drop mode takes with the extension counted.
  ASSERT_GT(fs::path(made.files.front()).filename().string().size(), 12u);
  KeepWorkFolder(home, Win(work) + "\\");

  Station station;
  StartStation(station, home, root + "/run", made.files.front());
  std::string log;
  // Up to ten seconds in steps of 100 ms, ending early once a box is in the log.
  for (int i = 0; i < 100 && log.find("dialog:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log = ReadAll(station.log);
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  station.Stop();
  log = ReadAll(station.log);
  EXPECT_NE(log.find("File name is too long for drop mode, please use regular mode!!!"), std::string::npos) << log;
  EXPECT_EQ(log.find("dialog:"), log.rfind("dialog:")) << "one box only:\n" << log;
  EXPECT_FALSE(fs::exists(in + "/VIDEO_TS"));
  // The folder exists because the test made it, so the check is that nothing was put into it.
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(DropMode, ASecondLoadOfTheJobFormDoesNotStartASecondRun) {
  fs::create_directories(Tmp() + "/in");
  auto made = MakeTestVobSet(Tmp() + "/in", TestVobSet{});
  vb::SetCommandLine(made.files.front());
  // A load while a job stage runs (the recording's end) does not arm it.
  DVD_KEL_main().Processing_ID_number = 1;
  // This load must not use up the one run either: the next load, with no stage running, still has
  // to arm the timer.
  IFO_main().Load();
  EXPECT_FALSE(IFO_main().Timer3()->Enabled());
  EXPECT_EQ(IFO_main().Combo1()->Text(), "");
  IFO_main().Unload();
  DVD_KEL_main().Processing_ID_number = 0;
  IFO_main().Load();
  EXPECT_TRUE(IFO_main().Timer3()->Enabled());
  EXPECT_EQ(IFO_main().Combo1()->Text(), Win(made.files.front()));
  // Stopped before any events are handled, so the job does not start inside the test process.
  IFO_main().Timer3()->SetEnabled(false);  // the run itself is the test above
  IFO_main().Unload();
  // The command line is still the same. What keeps the timer off now is that the run was already
  // given out.
  IFO_main().Load();
  EXPECT_FALSE(IFO_main().Timer3()->Enabled());
  EXPECT_EQ(IFO_main().Combo1()->Text(), "");
  IFO_main().Unload();
  // The command line belongs to the whole process and would otherwise be seen by later tests.
  vb::SetCommandLine("");
}

TEST_F(DropMode, RefusedDropGivesItsMessagesAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& folder)> make;  // returns the dropped path
    std::vector<std::string> messages;
    const char* firstTitle;
    bool armed;  // the run still comes 100 ms later (and finds no input)
  };
  const Case cases[] = {
      {"no pack header",
       [](const std::string& folder) {
         TestVobSet set;
         set.fault = vobmux::Fault::NoPackHeader;
         return MakeTestVobSet(folder, set).files.front();
       },
       {"You got a bad VOB file, Please confirm your VOB file !!!"}, "Message", false},
      {"a video the probe cannot describe (square pixels)",
       [](const std::string& folder) {
         fs::create_directories(folder);
         const std::string vob = folder + "/square.vob";
         intake_test::WritePacks(vob, {intake_test::NavPack(),
                                       intake_test::PesPack(0xE0, std::vector<uint8_t>(13, 0xFF),
                                                            intake_test::SequenceHeader(640, 480, 1, 4))});
         return vob;
       },
       {"There are system errors, please check your system!!!"}, "Message", false},
      {"no such file",
       [](const std::string& folder) {
         fs::create_directories(folder);
         return folder + "/gone.vob";
       },
       {" This is not file name, Please put a file name !!!", "Please select VOB file!"}, "MsgBox Demonstration",
       true},
      {"a name that does not end in vob",
       [](const std::string& folder) {
         auto made = MakeTestVobSet(folder, TestVobSet{});
         const std::string mpg = folder + "/clip.mpg";
         fs::rename(made.files.front(), mpg);
         return mpg;
       },
       {" This is not a VOB file, Please put a VOB file !!!", "Please select VOB file!"}, "Detecting VOB file", true},
      {"a VOB on a DVD-ROM drive: its folder cannot be the output",
       [this](const std::string& folder) {
         MakeTestVobSet(folder, TestVobSet{});
         // The link "e:" gives the drive its content and "e::" names its device. With an optical
         // device there the letter counts as a DVD-ROM drive, though its files lie in an ordinary
         // folder.
         fs::create_symlink(folder, Home() + "/dosdevices/e:");
         fs::create_symlink("/dev/sr0", Home() + "/dosdevices/e::");
         return std::string("E:\\DVD_kel.vob");
       },
       {"This is a CDROM or DVDROM, it cannot be output directory!"}, "Message", true},
      {"a VOB of 1 GB (sparse): the image could not hold it",
       [](const std::string& folder) {
         TestVobSet set;
         set.files = 2;
         auto made = MakeTestVobSet(folder, set);
         // Makes the second file 1,073,741,824 bytes long without filling them. The first file is
         // the one dropped, so the size check has to look at the rest of the set too.
         fs::resize_file(made.files.back(), uintmax_t(1) << 30);
         return made.files.front();
       },
       {"VTS_01_2.VOB is 1 GB or larger, a DVD image cannot hold it!"}, "Message", false},
      {"ten VOB files: the image could not hold them",
       [](const std::string& folder) {
         TestVobSet set;
         set.cells = 10;
         set.files = 10;
         return MakeTestVobSet(folder, set).files.front();
       },
       {"There are more than 9 title VOB files in 'VIDEO_TS' directory, a DVD image cannot hold them!"}, "Message",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The position of the case in the table gives it a folder of its own. This works because c
    // refers to the table entry and is not a copy.
    const std::string folder = Tmp() + "/" + std::to_string(&c - cases);
    vb::SetCommandLine(c.make(folder));
    // BoxTexts must hold the boxes of this case alone, since the whole list is compared below.
    script_.log.clear();
    // One answer for each expected box, queued before Load because boxes can come up during it.
    for (size_t i = 0; i < c.messages.size(); ++i) Answer(vb::vbOK);
    IFO_main().Load();
    EXPECT_EQ(IFO_main().Timer3()->Enabled(), c.armed);
    // Handles events so that an armed Timer3 can fire. The boxes from that run join those from
    // Load; for an unarmed case the wait shows that nothing more comes.
    vb::WaitWithEvents(100 * 1000);
    EXPECT_EQ(BoxTexts(), c.messages);
    // Stops the test here when no box was shown, since front() needs one.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().front().title, c.firstTitle);
    EXPECT_EQ(Boxes().front().style & 0xF0, vb::vbExclamation);
    EXPECT_FALSE(IFO_main().Timer3()->Enabled());
    EXPECT_FALSE(fs::exists(folder + "/VIDEO_TS")) << "nothing is written";
    IFO_main().Unload();
    // Without this the next case would count as a second run in the same process, and its load
    // would not arm the timer.
    ResetDropModeForTests();
  }
  vb::SetCommandLine("");
}

// The drop-mode limit counts the characters of the name, not its UTF-8 bytes.
TEST_F(DropMode, NameLengthIsCountedInCharacters) {
  struct Case {
    const char* base;
    bool tooLong;
  };
  // The names get ".vob" added, so "vid\xC3\xA9o123" is 8 + 4 = 12 characters and just fits; one
  // more digit makes 13 and is refused. A count of bytes would refuse the first two.
  for (const Case& c : {Case{"vid\xC3\xA9o123", false},                                      // 12 characters, 13 bytes
                        Case{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D", false},  // 10 characters, 22 bytes
                        Case{"vid\xC3\xA9o1234", true}}) {                                   // 13 characters
    SCOPED_TRACE(c.base);
    // The flag and the byte length give the folders "09", "018" and "110", so the sets do not mix.
    const std::string folder = Tmp() + "/" + std::to_string(c.tooLong) + std::to_string(std::strlen(c.base));
    TestVobSet set;
    set.baseName = c.base;
    auto made = MakeTestVobSet(folder, set);
    vb::SetCommandLine(made.files.front());
    script_.log.clear();
    if (c.tooLong) Answer(vb::vbOK);
    IFO_main().Load();
    // A name within the limit must bring no box at all, and no answer is queued for one.
    EXPECT_EQ(BoxTexts().size(), c.tooLong ? 1u : 0u) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(IFO_main().Timer3()->Enabled(), !c.tooLong);
    IFO_main().Timer3()->SetEnabled(false);
    IFO_main().Unload();
    ResetDropModeForTests();
  }
  vb::SetCommandLine("");
}

// A settings file that cannot give the lines start-up needs stops the start
// with a message naming it, and the operator finds it as it was.
TEST_F(DropMode, DamagedParameterKeeperStopsTheStartAndStaysAsItIs) {
  struct Case {
    const char* what;
    std::string bytes;  // empty with folder: a folder of that name
    bool folder;
  };
  // The junk text is given with its length, because it contains zero bytes and would otherwise end
  // at the first of them.
  const Case cases[] = {
      {"empty", "", false},
      {"CR only", "\r", false},
      {"a folder", "", true},
      {"junk", std::string("\x89PNG\r\n\x1a\n\0\0\xff\n\n\n\n\n\n\n\n", 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Tmp() + "/" + std::to_string(&c - cases), home = root + "/home";
    const std::string keeper = home + "/parameter_keeper";
    fs::create_directories(home);
    if (c.folder) fs::create_directories(keeper);
    else std::ofstream(keeper, std::ios::binary) << c.bytes;
    Station station;
    StartStation(station, home, root + "/run", "");
    int status = WaitForEnd(station, 30);
    std::string log = ReadAll(station.log);
    // WaitForEnd returns -1 for a station that had to be stopped, so this separates an exit of its
    // own from a timeout and from death by a signal.
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_NE(log.find("Strell-DVD can not read its settings file\n" + Win(keeper) + "\nPlease restore it"),
              std::string::npos)
        << log;
    // The station must neither replace the damaged file with a good one nor remove a folder that
    // stands in its place.
    if (c.folder) EXPECT_TRUE(fs::is_directory(keeper));
    else EXPECT_EQ(ReadAll(keeper), c.bytes);
  }
}

// SIGTERM ends the station as Exit does, also while a modal dialog waits.
TEST_F(DropMode, TerminationSignalEndsTheStationCleanly) {
  const std::string home = Tmp() + "/home";
  KeepWorkFolder(home, Win(Tmp() + "/work/VIDEO_TS") + "\\");
  Station station;
  StartStation(station, home, Tmp() + "/run", "");
  ASSERT_TRUE(LogShows(station, "automation: click Virtual_drive_show", 30)) << ReadAll(station.log);
  // The log line tells of the click, not of an open dialog. The pause lets the dialog come up, so
  // that the signal arrives while it waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Sent directly and not through Stop, which would reap the process and lose the status that this
  // test needs.
  kill(station.pid, SIGTERM);
  int status = WaitForEnd(station, 20);
  std::string log = ReadAll(station.log);
  // WIFEXITED is false for a process that the signal itself killed, so a station without its own
  // handling of SIGTERM fails here.
  ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << "ended by the signal, not by itself\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("ending on a termination signal"), std::string::npos) << log;
}

// A work folder on a disk of its own below a mapped drive: its space is
// measured there, so the image stage refuses before it writes a byte.
TEST_F(DropMode, SmallWorkDiskGivesTheSpaceMessageBeforeAnyWrite) {
  const std::string root = Tmp(), home = root + "/home", in = root + "/in";
  // 4 << 20 is 4,194,304 bytes. The disk is declared before the station, so the station is
  // destroyed first and no longer uses the disk when it goes away.
  SmallDisk small(root + "/small", 4 << 20);
  if (!small.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string work = root + "/small/VIDEO_TS";
  fs::create_directories(work);
  // The media and the VIDEO_TS folder made from it lie outside the small disk, so the earlier
  // stage has room and the image is what does not fit.
  auto made = MakeTestVobSet(in, TestVobSet{});
  KeepWorkFolder(home, Win(work) + "\\");
  Station station;
  StartStation(station, home, root + "/run", made.files.front());
  bool told = LogShows(station, "You don't have enough disk space to create a DVD Image file!", 120);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  station.Stop();
  std::string log = ReadAll(station.log);
  ASSERT_TRUE(told) << log;
  EXPECT_EQ(log.find("Interal error UDF-001."), std::string::npos) << log;
  std::vector<std::string> left;
  // Lists the top of the small disk as well, since a partial file could be left beside the work
  // folder and not in it.
  for (auto& e : fs::directory_iterator(root + "/small")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"VIDEO_TS"});
  EXPECT_TRUE(fs::is_empty(work)) << "nothing of an image";
}
