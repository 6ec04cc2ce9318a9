/*
 * Writes disc images through libburn and reads them back for comparison, at most one operation at
 * a time per configured drive. A start opens the image, grabs the drive and hands both to a
 * thread: a worker from here writes file-backed discs and does the read-backs, while libburn's own
 * thread runs test writes and real drives. The caller then polls; a poll folds the thread's
 * progress into the Operation and, once the thread has ended, releases the drive. Exported calls
 * hold g_mu throughout, and the workers report back through atomics.
 */
#include "platform/record/record.h"

#include <dirent.h>
#include <fcntl.h>
#include <libburn/libburn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/drive_table.h"
#include "platform/regular_file.h"
#include "platform/win_paths.h"

#define RECORD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace burn;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kMaxRecorders = 16;
constexpr int kFifoChunk = 32 * 1024;
constexpr int kFifoChunks = 1024;  // 32 MiB ring buffer: smaller ones leave libburn waiting
// The chunk sizes are whole multiples of the 2048-byte sector (1 << 20 is 512 sectors), so offsets
// advanced by them stay sector-aligned.
constexpr off_t kVerifyChunkFile = 1 << 20;      // read-back step of a file-backed drive
constexpr off_t kWriteChunkFile = 4 << 20;       // write step of a file-backed drive
constexpr off_t kVerifyChunkDrive = 32 * 2048;   // and of a real drive
// Bounds the wait in fnCancelRecording, which keeps g_mu locked meanwhile.
constexpr auto kCancelPatience = std::chrono::seconds(60);

// One configured recorder.
struct Recorder {
  std::string address;   // as configured: "/dev/sr0" or "stdio:PATH"
  bool fileBacked = false;
  int speedKBps = 0;     // file-backed only; 0 is full speed
  // Set by SetDiscNaming for file-backed drives; ext keeps its dot, so DiscPath joins the parts
  // without adding one.
  std::string folder, stem, ext;  // disc files: folder/stem-NNNN ext
  // What the last successful query found (kept for queries while a job runs).
  bool infoKnown = false;
  std::string vendor, product;
  int bus = 0, target = 0;
};

// The source of a recording: the image file, paced to the drive's set speed.
struct ImageSource {
  // Owned by the source and closed in SourceFree.
  int fd = -1;
  // A positive fixedSize, set by libburn, overrides size. The count in done is both the next read
  // offset and the basis of the pacing.
  off_t size = 0, fixedSize = 0, done = 0;
  int speedKBps = 0;
  Clock::time_point start;
};

// The current or last operation of a recorder. kind and state outlive its end so that the result
// can still be polled; running tells whether the drive is still held.
struct Operation {
  enum Kind { None, Record, Verify } kind = None;
  bool running = false;
  int32_t state = RecorderIdle;
  int32_t percent = 0;
  bool polled = false;
  // Owned while the operation runs; drive below is borrowed from it and becomes invalid when
  // Release frees it.
  burn_drive_info* info = nullptr;
  burn_drive* drive = nullptr;
  // Recording
  burn_disc* disc = nullptr;
  burn_session* session = nullptr;
  burn_track* track = nullptr;
  burn_source* fifo = nullptr;
  burn_write_opts* opts = nullptr;
  // Lets the poll tell a cancelled libburn write from a failed one, since both end with an idle
  // drive.
  bool cancelled = false;
  // A worker of ours writes a file-backed disc or reads a disc back; the
  // caller only polls.
  bool direct = false;
  std::thread worker;
  // The caller sets stop, and the worker looks at it between chunks. The worker sets done last,
  // after result.
  std::atomic<bool> stop{false}, done{false};
  std::atomic<int32_t> result{0}, progress{0}, phase{RecordingLeadIn};
  // Used by our own workers and closed in FinishWorker; on the libburn route the ImageSource owns
  // the descriptor instead.
  int imageFd = -1;
  off_t imageSize = 0;
};

// Kept behind a unique_ptr because a running worker holds the address of op, which must not move
// when the vector grows.
struct Slot {
  Recorder rec;
  Operation op;
};

