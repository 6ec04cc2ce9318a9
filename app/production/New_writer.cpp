/*
 * Carries one action on one disc from the operator's prompt to the reported outcome. RunWriteStage
 * settles which disc is in hand and counts it, then RunAction loads the tray, starts the recording
 * or verification and turns its result into texts. The two operations poll the library themselves
 * and hand their result back through exit_code and end_processing of the main window's state, so
 * both must be reset before another action. Exceptions from the library's recording and
 * verification calls are swallowed there, while those from other steps reach the trap of
 * RunWriteStage.
 */
#include "production/New_writer.h"

#include <cstdio>
#include <exception>

#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/production_console.h"
#include "common/settings_state.h"
#include "common/shared_state.h"
#include "common/stage_report.h"
#include "common/traps.h"
#include "formats/keeper_line.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "production/DVD_DLL_Example.h"
#include "production/RecordingStatus.h"
#include "production/disc_counter.h"
#include "production/UDF_COPY.h"
#include "production/recorder_link.h"

namespace {

enum : int { TestAction = 1, VerifyAction = 2, WriteAction = 3 };
// States answered by the library's status calls. LeadIn, Writing and LeadOut mean a recording
// still runs; 0 is what the readers below give when the query throws, and a negative state is
// passed on as a failure code.
enum : int32_t { LeadIn = 2, LeadOut = 3, Writing = 4, Finished = 5, Verifying = 6, Verified = 7 };

constexpr int kPollMs = 50;
constexpr int kInfoBuffer = 255;
constexpr const char* kDriveRunning = "DVD-R drive is running, Please wait...";

// The order is fixed by the codes: entry 0 belongs to -1 and the last, entry 26, to -27. An entry
// inserted in the middle would shift the text of each code after it.
const char* const kFailureTexts[] = {
    " Operation failed!",
    " Invalid drive number!",
    " Failed to open file",
    " Failed to start reading thread!",
    " Failed to start writing thread!",
    " Failed to start recording thread!",
    " Failed to start verifying thread!",
    " Failed to to eject drive!",
    " Failed to load drive!",
    " Failed to cancel burning!",
    " Failed to create circular buffer!",
    " Failed to send writing parameters!",
    " Failed to reserve UDA!",
    " Failed to create event!",
    " Failed to create filling object!",
    " Failed to create filling thread!",
    " Failed to create writing thread!",
    " Failed to create verifying thread!",
    " Can not cancel during lead in!",
    " Can not cancel during lead out!",
    " File has zero size!",
    " Recording failed!",
    " Recording canceled!",
    " Verify canceled!",
    " Verify failed!",
    " Can not get drive capacity!",
    " Total block don't match!",
};

// Inside the two operations a failing statement is passed over: only the
// library's results decide the outcome.
template <class F>
void Try(F&& statement) {
  // A result variable set inside the statement keeps its earlier value when the call throws, so
  // callers start it at a value that means failure, such as 0 for started.
  try {
    statement();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "disc writing: %s\n", e.what());
  }
}

std::string Num(double v) { return keeper::NumberText(v); }

std::string DiscText(double number, double total) { return "Disc:" + Num(number) + " of " + Num(total); }

bool AskForBlankDisc(double number, double total) {
  return vb::MsgBox("Ensure a blank DVD-R disc is inserted into the drive! " + DiscText(number, total), vb::vbYesNo) !=
         vb::vbNo;
}

// The last copy of a new job is in hand: counters and flags ready for the next.
void ResetNewJob() {
  // Runs when the last copy is counted, before its action starts. The remaining count goes back to
  // the kept total, and real_copy_num_new becomes 0, which the status window shows as the last
  // disc.
  auto& main = DVD_KEL_main_state();
  auto& copies = UDF_COPY_state();
  Advanced_table_state().DVD_write_flag_M = vbTrue;
  main.write_only_flag = main.write_only_permit = main.New_job_begin = vbFalse;
  main.Start_ready = main.write_counter_flag = main.New_job_finished = vbFalse;
  Advanced_table_state().temp_check2 = 1;
  copies.real_copy_num_new = 0;
  copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new;
}

