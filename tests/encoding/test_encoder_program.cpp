// The encoder control program as the station starts and links it: its states,
// what it records, and the start-up's side of it (readiness, clean-up, board
// model).
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "encoding_fixture.h"
#include "ifo/output_lock.h"
#include "outside_tools.h"
#include "platform/dde_link.h"
#include "platform/vb_app.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "settings/Advanced_table.h"

namespace fs = std::filesystem;

namespace {

// Lets events run until `done` holds or `realMs` have passed.
bool RunUntil(const std::function<bool()>& done, int realMs = 20000) {
  // The limit is real time, unaffected by vb::SetTimeScale. `done` is tested before the limit, so
  // a condition that already holds succeeds even with realMs at 0.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The helpers need StartEncoder to have run: Label1's link carries commands out and states in, and
// Label13 receives the error texts.
class EncoderProgram : public EncodingTest {
protected:
  // Throws vb::RuntimeError when the program refuses the command. A fault found after the command
  // was accepted comes through Label13 instead.
  void Send(const std::string& command) { dde::Link::Of(DVD_KEL_main().Label1()).Execute(command); }
  // The state arrives through the automatic link, so events must run while waiting.
  bool Reaches(const std::string& state) {
    return RunUntil([&] { return DVD_KEL_main().Label1()->Caption() == state; });
  }
  // A failed ASSERT here leaves only this helper, not the calling test, which goes on with its
  // next line.
  void Connect() {
    Send("EncodeEx:" + Win(Home()) + "\\Encoder.halv");
    ASSERT_TRUE(Reaches("Stdby_Enc_B")) << DVD_KEL_main().Label13()->Caption();
  }
};

// One system and sound format to record, with the picture height and audio codec that ffprobe must
// then report.
struct RecordCase {
  const char* name;
  bool pcm, pal;
  int height;
  const char* audio;
};

TEST_F(EncoderProgram, RecordsWholeVobuFilesOfTheProjectsSystem) {
  const RecordCase cases[] = {{"NTSC AC-3", false, false, 480, "ac3"}, {"PAL PCM", true, true, 576, "pcm_dvd"}};
  vb::SetTimeScale(10);
  // The program reads its settings as it starts, so they are written before StartEncoder. The
  // limit is small enough that about 8 s of video needs at least two files.
  EncoderSettings("max-file-bytes 1000000\n");
  StartEncoder();
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the case before would otherwise count as part of this recording. The program itself
    // is not restarted: connecting again with the new project switches the system.
    for (const std::string& f : Recorded()) fs::remove(f);
    WriteProject(WorkWin() + "DVD_kel.vob", c.pcm, c.pal);
    Connect();
    Send("ManualStart");
    ASSERT_TRUE(Reaches("Encoding_B"));
    const auto begun = std::chrono::steady_clock::now();
    vb::WaitWithEvents(8000);  // 8 s of video on the scaled clock
    Send("EncodeStop");
    ASSERT_TRUE(Reaches("End_Enc_B"));
    // The real time is measured because the waits for the states add to the nominal length: 0.85 s
    // real at a scale of 10 is 8.5 s of video.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() * 10;

    const std::vector<std::string> files = Recorded();
    ASSERT_GE(files.size(), 2u) << "the size limit splits the recording";
    EXPECT_EQ(WholeVobuProblems(files), "");
    double total = 0;
    for (const std::string& f : files) {
      EXPECT_LE(fs::file_size(f), 1000000u);
      outside::ProbeResult p = outside::Ffprobe(f);
      ASSERT_EQ(p.exitCode, 0) << p.raw;
      const outside::ProbeStream* v = p.Find("video");
      const outside::ProbeStream* a = p.Find("audio");
      ASSERT_TRUE(v && a) << p.raw;
      EXPECT_EQ(v->codec, "mpeg2video");
      EXPECT_EQ(v->height, c.height);
      EXPECT_EQ(a->codec, c.audio);
      total += p.duration;
    }
    // The split files are one recording, so their lengths are summed. One second of video is only
    // a tenth of a real second here, which is the room left for delays.
    EXPECT_NEAR(total, seconds, 1.0);
  }
  EXPECT_EQ(DVD_KEL_main().Label13()->Caption(), "");
  Send("Exit");
  EXPECT_TRUE(RunUntil([] { return !EncoderProgramRunning(); }));
}

TEST_F(EncoderProgram, RefusesWhatItCannotDo) {
  StartEncoder();
  const std::string project = Home() + "/Encoder.halv";
  fs::resize_file(project, 2000);
  // Send does not throw here: the command is accepted, and the fault in the project follows as
  // text in Label13.
  Send("EncodeEx:" + Win(project));
  ASSERT_TRUE(RunUntil([] { return DVD_KEL_main().Label13()->Caption() != ""; }));
  EXPECT_NE(DVD_KEL_main().Label13()->Caption().find("Project file error"), std::string::npos);
  EXPECT_EQ(DVD_KEL_main().Label1()->Caption(), "");
  // The same fault again is told again, though the value is the one held.
  DVD_KEL_main().Label13()->SetCaption("mine");
  // Setting an item to the value it holds does not normally reach a label, so the caption moving
  // off "mine" proves that the fault was sent anew.
  Send("EncodeEx:" + Win(project));
  EXPECT_TRUE(RunUntil([] { return DVD_KEL_main().Label13()->Caption() != "mine"; }));
  // A FIFO in the file's place is refused at once, not waited on.
  fs::remove(project);
  // Opening a FIFO for reading blocks until a writer comes, and none does, so a plain open would
  // hang the program.
  ASSERT_EQ(::mkfifo(project.c_str(), 0644), 0);
  DVD_KEL_main().Label13()->SetCaption("mine");
  Send("EncodeEx:" + Win(project));
  ASSERT_TRUE(RunUntil([] { return DVD_KEL_main().Label13()->Caption() != "mine"; }));
  EXPECT_NE(DVD_KEL_main().Label13()->Caption().find("Project file error"), std::string::npos);
  try {
    Send("Format C:");
    // Reached only if Send returns, that is, if the command was not refused.
    ADD_FAILURE() << "an unknown command was accepted";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.Number(), dde::ErrForeignRefused);
  }
}