// Guards the globals below and the non-atomic operation fields; the helpers expect it to be held
// already.
std::mutex g_mu;
std::vector<std::unique_ptr<Slot>> g_slots;
bool g_listed = false;
bool g_burnReady = false;

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// libburn must not take over the program's signal handling: whatever it
// installs while it starts up or starts a write is put back.
class SignalGuard {
public:
  // Saves the action of each signal number; one that sigaction rejects stays invalid and is
  // skipped on restore.
  SignalGuard() {
    for (int s = 1; s < NSIG; ++s) saved_[s].valid = sigaction(s, nullptr, &saved_[s].act) == 0;
  }
  ~SignalGuard() {
    // SIGKILL and SIGSTOP can be queried but not set, so they are left out.
    for (int s = 1; s < NSIG; ++s)
      if (saved_[s].valid && s != SIGKILL && s != SIGSTOP) sigaction(s, &saved_[s].act, nullptr);
  }

private:
  struct Saved {
    bool valid = false;
    struct sigaction act {};
  } saved_[NSIG];
};

// Starts libburn on first use. A failure is not remembered, so the next Grab tries again; the
// guard restores the handlers on either return.
bool EnsureBurn() {
  if (g_burnReady) return true;
  SignalGuard guard;
  if (!burn_initialize()) return false;
  // Messages of SORRY and above are printed, and queued so that a write
  // refused as busy can be told from one that ended at once.
  char queue[] = "SORRY", print[] = "SORRY", id[] = "record : ";
  burn_msgs_set_severities(queue, print, id);
  g_burnReady = true;
  return true;
}

// Splits a path into the parts DiscPath puts together: "/d/disc.iso" becomes folder "/d", stem
// "disc" and ext ".iso".
void SetDiscNaming(Recorder& r, const std::string& path) {
  fs::path p(path);
  std::error_code ec;
  // A folder as the drive: its discs get the default drive's names in it.
  if (!p.has_filename() || fs::is_directory(p, ec)) {
    fs::path folder = p.lexically_normal();
    // A trailing slash survives normalising as an empty file name: "/data/discs/" is cut to
    // "/data/discs", while "/" has no relative part and stays whole.
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    r.folder = folder.string();
    r.stem = "disc";
    r.ext = ".iso";
    return;
  }
  r.folder = p.parent_path().string();
  if (r.folder.empty()) r.folder = ".";
  r.stem = p.stem().string();
  r.ext = p.extension().string();
}

std::vector<Recorder> ReadRecorderList() {
  std::string home = drives::ProgramFolder();
  std::vector<Recorder> list;
  std::string text;
  if (!win::ReadRegularFile(home + "/recorders", &text)) {
    Recorder r;
    r.fileBacked = true;
    std::string path = home + "/Discs/disc.iso";
    // With an error code the call does not throw, so the default recorder is listed even if the
    // folder cannot be made.
    std::error_code ec;
    fs::create_directories(home + "/Discs", ec);
    r.address = "stdio:" + path;
    SetDiscNaming(r, path);
    list.push_back(r);
    return list;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && int(list.size()) < kMaxRecorders) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    Recorder r;
    // A trailing number after a blank is the write speed of a file-backed drive.
    size_t blank = line.find_last_of(" \t");
    // "stdio:a.iso 11080" splits into the address "stdio:a.iso" and speed 11080. Fewer than 8
    // digits keeps atoi within int; a longer number stays part of the path.
    if (blank != std::string::npos) {
      std::string tail = line.substr(blank + 1);
      if (!tail.empty() && tail.size() < 8 && std::all_of(tail.begin(), tail.end(), ::isdigit)) {
        r.speedKBps = std::atoi(tail.c_str());
        line = Trim(line.substr(0, blank));
      }
    }
    if (line.rfind("stdio:", 0) == 0) {
      std::string path = line.substr(6);
      if (path.empty()) continue;
      // A relative path counts from the program folder, not from the working directory.
      if (path[0] != '/') path = home + "/" + path;
      r.fileBacked = true;
      r.address = "stdio:" + path;
      SetDiscNaming(r, path);
    } else {
      r.address = line;
      r.speedKBps = 0;
    }
    // A skipped line takes no index, so the recorder after it moves up by one.
    if (r.address.size() >= BURN_DRIVE_ADR_LEN) continue;
    list.push_back(r);
  }
  return list;
}

// --- Disc files of a file-backed drive ----------------------------------------

std::string DiscPath(const Recorder& r, int n) {
  char num[16];
  // Pads to four digits without cutting: 7 gives "-0007" and 12345 gives "-12345".
  std::snprintf(num, sizeof num, "-%04d", n);
  return r.folder + "/" + r.stem + num + r.ext;
}