// The copy session ends before its next disc: nothing more is written.
void EndCopySession() {
  // Serves both a declined prompt and an image that cannot be opened. With declined set and inHand
  // cleared, the plan no longer offers a disc to act on.
  auto& main = DVD_KEL_main_state();
  auto& copies = UDF_COPY_state();
  Job_discs().declined = true;
  Job_discs().inHand = false;
  copies.Copy_dvd_disc_mum = 0;
  copies.real_copy_num = 0;
  Keep_copy_info_state().DVD_copy_flag = main.write_only_flag = main.write_only_permit = vbFalse;
  Stages().SetStageStatus(StageReport::DiscWriting, "Stopped");
  Advanced_table_state().temp_check2 = 0;
}

// Step 2: the next disc of a copy session is asked for and counted; false when
// the operator declined it.
bool TakeCopySessionDisc() {
  auto& main = DVD_KEL_main_state();
  auto& copies = UDF_COPY_state();
  auto& plan = Job_discs();
  // Raised before the prompt, because the prompt names the disc being asked for: after the first
  // of three copies it reads "Disc:2 of 3".
  plan.disc += 1;
  plan.counted = false;
  copies.real_copy_num = plan.disc;
  if (!AskForBlankDisc(plan.disc, plan.copies)) {
    EndCopySession();
    return false;
  }
  plan.inHand = plan.counted = true;
  // Copies left after this one: with three copies and disc 2 in hand, 1 remains.
  copies.Copy_dvd_disc_mum = plan.copies - plan.disc;
  // The flags fall before the last disc is written, but DVD_copy_flag stays set until
  // RunWriteStage has finished, since the status window uses it to choose the copy session's
  // counters.
  if (plan.LastDisc()) {
    main.write_only_flag = main.write_only_permit = vbFalse;
    copies.real_copy_num = 0;
    Advanced_table_state().temp_check2 = 0;
  }
  return true;
}

// Step 3, first form: the write stage asks for the next disc of a new job;
// false when the operator declined it.
bool TakeNewJobDisc() {
  auto& main = DVD_KEL_main_state();
  auto& copies = UDF_COPY_state();
  auto& props = Advanced_table_state();
  auto& plan = Job_discs();
  plan.disc += 1;
  // Asking does not count the disc; clearing this lets CountNewJobDisc do so once the operator has
  // agreed.
  plan.counted = false;
  copies.real_copy_num_new = plan.disc;
  main.write_counter_flag = main.New_job_begin = vbTrue;
  if (!AskForBlankDisc(plan.disc, plan.copies)) {
    plan.declined = true;
    // A refusal drops the job's progress: the remaining count returns to the kept total and the
    // start and write flags are cleared.
    copies.Copy_dvd_disc_mum_new = copies.Copy_dvd_disc_mum_keep_new;
    copies.real_copy_num_new = 0;
    props.DVD_write_flag_M = vbTrue;
    main.write_only_flag = main.write_only_permit = main.New_job_begin = vbFalse;
    main.write_counter_flag = main.Start_ready = main.New_job_finished = vbFalse;
    Stages().SetStageStatus(StageReport::DiscWriting, "Stopped");
    props.temp_check2 = 1;
    return false;
  }
  plan.inHand = true;
  return true;
}

// The disc in hand counted against the new job's copies, once, whichever of
// its actions comes first; the last one readies the counters for the next job.
void CountNewJobDisc() {
  auto& plan = Job_discs();
  // A disc may be tested, written and verified in separate calls; without this guard each of them
  // would recompute the counters, and on the last disc repeat the reset.
  if (plan.counted) return;
  plan.counted = true;
  DVD_KEL_main_state().New_job_begin = vbTrue;
  UDF_COPY_state().Copy_dvd_disc_mum_new = plan.copies - plan.disc;
  // Must come last: ResetNewJob overwrites both New_job_begin and the remaining count set just
  // above.
  if (plan.LastDisc()) ResetNewJob();
}

