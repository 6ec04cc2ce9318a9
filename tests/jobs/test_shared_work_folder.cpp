// The job's erase of the work folder and its lock against a second station:
// an erase that cannot do its work fails the job before anything starts, and
// a folder another station's job holds keeps that job's files whole.
#include <filesystem>
#include <fstream>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/job_members.h"
#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "ifo/output_lock.h"
#include "job_fixture.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;
const std::string kInternal = "Interal error Start-001.";

class SharedWorkFolder : public JobTest {
protected:
  std::string EraseQuestion() const {
    return "All your files will be erased under work directory: (" + WorkWin() + ") !?";
  }
  // Nothing of the job ran: no stage text, no image, no record, the window idle.
  void ExpectNothingDone() {
    auto& m = DVD_KEL_main();
    EXPECT_EQ(StageTexts(), (Texts{"", "", "", ""}));
    EXPECT_EQ(NewLogKinds(), Texts{});
    EXPECT_FALSE(fs::exists(WorkHost() + "/DVD_kel.dvi"));
    EXPECT_FALSE(fs::exists(WorkHost() + "/VIDEO_TS.IFO"));
    EXPECT_EQ(m.Command1()->Caption(), "New job");
    EXPECT_TRUE(m.Command1()->isEnabled());
    EXPECT_EQ(m.Freeze_exit, vbFalse);
  }
};

TEST_F(SharedWorkFolder, AnEraseThatCannotListOrDeleteFailsTheJobBeforeItStarts) {
  Choose({.write = false});
  const std::string work = WorkHost();

  // A work folder that cannot be listed is not taken for an empty one.
  const std::string loop = Tmp() + "/loop";
  fs::create_symlink(loop, loop);
  work_directory().work_directory = Win(loop) + "\\";
  DVD_KEL_main().Directory_Encoding_vob_files = Win(loop) + "\\";
  AnswerConfirmation(1);
  Answer(vb::vbOK);
  RunWholeJob();
  EXPECT_EQ(BoxTexts(), Texts{kInternal});
  EXPECT_EQ(JobAbortFlag, -1);
  ExpectNothingDone();

  // A file the erase cannot delete.
  script_.log.clear();
  JobAbortFlag = 0;
  work_directory().work_directory = WorkWin();
  DVD_KEL_main().Directory_Encoding_vob_files = WorkWin();
  for (const char* name : {"old.vob", "old.IFO"}) std::ofstream(work + "/" + name) << "x";
  Immutable pinned(work + "/old.IFO");
  if (!pinned.Set()) GTEST_SKIP() << "this file system cannot make a file immutable";
  AnswerConfirmation(1);
  Answer(vb::vbYes);
  Answer(vb::vbOK);
  RunWholeJob();
  EXPECT_EQ(BoxTexts(), (Texts{EraseQuestion(), kInternal}));
  EXPECT_EQ(JobAbortFlag, -1);
  EXPECT_TRUE(fs::exists(work + "/old.IFO"));
  ExpectNothingDone();
}

// A second station on the same work folder: while the first one's job holds
// it, this one's job is refused before it erases or writes anything there.
TEST_F(SharedWorkFolder, AJobOnAFolderAnotherStationHoldsIsRefusedBeforeItWrites) {
  const std::string work = WorkHost();
  const std::string busy = WorkWin() + kOutputFolderBusy;
  const Texts firstJobs = {"VIDEO_TS.IFO", "VTS_01_0.IFO", "VTS_01_1.VOB", "VOB_SAD.ifo", "DVD_kel.dvi"};
  auto plant = [&] {
    for (const std::string& name : firstJobs) std::ofstream(work + "/" + name) << "first " << name;
  };
  auto expectFirstJobsFilesWhole = [&] {
    for (const std::string& name : firstJobs) EXPECT_EQ(ReadAll(work + "/" + name), "first " + name) << name;
  };
  Choose({.write = false});

  // Held when the job starts: the erase question is not even asked.
  {
    plant();
    NameHeldElsewhere other(OutputFolderLockName(WorkWin()));
    AnswerConfirmation(1);
    Answer(vb::vbOK);
    RunWholeJob();
    EXPECT_EQ(BoxTexts(), Texts{busy});
    expectFirstJobsFilesWhole();
    EXPECT_EQ(StageTexts(), (Texts{"", "", "", ""}));
  }

  // Taken by the other station while this one records: stage 2 is refused
  // before its first file, the other job's files stay as they are, no image.
  for (const std::string& name : firstJobs) fs::remove(work + "/" + name);
  fs::remove(work + "/.VIDEO_TS.IFO.lock");  // a station that ends cleanly takes its lock file away
  script_.log.clear();
  std::optional<NameHeldElsewhere> other;
  At([] { return DVD_KEL_main().Processing_ID_number == 1 && DVD_KEL_main().Encoding_time != "0"; },
     [&] {
       plant();
       other.emplace(OutputFolderLockName(WorkWin()));
     });
  AnswerConfirmation(1);
  Answer(vb::vbOK);
  RunWholeJob();
  EXPECT_EQ(BoxTexts(), Texts{busy});
  expectFirstJobsFilesWhole();
  EXPECT_NE(StageTexts()[1], "Finished");
  EXPECT_EQ(NewLogKinds(), Texts{});
  EXPECT_FALSE(fs::exists(work + "/VTS_01_0.BUP"));
  other.reset();

  // Once the other station has let go, the next job runs.
  script_.log.clear();
  for (const std::string& name : firstJobs) fs::remove(work + "/" + name);
  AnswerConfirmation(1);
  Answer(vb::vbYes);
  RunWholeJob();
  EXPECT_EQ(BoxTexts(), Texts{EraseQuestion()});
  EXPECT_EQ(StageTexts()[2], "Finished");
  EXPECT_TRUE(fs::exists(work + "/DVD_kel.dvi"));
}

// Another station recording into the folder (its recording's name held): this
// station's job does not erase that recording, it is refused as on a held folder.
TEST_F(SharedWorkFolder, AJobOnAFolderAnotherStationRecordsIntoIsRefused) {
  const std::string recording = WorkHost() + "/DVD_kel.vob";
  std::ofstream(recording) << "being recorded";
  Choose({.write = false});
  NameHeldElsewhere other(WorkWin() + "DVD_kel.vob");
  AnswerConfirmation(1);
  Answer(vb::vbOK);
  RunWholeJob();
  EXPECT_EQ(BoxTexts(), Texts{WorkWin() + kOutputFolderBusy});
  EXPECT_EQ(ReadAll(recording), "being recorded");
  EXPECT_EQ(StageTexts(), (Texts{"", "", "", ""}));
}

// While this station records, and until the image of its recording is
// built, the recording's name is held as an image name is: a second station
// starting on the same folder leaves that recording be.
TEST_F(SharedWorkFolder, TheRecordingIsHeldFromItsRecordingToItsImage) {
  const std::string lockFile = WorkHost() + "/.DVD_kel.vob.lock";
  auto heldHere = [&] {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  };
  Choose({.write = false});
  bool recording = false, imaging = false;
  At([] { return DVD_KEL_main().Processing_ID_number == 1 && DVD_KEL_main().Encoding_time != "0"; },
     [&] { recording = heldHere(); });
  At([] { return DVD_KEL_main().Processing_ID_number == 3; }, [&] { imaging = heldHere(); });
  AnswerConfirmation(1);
  RunWholeJob();
  EXPECT_TRUE(recording);
  EXPECT_TRUE(imaging);
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(StageTexts()[2], "Finished");
  EXPECT_FALSE(fs::exists(lockFile)) << "let go with the job";
}

}  // namespace