// The number of the newest disc that holds data, 0 when none does.
int LastWrittenDisc(const Recorder& r) {
  int last = 0;
  DIR* d = opendir(r.folder.c_str());
  if (!d) return 0;
  const std::string prefix = r.stem + "-";
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The name must be longer than prefix and extension together, which leaves room for at least
    // one digit and keeps the two from overlapping.
    if (n.size() <= prefix.size() + r.ext.size() || n.rfind(prefix, 0) != 0) continue;
    if (n.compare(n.size() - r.ext.size(), r.ext.size(), r.ext) != 0) continue;
    std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - r.ext.size());
    // Nine digits at most keep both atoi and the later last + 1 within int.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    struct stat st;
    // An empty file counts as a blank disc, so its number can be used for the next write.
    if (stat((r.folder + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) continue;
    last = std::max(last, std::atoi(digits.c_str()));
  }
  closedir(d);
  return last;
}

// The libburn address an operation uses: a write goes onto a blank disc, a
// verify reads the disc written last.
std::string OperationAddress(const Recorder& r, bool reading) {
  if (!r.fileBacked) return r.address;
  int last = LastWrittenDisc(r);
  // With disc 7 the newest that holds data, a write gets number 8 and a verify number 7. With
  // none, both get number 1.
  return "stdio:" + DiscPath(r, reading ? std::max(last, 1) : last + 1);
}

// libburn's write thread leaves libburn's worker list a moment after the drive
// reads idle; a write started in that moment is refused with this message.
constexpr int kStillGoingOn = 0x00020102;

// Empties the message queue; true when it held the refusal above.
bool DrainMessages() {
  // The queue is emptied even after a match, so no old refusal is left to be taken for one of the
  // next write.
  bool refused = false;
  int code = 0, osErrno = 0;
  char text[BURN_MSGS_MESSAGE_LEN], severity[80], all[] = "ALL";
  while (burn_msgs_obtain(all, &code, text, &osErrno, severity) == 1) refused = refused || code == kStillGoingOn;
  return refused;
}

// Opens one drive by address. The result belongs to the caller, who gives it back with Release;
// null means nothing is held.
burn_drive_info* Grab(const std::string& address) {
  if (!EnsureBurn()) return nullptr;
  // libburn takes a mutable C string, hence the terminated copy.
  std::vector<char> adr(address.begin(), address.end());
  adr.push_back('\0');
  burn_drive_info* info = nullptr;
  const bool grabbed = burn_drive_scan_and_grab(&info, adr.data(), 1) == 1 && info;
  DrainMessages();  // printed already; the queue only serves the write's refusal
  if (!grabbed) {
    if (info) burn_drive_info_free(info);
    return nullptr;
  }
  return info;
}

// The drive is let go before the info that points to it is freed. Clearing the caller's pointer
// makes a second call do nothing.
void Release(burn_drive_info*& info, bool eject) {
  if (!info) return;
  burn_drive_release(info->drive, eject ? 1 : 0);
  burn_drive_info_free(info);
  info = nullptr;
}

// The text may fill its array without a terminator, so strnlen stops at max; padding blanks are
// trimmed.
std::string FixedText(const char* text, size_t max) {
  return Trim(std::string(text, strnlen(text, max)));
}