// Steps 4 to 6: the action and its outcome; returns the work-status text shown.
std::string RunAction(int action) {
  auto& main = DVD_KEL_main_state();
  auto& report = Stages();
  // The tray is closed first, and the delay then gives the drive time before the library is
  // called; a verification waits four times as long as a test or a write.
  EjectOrLoadTray(vbFalse);
  report.SetWorkStatus(kDriveRunning);
  Production_console().Delay(action == VerifyAction ? 40000 : 10000);
  report.SetWorkStatus(action == TestAction ? "Testing..." : action == VerifyAction ? "Verifying..." : "Writing...");
  if (action == VerifyAction) VerifyDiscAgainstImage(SelectedDriveIndex());
  else RecordImageToDisc(SelectedDriveIndex(), ToFlag(action == TestAction));

  report.SetProgressVisible(true);
  // Both operations set end_processing on each of their return paths, so after a normal return
  // this loop ends at once.
  while (main.end_processing == vbFalse) {
    vb::DoEvents();
    vb::Sleep(10);
  }

  std::string line;
  // Zero is the one success value. A failure text is built in two parts: code -23 gives "Operation
  // failed Recording canceled!".
  if (main.exit_code != 0) {
    if (action == WriteAction) LogDiscWriteFailed();
    report.SetStageStatus(StageReport::DiscWriting, "Not completed");
    line = "Operation failed";
    report.SetWorkStatus(line);
    line += WriteFailureText(main.exit_code);
    report.SetWorkStatus(line);
  } else {
    report.SetStageStatus(StageReport::DiscWriting, "Finished");
    line = action == TestAction     ? "DVD-R disc has been tested successfully!"
           : action == WriteAction ? "DVD-R disc has been written successfully!"
                                   : "DVD-R disc has been verified successfully!";
    report.SetWorkStatus(line);
    // Only real writes are logged, as here and in the failure branch; tests and verifications
    // leave no record.
    if (action == WriteAction) LogDiscWritten();
  }
  return line;
}

// Step 7 for a write after a failure: the retry box for the disc in hand;
// true for Yes.
bool OfferRetry() {
  const auto& plan = Job_discs();
  const std::string text =
      "Writing failed! Ensure a blank DVD-R disc is inserted into the drive! Do you want try again? ";
  return vb::MsgBox(text + DiscText(plan.disc, plan.copies), vb::vbYesNo) == vb::vbYes;
}

StageOutcome Trap(const std::exception& e) {
  NoteTrapCause("disc writing", e);
  vb::MsgBox("Interal error Writing-001.", vb::vbExclamation, "Message");
  JobAbortFlag = -1;
  return StageOutcome::Failed;
}

int32_t ReadRecordingState(int32_t drive, int32_t* percent) {
  // A query that throws yields 0, which is no running state, so the polling loops end instead of
  // spinning on a dead library.
  int32_t state = 0;
  Try([&] { state = Recorder().GetRecordingStatus(drive, percent); });
  return state;
}

int32_t ReadVerifyState(int32_t drive, int32_t* percent) {
  int32_t state = 0;
  Try([&] { state = Recorder().GetVerifyStatus(drive, percent); });
  return state;
}

void PollPause() {
  // The events handled here let a click on Cancel reach its handler while the operation is being
  // polled.
  vb::Sleep(kPollMs);
  vb::DoEvents();
}

// Lead-in and lead-out run to their end: a cancel asked for meanwhile is
// refused and forgotten.
int32_t WaitOutPhase(int32_t drive, int32_t phase, const char* refusal) {
  RecordingStatusForm& status = RecordingStatus();
  // Starting from the phase itself makes the loop pause once before its first query. It returns
  // the first state that differs, be it the next phase or an error.
  int32_t percent = 0, state = phase;
  while (state == phase) {
    if (IsCancelRequested(status)) {
      vb::MsgBox(refusal, vb::vbOKOnly);
      // Without this the refusal box would come back on each poll.
      status.bCancel = vbFalse;
    }
    PollPause();
    state = ReadRecordingState(drive, &percent);
  }
  return state;
}

}  // namespace

std::string WriteFailureText(int32_t code) {
  // Code -1 picks entry 0 and -27 entry 26; anything outside that range would index past the table
  // and gets the general text.
  if (code <= -1 && code >= -27) return kFailureTexts[-code - 1];
  return "Operation failed!";
}

void EjectOrLoadTray(Flag eject) {
  // Neither this nor the library call is wrapped in Try: with no recorder listed, the exception
  // ends the stage through its trap.
  int32_t drive = SelectedDriveIndex();
  if (eject) Recorder().EjectDrive(drive);
  else Recorder().LoadDrive(drive);
}

