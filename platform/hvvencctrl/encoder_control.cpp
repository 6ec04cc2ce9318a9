/*
 * Runs the encoder's state machine behind a DDE server. Execute accepts or refuses a command at
 * once, while its effects come later through timers on the Qt event loop, as changes of CommandIF
 * or ErrorMes. The usual order is EncodeEx, which fills job_, then ManualStart, which creates
 * recorder_, then EncodeStop, which clears both. While recorder_ exists, pace_ calls Tick to bring
 * the written video up to the clock. The deferred steps test job_ and recorder_ again, since other
 * commands may have run in between.
 */
#include "platform/hvvencctrl/encoder_control.h"

#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/hvvencctrl/project_file.h"
#include "platform/regular_file.h"
#include "platform/vb_events.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

const std::string kCommandIF = "CommandIF", kErrorMes = "ErrorMes", kProductID = "ProductID";
const char* kStandby = "Stdby_Enc_B";
const char* kEncoding = "Encoding_B";
const char* kEnded = "End_Enc_B";
// How long the program takes to load a project and to start the board.
constexpr int kLoadMs = 300, kStartMs = 100;
// Writes of a recording come every half second of video on the scaled clock,
// and at least ten times a second; one write takes at most kWriteBudgetMs, the
// last one (the end of a recording) at most kEndBudgetMs.
int PaceMs() { return std::min(100, vb::ScaledMs(500)); }
constexpr int kWriteBudgetMs = 50, kEndBudgetMs = 2000;

}  // namespace

EncoderControl::EncoderControl(const std::string& hostFolder, EncoderSettings settings)
    : settings_(std::move(settings)), server_("HvVencCtrl", "MainControl", hostFolder) {
  // The items get their first values before Start begins to listen, so a client finds all three.
  server_.SetItem(kProductID, settings_.productId);
  server_.SetItem(kCommandIF, "");
  server_.SetItem(kErrorMes, "");
  server_.OnExecute = [this](const std::string& c) { return Execute(c); };
  pace_.setInterval(PaceMs());
  connect(&pace_, &QTimer::timeout, this, [this] { Tick(); });
}

bool EncoderControl::Start(std::string* error) { return server_.Listen(error); }

void EncoderControl::Terminate() {
  // Set before EndRecording, so that the close delay is skipped: its timer would not fire once the
  // event loop has ended.
  exiting_ = true;
  if (recorder_) EndRecording();
  QCoreApplication::quit();
}

void EncoderControl::Later(int designedMs, std::function<void()> f) {
  // Even a delay of 0 goes through the event loop, so f runs after the current command handler has
  // returned. With this as the context object, pending calls are dropped when the control is
  // destroyed.
  QTimer::singleShot(designedMs > 0 ? vb::ScaledMs(designedMs) : 0, this, std::move(f));
}

// An error is a new ErrorMes; it comes after the command's answer.
void EncoderControl::Report(const std::string& error) {
  std::fprintf(stderr, "HvVencCtrl: %s\n", error.c_str());
  Later(0, [this, error] { server_.SetItem(kErrorMes, error); });
}

bool EncoderControl::Execute(const std::string& command) {
  std::string name = command, argument;
  if (command.rfind("EncodeEx:", 0) == 0) {
    name = "EncodeEx";
    // "EncodeEx:" is 9 characters long; the rest is the path, passed on unchanged.
    argument = command.substr(9);
  } else if (name != "ManualStart" && name != "EncodeStop" && name != "Exit") {
    return false;
  }
  if (exiting_ || settings_.refuse.count(name)) return false;
  // Each command starts afresh: an error told before may be told again.
  server_.SetItemQuietly(kErrorMes, "");
  if (settings_.exit.count(name)) {
    // _exit skips destructors and EndRecording, so a running recording is left unfinished, as in a
    // crash.
    Later(0, [] { _exit(3); });
    return true;
  }
  if (auto e = settings_.error.find(name); e != settings_.error.end()) {
    Report(e->second);
    return true;
  }
  // Accepted, but nothing is scheduled, so a client waiting for the new state waits in vain.
  if (settings_.hang.count(name)) return true;

  if (name == "EncodeEx") {
    if (recorder_) {
      Report("KQ-controller is encoding");
      return true;
    }
    Load(argument);
  } else if (name == "ManualStart") {
    if (recorder_) return true;
    // job_ is filled at once but the standby state follows after kLoadMs, so a ManualStart right
    // after the first EncodeEx is accepted and then answered by an error.
    if (server_.Item(kCommandIF) != kStandby || !job_) {
      Report("KQ-controller is not standing by");
      return true;
    }
    Later(kStartMs, [this] { BeginRecording(); });
  } else if (name == "EncodeStop") {
    Later(0, [this] { EndRecording(); });
  } else {  // Exit
    // From here on Execute refuses each further command, even before the deferred end has run.
    exiting_ = true;
    Later(0, [this] {
      if (recorder_) EndRecording();
      QCoreApplication::quit();
    });
  }
  return true;
}