// Leaves room for the terminator: a size of 8 takes 7 characters. A null buffer or a size below 1
// is left alone.
void CopyOut(const std::string& text, char* buf, int32_t size) {
  if (!buf || size <= 0) return;
  size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

// The host path of an image named by the program (a drive path) or a host path.
std::string ImageHostPath(const char* imagePath) {
  // An empty result stands for no path or one that cannot be mapped, and OpenImage turns it into
  // -1.
  if (!imagePath || !imagePath[0]) return {};
  std::string p = imagePath;
  if (p[0] == '/') return p;
  auto host = win::TryToHost(p);
  return host ? *host : std::string();
}

// Returns a descriptor the caller must close, or -1 with nothing left open; size is set only on
// success.
int OpenImage(const char* imagePath, off_t* size) {
  std::string host = ImageHostPath(imagePath);
  if (host.empty()) return -1;
  int fd = win::OpenRegularFile(host.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return -1;
  }
  *size = st.st_size;
  return fd;
}

// --- The image as a libburn source ---------------------------------------------

int SourceRead(burn_source* src, unsigned char* buffer, int size) {
  auto* s = static_cast<ImageSource*>(src->data);
  int got = 0;
  while (got < size) {
    // Reads at an explicit offset, so the descriptor's own file position plays no part.
    ssize_t n = pread(s->fd, buffer + got, size_t(size - got), s->done + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // At the end of the image the count is short and then 0, which tells libburn that the data has
    // ended.
    if (n == 0) break;
    got += int(n);
  }
  s->done += got;
  if (s->speedKBps > 0 && got > 0) {
    // Speed is in units of 1000 bytes per second, so bytes * 1000 / speed gives microseconds:
    // 11,080,000 bytes at 11080 are due after one second. Counting from the start keeps small
    // delays from adding up.
    auto due = s->start + std::chrono::microseconds(s->done * 1000 / s->speedKBps);
    std::this_thread::sleep_until(due);
  }
  return got;
}

off_t SourceSize(burn_source* src) {
  auto* s = static_cast<ImageSource*>(src->data);
  return s->fixedSize > 0 ? s->fixedSize : s->size;
}

int SourceSetSize(burn_source* src, off_t size) {
  static_cast<ImageSource*>(src->data)->fixedSize = size;
  return 1;
}

// Called when the last reference goes. The burn_source itself is left to libburn.
void SourceFree(burn_source* src) {
  auto* s = static_cast<ImageSource*>(src->data);
  if (s->fd >= 0) close(s->fd);
  delete s;
}

// Reads hold no state that needs stopping, so a cancel just succeeds.
int SourceCancel(burn_source*) { return 1; }

// Takes over `fd`. libburn frees the struct with free().
burn_source* NewImageSource(int fd, off_t size, int speedKBps) {
  // calloc matches libburn's free() and leaves the callbacks not set below null. On failure the
  // descriptor still belongs to the caller.
  auto* src = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
  if (!src) return nullptr;
  auto* s = new ImageSource{.fd = fd, .size = size, .speedKBps = speedKBps, .start = Clock::now()};
  src->refcount = 1;
  // A null read together with version 1 makes libburn call read_xt.
  src->read = nullptr;
  src->version = 1;
  src->read_xt = SourceRead;
  src->cancel = SourceCancel;
  src->get_size = SourceSize;
  src->set_size = SourceSetSize;
  src->free_data = SourceFree;
  src->data = s;
  return src;
}

// --- Operations ------------------------------------------------------------------

Slot* SlotAt(int32_t index) {
  // Loads the recorder list on first use. The returned pointer holds until fnGetNumRecorders
  // clears the list.
  if (!g_listed) {
    for (auto& r : ReadRecorderList()) {
      g_slots.push_back(std::make_unique<Slot>());
      g_slots.back()->rec = r;
    }
    g_listed = true;
  }
  if (index < 0 || index >= int32_t(g_slots.size())) return nullptr;
  return g_slots[size_t(index)].get();
}

// Drops our references, null members included, so a partly built recording can be passed too.
// Freeing the fifo also lets go of the image source, which closes the image.
void FreeRecording(Operation& op) {
  if (op.opts) burn_write_opts_free(op.opts);
  if (op.disc) burn_disc_free(op.disc);
  if (op.session) burn_session_free(op.session);
  if (op.track) burn_track_free(op.track);
  if (op.fifo) burn_source_free(op.fifo);
  op.opts = nullptr;
  op.disc = nullptr;
  op.session = nullptr;
  op.track = nullptr;
  op.fifo = nullptr;
}

// Ranks are needed because the numeric values are out of order: RecordingLeadOut is 3 but follows
// RecordingWriting, 4. End states rank highest, so none of the running states can replace them.
void Advance(Operation& op, int32_t state) {
  // Lead-in, writing, lead-out, finished: the order a recording moves in.
  auto rank = [](int32_t s) {
    switch (s) {
      case RecordingLeadIn: return 1;
      case RecordingWriting: return 2;
      case RecordingLeadOut: return 3;
      default: return 4;
    }
  };
  if (rank(state) > rank(op.state)) op.state = state;
}

// Brings a running recording's state up to date from libburn and ends the
// operation once the drive is idle.
void FinishWorker(Operation& op) {
  // Joining comes first: until the worker has returned it may still use the image descriptor and
  // the drive released below.
  if (op.worker.joinable()) op.worker.join();
  op.state = op.result.load();
  op.percent = std::max(op.percent, op.progress.load());
  if (op.imageFd >= 0) close(op.imageFd);
  op.imageFd = -1;
  Release(op.info, false);
  op.drive = nullptr;
  op.running = false;
}

// Copies progress into the operation and closes it once its thread is through. It does nothing for
// another kind or an ended operation, so callers need not check.
void PollRecording(Operation& op) {
  if (op.kind != Operation::Record || !op.running) return;
  if (op.direct) {
    op.percent = std::max(op.percent, op.progress.load());
    Advance(op, op.phase.load());
    if (op.done.load()) FinishWorker(op);
    return;
  }
  burn_progress p{};
  burn_drive_status st = burn_drive_get_status(op.drive, &p);
  if (st != BURN_DRIVE_IDLE) {
    if (p.sectors > 0) {
      // The product is widened first because sector * 100 can exceed int. Sector 1500 of 3000
      // gives 50, and the cap covers sectors counted beyond the total.
      int pct = int(std::min<long long>(100, (long long)p.sector * 100 / p.sectors));
      op.percent = std::max(op.percent, pct);
    }
    switch (st) {
      case BURN_DRIVE_WRITING:
      case BURN_DRIVE_WRITING_PREGAP:
        // libburn can still report writing when all sectors are through; that already counts as
        // lead-out.
        Advance(op, p.sectors > 0 && p.sector >= p.sectors ? RecordingLeadOut : RecordingWriting);
        break;
      case BURN_DRIVE_WRITING_LEADOUT:
      case BURN_DRIVE_CLOSING_TRACK:
      case BURN_DRIVE_CLOSING_SESSION:
        Advance(op, RecordingLeadOut);
        break;
      default:
        break;
    }
    return;
  }
  // Asked before Release, while the drive is still held.
  bool well = burn_drive_wrote_well(op.drive) == 1;
  // A requested cancel wins even when the write ended well in the meantime.
  if (op.cancelled) op.state = RecordCancelled;
  else if (well) {
    op.state = RecordingFinished;
    op.percent = 100;
  } else op.state = RecordFailed;
  FreeRecording(op);
  Release(op.info, false);
  op.drive = nullptr;
  op.running = false;
}

void PollVerify(Operation& op) {
  if (op.kind != Operation::Verify || !op.running) return;
  op.percent = std::max(op.percent, op.progress.load());
  if (op.done.load()) FinishWorker(op);
}

// Polling first lets an operation whose thread has ended give back its drive before the caller is
// refused.
bool Busy(Slot& s) {
  PollRecording(s.op);
  PollVerify(s.op);
  return s.op.running;
}

// Fills exactly n bytes or fails; an end of file before that, as with an image cut short
// meanwhile, is a failure.
bool ReadImage(int fd, char* buf, off_t n, off_t at) {
  off_t have = 0;
  while (have < n) {
    ssize_t r = pread(fd, buf + have, size_t(n - have), at + have);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    have += r;
  }
  return true;
}

// Compares imageSize bytes, so sector padding behind the image is not looked at. Runs without g_mu
// and stops at the first difference or read error.
void ReadBack(Operation* op, bool fileBacked) {
  const off_t step = fileBacked ? kVerifyChunkFile : kVerifyChunkDrive;
  std::vector<char> disc(static_cast<size_t>(step)), image(static_cast<size_t>(step));
  int32_t result = Verified;
  for (off_t at = 0; at < op->imageSize; at += step) {
    if (op->stop.load()) {
      result = VerifyCancelled;
      break;
    }
    // The last step takes the rest: 2.5 MiB in steps of 1 MiB reads 1, 1 and 0.5 MiB.
    off_t want = std::min(step, op->imageSize - at);
    off_t got = 0;
    if (burn_read_data(op->drive, at, disc.data(), want, &got, 2 | 4) != 1 || got != want) {
      result = VerifyFailed;
      break;
    }
    if (!ReadImage(op->imageFd, image.data(), want, at) || std::memcmp(disc.data(), image.data(), size_t(want)) != 0) {
      result = VerifyFailed;
      break;
    }
    op->progress.store(int32_t((at + want) * 100 / op->imageSize));
  }
  // The result is stored before done, so whoever sees done also sees the final result.
  op->result.store(result);
  op->done.store(true);
}

// A real write onto a file-backed disc: the image in large random-access
// writes through libburn, at the drive's set speed, then one flush.
void WriteDisc(Operation* op, int speedKBps) {
  std::vector<char> buf(static_cast<size_t>(kWriteChunkFile));
  const auto start = Clock::now();
  int32_t result = RecordingFinished;
  for (off_t at = 0; at < op->imageSize; at += kWriteChunkFile) {
    if (op->stop.load()) {
      result = RecordCancelled;
      break;
    }
    off_t n = std::min(kWriteChunkFile, op->imageSize - at);
    if (!ReadImage(op->imageFd, buf.data(), n, at)) {
      result = RecordFailed;
      break;
    }
    // 5000 bytes become 6144, three sectors. The buffer is itself a whole number of sectors, so
    // the padded size still fits.
    off_t padded = (n + 2047) / 2048 * 2048;  // a partial last sector is padded with zeros
    // Without this the padding would carry bytes of the previous chunk.
    std::memset(buf.data() + n, 0, size_t(padded - n));
    if (burn_random_access_write(op->drive, at, buf.data(), padded, 0) != 1) {
      result = RecordFailed;
      break;
    }
    // Lead-in lasts until the first chunk is on the disc.
    op->phase.store(RecordingWriting);
    // Counts image bytes without the padding, so the last chunk gives exactly 100.
    op->progress.store(int32_t((at + n) * 100 / op->imageSize));
    if (speedKBps > 0) std::this_thread::sleep_until(start + std::chrono::microseconds((at + n) * 1000 / speedKBps));
  }
  if (result == RecordingFinished) {
    op->phase.store(RecordingLeadOut);
    // Writes no data and asks for the flush; if that fails, the whole recording counts as failed.
    // A cancelled or failed write skips it.
    if (burn_random_access_write(op->drive, 0, buf.data(), 0, 1) != 1) result = RecordFailed;
  }
  op->result.store(result);
  op->done.store(true);
}

// The image and the drive of an operation: RecordStarted, or the code that
// refuses the start (with nothing left open).
int32_t OpenImageAndDrive(Slot& s, const char* imagePath, bool reading, int* fd, off_t* size) {
  *fd = OpenImage(imagePath, size);
  if (*fd < 0) return RecordNoImage;
  if (*size == 0) {
    close(*fd);
    return RecordZeroSize;
  }
  // The drive is grabbed last, so a bad image is refused without touching it. On success the
  // caller takes over both the descriptor and op.info.
  s.op.info = Grab(OperationAddress(s.rec, reading));
  if (!s.op.info) {
    close(*fd);
    return RecordNoDrive;
  }
  s.op.drive = s.op.info->drive;
  return RecordStarted;
}

// Hands an operation to a worker of ours, which reports through the atomics.
template <class Work>
void StartWorker(Operation& op, Operation::Kind kind, int32_t first, int fd, off_t size, Work work) {
  op.kind = kind;
  op.running = true;
  op.polled = false;
  op.cancelled = false;
  op.state = first;
  op.percent = 0;
  op.imageFd = fd;
  op.imageSize = size;
  op.stop = false;
  op.done = false;
  // A placeholder until the worker stores its outcome.
  op.result = first;
  op.progress = 0;
  op.phase = first;
  // Started last because the worker reads the fields set above without a lock. The previous thread
  // has been joined by FinishWorker; assigning over a joinable one would end the program.
  op.worker = std::thread(work);
}

int32_t StartRecording(Slot& s, const char* imagePath, bool test) {
  off_t size = 0;
  int fd = -1;
  if (int32_t refused = OpenImageAndDrive(s, imagePath, false, &fd, &size); refused != RecordStarted) return refused;
  Operation& op = s.op;
  if (!s.rec.fileBacked) {
    // Real drives must hold a blank disc with room for the image. File-backed ones skip both
    // checks, since OperationAddress picks a new number.
    if (burn_disc_get_status(op.drive) != BURN_DISC_BLANK) {
      close(fd);
      Release(op.info, false);
      return RecordNoCapacity;
    }
    if (burn_disc_available_space(op.drive, nullptr) < size) {
      close(fd);
      Release(op.info, false);
      return RecordTooLarge;
    }
  }
  if (s.rec.fileBacked && !test) {
    burn_drive_reset_simulate(op.drive, 0);
    op.direct = true;
    // The speed is copied, while op is captured by reference and stays in place because a running
    // slot is never cleared.
    StartWorker(op, Operation::Record, RecordingLeadIn, fd, size, [&op, speed = s.rec.speedKBps] { WriteDisc(&op, speed); });
    return RecordStarted;
  }
  op.direct = false;
  // From here the source owns fd, so the later error paths do not close it. A real drive gets no
  // pacing, as its speed is set through libburn.
  burn_source* src = NewImageSource(fd, size, s.rec.fileBacked ? s.rec.speedKBps : 0);
  if (!src) {
    close(fd);
    Release(op.info, false);
    return RecordBusy;
  }
  op.fifo = burn_fifo_source_new(src, kFifoChunk, kFifoChunks, 0);
  burn_source_free(src);  // the fifo holds its own reference
  op.disc = burn_disc_create();
  op.session = burn_session_create();
  op.track = burn_track_create();
  burn_disc_add_session(op.disc, op.session, BURN_POS_END);
  // No offset or tail; the pad flag fills up a partial last sector.
  burn_track_define_data(op.track, 0, 0, 1, BURN_MODE1);
  burn_track_set_source(op.track, op.fifo);
  burn_session_add_track(op.session, op.track, BURN_POS_END);
  op.opts = burn_write_opts_new(op.drive);
  burn_write_opts_set_simulate(op.opts, test ? 1 : 0);
  burn_write_opts_set_underrun_proof(op.opts, 1);
  burn_write_opts_set_perform_opc(op.opts, 0);
  burn_write_opts_set_stdio_fsync(op.opts, 1);  // one sync at the end
  // Zero asks for the highest speed, for reading and for writing.
  if (!s.rec.fileBacked) burn_drive_set_speed(op.drive, 0, 0);
  char reasons[BURN_REASONS_LEN];
  // Picks a write type that suits medium and options; if there is none, all that was built is
  // freed and the drive released.
  if (burn_write_opts_auto_write_type(op.opts, op.disc, reasons, 0) == BURN_WRITE_NONE) {
    std::fprintf(stderr, "record : no write mode for this medium: %s\n", reasons);
    FreeRecording(op);
    Release(op.info, false);
    return RecordBadParameters;
  }
  op.kind = Operation::Record;
  op.running = true;
  op.cancelled = false;
  op.polled = false;
  op.state = RecordingLeadIn;
  op.percent = 0;
  SignalGuard guard;
  DrainMessages();
  // burn_disc_write returns nothing, so a refusal shows only in the message queue, which is
  // emptied beforehand. 500 tries 10 ms apart give up after about 5 seconds.
  for (int attempt = 0; attempt < 500; ++attempt) {
    burn_disc_write(op.opts, op.disc);
    if (!DrainMessages()) return RecordStarted;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  op.running = false;
  // Resets the kind so that a status call reads idle and not a recording that never began.
  op.kind = Operation::None;
  FreeRecording(op);
  Release(op.info, false);
  return RecordBusy;
}

int32_t StartVerify(Slot& s, const char* imagePath) {
  off_t size = 0;
  int fd = -1;
  if (int32_t refused = OpenImageAndDrive(s, imagePath, true, &fd, &size); refused != RecordStarted) return refused;
  Operation& op = s.op;
  op.direct = false;
  StartWorker(op, Operation::Verify, Verifying, fd, size, [&op, file = s.rec.fileBacked] { ReadBack(&op, file); });
  return RecordStarted;
}

// The index must exist and the recorder be idle even for a file-backed drive, where nothing else
// is done.
int32_t Tray(int32_t index, bool eject) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s || Busy(*s)) return 0;
  if (!s->rec.fileBacked) {
    burn_drive_info* info = Grab(s->rec.address);  // grabbing loads the tray
    if (!info) return 0;
    Release(info, eject);
  }
  return 1;
}

}  // namespace