void RecordImageToDisc(int32_t drive, Flag test) {
  auto& main = DVD_KEL_main_state();
  RecorderApi& rec = Recorder();
  int32_t started = 0;
  // A call that throws leaves started at 0, which is then reported as -1 like a refusal by the
  // library.
  Try([&] { started = rec.RecordImage(ImageFileName, drive, test ? -1 : 0, 0); });
  if (started != 1) {
    // A library that answers 0 has not started anything: that is no success.
    main.exit_code = started == 0 ? -1 : started;
  } else {
    char vendor[kInfoBuffer + 1], product[kInfoBuffer + 1];
    std::fill(vendor, vendor + kInfoBuffer, ' ');
    std::fill(product, product + kInfoBuffer, ' ');
    vendor[kInfoBuffer] = product[kInfoBuffer] = '\0';
    int32_t bus = 0, id = 0, known = 0;
    Try([&] { known = rec.GetRecorderInfo(drive, vendor, sizeof vendor, product, sizeof product, &bus, &id); });
    if (known != 1) {
      // The recording already runs: it is cancelled before the box holds the
      // station, and one that could not be cancelled counts as it ends.
      int32_t cancelled = 0;
      Try([&] { cancelled = rec.CancelRecording(drive); });
      vb::MsgBox("Unable to query recorder!", vb::vbOKOnly);
      main.exit_code = -1;
      // Zero also covers a cancel call that threw. The recording is then followed to its end, and
      // only the Finished state turns the failure into a success.
      if (cancelled == 0) {
        int32_t percent = 0, state = ReadRecordingState(drive, &percent);
        while (state == LeadIn || state == Writing || state == LeadOut) {
          PollPause();
          state = ReadRecordingState(drive, &percent);
        }
        if (state == Finished) {
          Try([&] { rec.EjectDrive(drive); });
          main.exit_code = 0;
        }
      }
      main.end_processing = vbTrue;
      return;
    }
    RecordingStatusForm& status = RecordingStatus();
    // The window is only a display: if it cannot be loaded, the recording goes on and is polled
    // all the same.
    Try([&] {
      status.Load();
      status.driveName()->SetCaption(RecorderText(vendor, sizeof vendor) + " " + RecorderText(product, sizeof product) +
                                     " on BUS " + std::to_string(bus) + " with ID " + std::to_string(id));
    });
    int32_t percent = 0;
    int32_t state = ReadRecordingState(drive, &percent);
    if (state == LeadIn) {
      Try([&] { status.SetStatusAsLeadIn(); });
      WaitOutPhase(drive, LeadIn, "You can't cancel during the lead-in period.");
      // WaitOutPhase keeps its own percentage, so the state is read again to fill the one used by
      // the loop below.
      state = ReadRecordingState(drive, &percent);
      int32_t shown = 0;
      while (state == Writing) {
        // Redraws only when the figure grows. At 0 percent nothing is drawn, so the lead-in text
        // stays until the first whole percent.
        if (percent > shown) {
          Try([&] { status.UpdateUDAStatus(percent); });
          shown = percent;
        }
        PollPause();
        state = ReadRecordingState(drive, &percent);
        if (IsCancelRequested(status)) {
          int answer = vb::MsgBox("Your DVD disc will be damaged if you select <Yes>, Are you sure?", vb::vbYesNo);
          if (answer == vb::vbNo) {
            // Withdraws the request, so the question is not asked again until Cancel is pressed
            // once more.
            status.bCancel = vbFalse;
          } else if (answer == vb::vbYes) {
            int32_t cancelled = 0;
            Try([&] { cancelled = rec.CancelRecording(drive); });
            // The early return leaves exit_code as the caller set it; RunWriteStage sets -1, so a
            // cancelled write is reported as failed and can be retried.
            if (cancelled != 0) {
              Try([&] { status.Unload(); });
              main.end_processing = vbTrue;
              return;
            }
          }
        }
      }
      state = ReadRecordingState(drive, &percent);
      if (state == LeadOut) {
        Try([&] { status.SetStatusAsLeadOut(); });
        WaitOutPhase(drive, LeadOut, "You can't cancel during the lead-out period.");
      }
    }
    // Provisional: it says only that the library accepted the job. The query below keeps the 0 if
    // the state is Finished; otherwise a state of -22 becomes the code itself, and an idle 0
    // becomes -1.
    main.exit_code = 0;
  }
  int32_t percent = 0;
  int32_t state = ReadRecordingState(drive, &percent);
  if (state == Finished) Try([&] { rec.EjectDrive(drive); });
  else if (main.exit_code == 0) main.exit_code = state < 0 ? state : -1;  // a write that failed keeps its code
  main.end_processing = vbTrue;
  Try([&] { RecordingStatus().Unload(); });
}