TEST_F(EncoderProgram, StartLinksAndReadsTheBoardModel) {
  struct Case {
    std::string productId, boardType;
  };
  // A product id with a known name gives that name, as 3 gives BoardModelNames[3]. "12" and "X"
  // come back as the text that was sent.
  const Case cases[] = {{"3", BoardModelNames[3]}, {"12", "12"}, {"X", "X"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productId);
    EncoderSettings("product-id " + c.productId + "\n");
    // Cleared so that the check below proves that StartEncoder sets it.
    DVD_KEL_main().Encoder_init_first = vbFalse;
    StartEncoder();
    EXPECT_EQ(DVD_KEL_main().Encoder_board_type, c.boardType);
    EXPECT_EQ(DVD_KEL_main().Encoder_init_first, vbTrue);
    EXPECT_EQ(dde::Link::Of(DVD_KEL_main().Label1()).Mode(), dde::vbLinkAutomatic);
    EXPECT_EQ(dde::Link::Of(DVD_KEL_main().Label13()).Mode(), dde::vbLinkAutomatic);
    EXPECT_GT(DVD_KEL_main().mShell, 0);
    Send("Exit");
    // The program must be gone before the next turn, since a new product-id is read only at a
    // start.
    EXPECT_TRUE(RunUntil([] { return !EncoderProgramRunning(); }));
    Advanced_table().Unload();
  }
}