// Reads the list anew when nothing runs, which also drops the results of ended operations. While
// one runs the old list stays, because its thread uses the slot.
RECORD_EXPORT int32_t fnGetNumRecorders() {
  std::lock_guard lock(g_mu);
  bool running = false;
  // Busy stands before the || so that every slot is polled even after a running one is found.
  for (auto& s : g_slots) running = Busy(*s) || running;
  if (!running) {
    g_slots.clear();
    g_listed = false;
  }
  // Called for its side effect of loading the list; the slot itself is not used.
  SlotAt(0);
  return int32_t(g_slots.size());
}

RECORD_EXPORT int32_t fnGetRecorderInfo(int32_t index, char* vendor, int32_t vendorSize, char* product,
                                        int32_t productSize, int32_t* bus, int32_t* targetId) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return 0;
  Recorder& r = s->rec;
  // A running operation holds the drive, so the answer then comes from the last successful query,
  // or is 0 if there was none.
  if (!Busy(*s)) {
    burn_drive_info* info = Grab(OperationAddress(r, false));
    if (!info) return 0;
    r.vendor = FixedText(info->vendor, sizeof info->vendor);
    r.product = FixedText(info->product, sizeof info->product);
    r.bus = 0;
    // Stands in as target id where no SCSI address can be had, as with file-backed drives.
    r.target = index;
    if (!r.fileBacked) {
      std::vector<char> adr(r.address.begin(), r.address.end());
      adr.push_back('\0');
      int busNo = 0, host = 0, channel = 0, target = 0, lun = 0;
      if (burn_drive_obtain_scsi_adr(adr.data(), &busNo, &host, &channel, &target, &lun) == 1) {
        r.bus = busNo;
        r.target = target;
      }
    }
    Release(info, false);
    r.infoKnown = true;
  }
  if (!r.infoKnown) return 0;
  CopyOut(r.vendor, vendor, vendorSize);
  CopyOut(r.product, product, productSize);
  if (bus) *bus = r.bus;
  if (targetId) *targetId = r.target;
  return 1;
}