void VerifyDiscAgainstImage(int32_t drive) {
  auto& main = DVD_KEL_main_state();
  RecorderApi& rec = Recorder();
  int32_t started = 0;
  // Follows the same pattern as the recording: 1 means started, and any other answer becomes the
  // failure code.
  Try([&] { started = rec.VerifyImage(ImageFileName, drive, 0); });
  if (started != 1) {
    main.exit_code = started == 0 ? -1 : started;
  } else {
    RecordingStatusForm& status = RecordingStatus();
    Try([&] { status.Load(); });
    int32_t percent = 0;
    int32_t state = ReadVerifyState(drive, &percent);
    if (state != Verifying) {
      // An idle state is no verification: never a success.
      main.exit_code = state == 0 ? -1 : state;
    } else {
      state = ReadVerifyState(drive, &percent);
      int32_t shown = 0;
      while (state == Verifying) {
        if (percent > shown) {
          Try([&] { status.UpdateUDAStatus(percent); });
          shown = percent;
        }
        PollPause();
        state = ReadVerifyState(drive, &percent);
        // Unlike a write, a verification is cancelled without a confirming question.
        if (IsCancelRequested(status)) {
          int32_t cancelled = 0;
          Try([&] { cancelled = rec.CancelVerify(drive); });
          if (cancelled != 0) {
            Try([&] { status.Unload(); });
            main.end_processing = vbTrue;
            return;
          }
        }
      }
      // Any other end leaves exit_code untouched, so the caller must have set it to a failure
      // value beforehand, as RunWriteStage does with -1.
      if (state == Verified) main.exit_code = 0;
    }
  }
  main.end_processing = vbTrue;
  Try([&] { RecordingStatus().Unload(); });
}

StageOutcome RunWriteStage() {
  auto& main = DVD_KEL_main_state();
  auto& session = Keep_copy_info_state();
  auto& plan = Job_discs();
  auto& report = Stages();
  try {
    report.SetStageStatus(StageReport::DiscWriting, "Processing...");
    // Failure is assumed until an operation proves otherwise, which covers the paths that return
    // without setting a code.
    main.exit_code = -1;
    const bool copySession = plan.kind == JobDiscsState::CopySession;
    if (copySession) {
      ImageFileName = session.DVD_copy_file_name;
      // A disc already in hand skips both the image check and the prompt.
      if (!plan.inHand) {
        // Nothing would reach a disc: no blank disc is asked for, no write logged.
        if (!IsDiscImageFile(ImageFileName)) {
          vb::MsgBox("The DVD image file " + ImageFileName + " can not be opened, no disc has been written!",
                     vb::vbExclamation, "Message");
          EndCopySession();
          return StageOutcome::Refused;
        }
        if (!TakeCopySessionDisc()) return StageOutcome::Refused;
      }
    } else {
      if (!plan.inHand && !TakeNewJobDisc()) return StageOutcome::Refused;
      // Also called for a disc that was in hand before this call; its own guard keeps that disc
      // from being counted twice.
      CountNewJobDisc();
    }

    // Read once, so a retry repeats the same action even if Process_ID changes while events are
    // handled.
    const int action = int(main.Process_ID);
    for (;;) {
      std::string line = RunAction(action);
      report.SetWorkStatus(line + (action == TestAction ? " and  " : " and ") + kDriveRunning);
      Production_console().Delay(2000);
      report.SetWorkStatus(" ");
      if (action == TestAction) Advanced_table_state().DVD_write_flag_M = vbFalse;
      // Opened before the retry question so the operator can change the disc; RunAction closes the
      // tray again. A retry keeps the disc number and does not count another copy.
      EjectOrLoadTray(vbTrue);
      if (action != WriteAction || main.exit_code == 0 || !OfferRetry()) break;
      // A retry is a new write: exit_code and end_processing as before a first one.
      main.exit_code = -1;
      main.end_processing = vbFalse;
    }
    // A copy session writes only: its last disc ends it, written or not.
    if (copySession && plan.LastDisc()) session.DVD_copy_flag = vbFalse;
    if (!copySession && plan.LastDisc()) main.New_job_finished = vbFalse;
    Production_console().Delay(2000);
    // Both values go back to their starting state because the wait loop of the next call tests
    // end_processing.
    main.exit_code = -1;
    main.end_processing = vbFalse;
    // inHand is left as it is: while it stays set, a following call works on the same disc without
    // a prompt.
    return StageOutcome::Done;
  } catch (const std::exception& e) {
    return Trap(e);
  }
}