TEST_F(EncoderProgram, StartClearsOnlyTheStationsRecordingsOfAVideoTsFolder) {
  const std::string outside = Tmp() + "/keep.vob";
  // Case is ignored and digits may follow "DVD_kel", so "dvd_KEL13.VOB" goes. Other letters after
  // the name, as in "DVD_kelly.vob", or a further extension keep a file.
  const char* const gone[] = {"DVD_kel.vob", "DVD_kel2.vob", "dvd_KEL13.VOB"};
  const char* const kept[] = {"keep.vob", "B.VOB", "DVD_kelly.vob", "VTS_01_1.VOB", "C.IFO", "DVD_kel.vob.txt"};
  for (const char* name : gone) std::ofstream(WorkHost() + "/" + name) << "x";
  for (const char* name : kept) std::ofstream(WorkHost() + "/" + name) << "x";
  std::ofstream(outside) << "kept";
  // The link and the directory below have names that match, but neither is a regular file. Both
  // must stay, and so must the link's target.
  fs::create_symlink(outside, WorkHost() + "/DVD_kel3.vob");
  fs::create_directories(WorkHost() + "/DVD_kel4.vob");
  StartEncoder();
  for (const char* name : gone) EXPECT_FALSE(fs::exists(WorkHost() + "/" + name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(WorkHost() + "/" + name)) << name;
  EXPECT_TRUE(fs::is_symlink(WorkHost() + "/DVD_kel3.vob"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::is_directory(WorkHost() + "/DVD_kel4.vob"));
  ForgetEncoderProgramForTests();

  // Drop mode on the work folder's own recording: that set is read next, so it stays.
  for (const char* name : {"DVD_kel.vob", "DVD_kel2.vob"}) std::ofstream(WorkHost() + "/" + name) << "x";
  // The case differs from the file's name on purpose, and only the first file is named; the second
  // must stay as part of the same set.
  vb::SetCommandLine(WorkWin() + "dvd_kel.vob");
  StartEncoder();
  // Left set, drop mode would keep the files in the starts below and hide whether the held names
  // do.
  vb::SetCommandLine("");
  EXPECT_TRUE(fs::exists(WorkHost() + "/DVD_kel.vob"));
  EXPECT_TRUE(fs::exists(WorkHost() + "/DVD_kel2.vob"));
  ForgetEncoderProgramForTests();

  // A second station sharing the folder while the first records into it (the
  // recording's name held) or makes its title set and image (the folder held).
  for (const std::string& held : {WorkWin() + "DVD_kel.vob", OutputFolderLockName(WorkWin())}) {
    SCOPED_TRACE(held);
    // Each turn holds just one of the two names, so either alone must be enough to keep the
    // recordings.
    NameHeldElsewhere first(held);
    StartEncoder();
    EXPECT_TRUE(fs::exists(WorkHost() + "/DVD_kel.vob"));
    EXPECT_TRUE(fs::exists(WorkHost() + "/DVD_kel2.vob"));
    ForgetEncoderProgramForTests();
  }

  // Any other folder keeps its VOBs.
  const std::string other = Tmp() + "/movies";
  fs::create_directories(other);
  std::ofstream(other + "/DVD_kel.vob") << "x";
  // The file name matches, but the folder is not a VIDEO_TS, so nothing in it may be cleared.
  DVD_KEL_main().Directory_Encoding_vob_files = Win(other) + "\\";
  StartEncoder();
  EXPECT_TRUE(fs::exists(other + "/DVD_kel.vob"));
}

// A recording that cannot be deleted, or a work folder that cannot be listed,
// fails the start instead of passing for cleared.
TEST_F(EncoderProgram, StartFailsWhenItCannotClearTheRecordings) {
  const std::string recording = WorkHost() + "/DVD_kel.vob";
  std::ofstream(recording) << "x";
  {
    // The immutable flag stops even root from deleting the file, which plain permissions would
    // not.
    Immutable pinned(recording);
    // The skip ends the whole test, including the unlistable folder below.
    if (!pinned.Set()) GTEST_SKIP() << "this file system cannot make a file immutable";
    EXPECT_THROW(StartEncoder(), vb::RuntimeError);
    EXPECT_TRUE(fs::exists(recording));
  }
  ForgetEncoderProgramForTests();

  const std::string loop = Tmp() + "/loop/VIDEO_TS";
  fs::create_directories(Tmp() + "/loop");
  // A link to itself cannot be resolved by any user, so listing the folder fails. Its name still
  // ends in VIDEO_TS, which keeps it subject to clearing.
  fs::create_symlink(loop, loop);
  DVD_KEL_main().Directory_Encoding_vob_files = Win(loop) + "\\";
  EXPECT_THROW(StartEncoder(), vb::RuntimeError);
}

// A program that ends at once, or one slow to get ready: the start waits for
// it once, and a missing one is the start-up trap's.
TEST_F(EncoderProgram, ReadinessWaitEndsAndStartsOnce) {
  const std::string program = EncoderHost() + "/HvVencCtrl.exe";
  const std::string starts = Tmp() + "/starts";
  // The path is a link to the built program. Without the removal, the stream would write through
  // it and overwrite that program.
  fs::remove(program);
  std::ofstream(program) << "#!/bin/bash\necho started >> '" << starts << "'\nexit 1\n";
  fs::permissions(program, fs::perms::owner_all);
  // Must return without throwing, though the program has already ended; the checks below find no
  // board model and no link.
  StartEncoder();
  EXPECT_FALSE(EncoderProgramRunning());
  EXPECT_EQ(DVD_KEL_main().Encoder_board_type, "");
  EXPECT_EQ(dde::Link::Of(DVD_KEL_main().Label1()).Mode(), dde::vbLinkNone);

  fs::remove(program);
  // After a second's delay, exec replaces the shell, so the program keeps the process id that was
  // started. It also gets the script's path as its name and the same arguments.
  std::ofstream(program) << "#!/bin/bash\necho started >> '" << starts << "'\nsleep 1\nexec -a \"$0\" '"
                         << BinDir() << "/HvVencCtrl' \"$@\"\n";
  fs::permissions(program, fs::perms::owner_all);
  StartEncoder();
  EXPECT_TRUE(EncoderProgramRunning());
  EXPECT_EQ(DVD_KEL_main().Encoder_board_type, BoardModelNames[2]);
  std::ifstream in(starts);
  int lines = 0;
  for (std::string l; std::getline(in, l);) ++lines;
  // One line for each of the two starts; a second launch during the slow wait would have added a
  // third.
  EXPECT_EQ(lines, 2);

  fs::remove(program);
  // A missing program file does throw, unlike a program that starts and ends at once.
  EXPECT_THROW(StartEncoder(), vb::RuntimeError);
}

}  // namespace