RECORD_EXPORT int32_t fnRecordImage(const char* imagePath, int32_t index, int32_t test, int32_t) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return RecordBadDrive;
  if (Busy(*s)) return RecordBusy;
  return StartRecording(*s, imagePath, test != 0);
}

RECORD_EXPORT int32_t fnGetRecordingStatus(int32_t index, int32_t* percent) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return RecordBadDrive;
  Operation& op = s->op;
  if (op.kind != Operation::Record) {
    if (percent) *percent = 0;
    return RecorderIdle;
  }
  // The first poll of a recording always sees its lead-in, so the caller
  // follows it however fast it runs.
  PollRecording(op);
  // The poll above may already have ended the recording; its real state is kept and shown by the
  // next call.
  if (!op.polled) {
    op.polled = true;
    if (percent) *percent = 0;
    return RecordingLeadIn;
  }
  if (percent) *percent = op.percent;
  return op.state;
}

RECORD_EXPORT int32_t fnCancelRecording(int32_t index) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return 0;
  Operation& op = s->op;
  PollRecording(op);
  if (op.kind != Operation::Record || !op.running) return 0;
  if (op.direct) {
    // The worker notices stop before its next chunk, so the join can last as long as one write and
    // its pacing. If it had already finished, the state keeps that result.
    op.stop = true;
    FinishWorker(op);
    return 1;
  }
  // Set before the cancel so that the poll which finds the drive idle reports it as cancelled.
  op.cancelled = true;
  burn_drive_cancel(op.drive);
  auto until = Clock::now() + kCancelPatience;
  while (op.running && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PollRecording(op);
  }
  // After the time limit the recording still counts as running, and later polls can end it.
  return op.running ? 0 : 1;
}