void EncoderControl::Load(const std::string& winPath) {
  std::vector<uint8_t> bytes;
  const std::optional<std::string> host = win::TryToHost(winPath);
  std::string text;
  // A file that cannot be read leaves bytes empty, which ReadProjectFile then reports as a wrong
  // size.
  if (host && win::ReadRegularFile(*host, &text)) bytes.assign(text.begin(), text.end());
  ProjectSettings p;
  const std::string problem = host ? ReadProjectFile(bytes, p) : "no such drive";
  if (!problem.empty()) {
    Report("Project file error: " + winPath + ": " + problem);
    return;
  }
  const std::string folder = win::FolderPart(p.vobPath);
  const std::optional<std::string> hostFolder = win::TryToHost(folder);
  if (!hostFolder || !win::FolderExists(folder)) {
    Report("Recording folder not found: " + folder);
    return;
  }
  std::string base = win::FileNamePart(p.vobPath);
  // The job takes the name without its extension: "MOVIE.VOB" becomes "MOVIE". A name that is
  // nothing but ".vob" is kept, as the base would be empty.
  if (base.size() > 4 && (base.substr(base.size() - 4) == ".vob" || base.substr(base.size() - 4) == ".VOB"))
    base.resize(base.size() - 4);
  Recorder::Job job;
  job.hostFolder = *hostFolder;
  job.baseName = base;
  job.pal = p.pal;
  job.pcm = p.pcm;
  job.maxFileBytes = settings_.maxFileBytes;
  job_ = job;
  Later(kLoadMs, [this] {
    // An EncodeStop during the load time clears job_, and the end state it reported must not be
    // overwritten by standby.
    if (job_ && !recorder_) server_.SetItem(kCommandIF, kStandby);
  });
}

double EncoderControl::RecordedTarget() const {
  // Real seconds times the scale: 3000 ms at a scale of 10 ask for 30 seconds of video.
  return double(recordingClock_.elapsed()) / 1000.0 * vb::TimeScale();
}

void EncoderControl::BeginRecording() {
  // Within kStartMs an EncodeStop may have cleared job_, or a second ManualStart may have begun
  // the recording already.
  if (recorder_ || !job_) return;
  try {
    recorder_ = std::make_unique<Recorder>(*job_);
  } catch (const std::exception& e) {
    Report(std::string("Recording failed: ") + e.what());
    return;
  }
  // Started after the recorder is built, so the time spent loading clips and opening files is not
  // owed as video.
  recordingClock_.start();
  pace_.start();
  server_.SetItem(kCommandIF, kEncoding);
  if (settings_.exitAfter)
    Later(int(*settings_.exitAfter * 1000), [this] {
      if (recorder_) _exit(3);
    });
  if (settings_.errorAfter)
    Later(int(settings_.errorAfter->first * 1000), [this] {
      if (recorder_) server_.SetItem(kErrorMes, settings_.errorAfter->second);
    });
}

void EncoderControl::Tick() {
  if (!recorder_) return;
  try {
    recorder_->CatchUpNearest(RecordedTarget(), kWriteBudgetMs);
  } catch (const std::exception& e) {
    // Only the writing stops. recorder_ and the encoding state stay until EncodeStop, Exit or a
    // termination request ends the recording.
    pace_.stop();
    Report(std::string("Recording failed: ") + e.what());
  }
}

// Completes the files and reports the end; with nothing recording it only
// reports the end.
void EncoderControl::EndRecording() {
  pace_.stop();
  if (recorder_) {
    try {
      recorder_->CatchUpNearest(RecordedTarget(), kEndBudgetMs);
      recorder_->Finish();
    } catch (const std::exception& e) {
      Report(std::string("Recording failed: ") + e.what());
    }
    recorder_.reset();
    // closeDelay is real time, so it bypasses Later and its scaling. job_ is cleared right away,
    // so another recording needs a new EncodeEx.
    if (settings_.closeDelay > 0 && !exiting_) {
      job_.reset();
      QTimer::singleShot(int(settings_.closeDelay * 1000), this, [this] { server_.SetItem(kCommandIF, kEnded); });
      return;
    }
  }
  job_.reset();
  server_.SetItem(kCommandIF, kEnded);
}