RECORD_EXPORT int32_t fnVerifyImage(const char* imagePath, int32_t index, int32_t) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return RecordBadDrive;
  if (Busy(*s)) return RecordBusy;
  return StartVerify(*s, imagePath);
}

RECORD_EXPORT int32_t fnGetVerifyStatus(int32_t index, int32_t* percent) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return RecordBadDrive;
  Operation& op = s->op;
  if (op.kind != Operation::Verify) {
    if (percent) *percent = 0;
    return RecorderIdle;
  }
  // The first poll of a verification always sees it running.
  if (!op.polled) op.polled = true;
  else PollVerify(op);
  if (percent) *percent = op.percent;
  return op.running ? Verifying : op.state;
}

RECORD_EXPORT int32_t fnCancelVerify(int32_t index) {
  std::lock_guard lock(g_mu);
  Slot* s = SlotAt(index);
  if (!s) return 0;
  Operation& op = s->op;
  if (op.kind != Operation::Verify || !op.running) return 0;
  op.stop = true;
  // Waits for the chunk being read, then closes the image and releases the drive, so a new
  // operation can start at once.
  FinishWorker(op);
  return 1;
}

RECORD_EXPORT int32_t fnEjectDrive(int32_t index) { return Tray(index, true); }
RECORD_EXPORT int32_t fnLoadDrive(int32_t index) { return Tray(index, false); }
