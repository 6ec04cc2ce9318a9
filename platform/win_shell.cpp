#include "platform/win_shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/regular_file.h"
#include "platform/vb_app.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace win {
namespace {

std::atomic<long long> g_cancelAfter{-1};

// Chunks grow while they are quick and shrink on slow media, so the events
// are pumped every 25 ms or so whatever the speed of the drives.
constexpr size_t kMinChunk = 256 << 10, kMaxChunk = 8 << 20;
constexpr auto kPumpEvery = std::chrono::milliseconds(25);
constexpr auto kQuickChunk = std::chrono::milliseconds(5), kSlowChunk = std::chrono::milliseconds(20);

int CodeOf(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return DE_DISKFULL;
    case EACCES:
    case EPERM:
    case EROFS: return DE_ACCESSDENIEDSRC;
    case ENOENT:
    case ENOTDIR: return DE_INVALIDFILES;
    default: return DE_ERROR_OTHER;
  }
}

// The progress window and the event pump of one copy.
class Progress {
public:
  Progress(const SHFILEOPSTRUCTA& op, const std::string& name, int64_t total) : total_(total) {
    if (!(op.fFlags & FOF_SILENT) && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      dialog_ = new QProgressDialog(QString::fromLocal8Bit("Copying %1").arg(QString::fromStdString(name)),
                                    QStringLiteral("Cancel"), 0, 1000, op.hwnd);
      dialog_->setWindowTitle(QStringLiteral("Copying..."));
      dialog_->setWindowModality(Qt::WindowModal);
      dialog_->setAutoClose(false);
      dialog_->setAutoReset(false);
      dialog_->setMinimumDuration(500);
      dialog_->setValue(0);
      // Its owner is often a hidden form: open over the main window instead.
      vb::CenterWindow(dialog_);
    }
    last_ = std::chrono::steady_clock::now();
  }
  ~Progress() { delete dialog_.data(); }

  // After each chunk: pumps events at most every 25 ms; true when the copy is
  // to stop.
  bool Cancelled(int64_t done) {
    if (vb::TerminationRequested()) return true;
    long long limit = g_cancelAfter.load();
    if (limit >= 0 && done >= limit) {
      g_cancelAfter = -1;  // the hook cancels one copy only
      return true;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < kPumpEvery) return false;
    last_ = now;
    if (dialog_) dialog_->setValue(total_ > 0 ? int(done * 1000 / total_) : 1000);
    vb::DoEvents();
    return dialog_ && dialog_->wasCanceled();
  }

private:
  QPointer<QProgressDialog> dialog_;
  int64_t total_;
  std::chrono::steady_clock::time_point last_;
};

// Copies src into dst from offset 0; 0, DE_OPCANCELLED or an error code.
int Stream(int src, int dst, int64_t total, Progress& progress) {
  int64_t done = 0;
  bool kernel = true;
  size_t chunk = 1 << 20;
  std::vector<char> buf;
  for (;;) {
    ssize_t n;
    auto start = std::chrono::steady_clock::now();
    if (kernel) {
      loff_t in = done, out = done;
      n = ::copy_file_range(src, &in, dst, &out, chunk, 0);
      // Not offered between these files, or a file system that answers 0
      // early: go on through a buffer from where it stopped.
      if ((n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                     errno == EBADF)) ||
          (n == 0 && done < total)) {
        kernel = false;
        continue;
      }
    } else {
      if (buf.size() < chunk) buf.resize(chunk);
      n = ::pread(src, buf.data(), chunk, done);
      for (ssize_t w = 0; n > 0 && w < n;) {
        ssize_t k = ::pwrite(dst, buf.data() + w, size_t(n - w), done + w);
        if (k < 0) {
          if (errno == EINTR) continue;
          n = -1;
          break;
        }
        w += k;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return CodeOf(errno);
    }
    if (n == 0) break;
    done += n;
    auto took = std::chrono::steady_clock::now() - start;
    if (took < kQuickChunk && chunk < kMaxChunk) chunk *= 2;
    else if (took > kSlowChunk && chunk > kMinChunk) chunk /= 2;
    if (progress.Cancelled(done)) return DE_OPCANCELLED;
  }
  return 0;
}

struct Paths {
  std::string srcHost, dstHost, name;
};

// Resolves and checks both ends; 0 or a result code.
int Prepare(const SHFILEOPSTRUCTA& op, Paths* p) {
  auto stored = FindStoredName(op.pFrom);
  if (!stored || op.pFrom.find_first_of("*?") != std::string::npos) return DE_INVALIDFILES;
  p->srcHost = ToHost(*stored);
  struct stat ss;
  if (::stat(p->srcHost.c_str(), &ss) != 0 || !S_ISREG(ss.st_mode)) return DE_INVALIDFILES;
  p->name = FileNamePart(*stored);

  std::string to = CollapseSeparators(op.pTo);
  if (FolderExists(to)) to = JoinPath(to, p->name);
  auto dst = TryToHost(to);
  if (!dst || dst->empty() || dst->back() == '/') return DE_INVALIDFILES;
  p->dstHost = *dst;
  struct stat ds;
  if (::stat(p->dstHost.c_str(), &ds) == 0) {
    if (ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) return DE_SAMEFILE;
    if (!S_ISREG(ds.st_mode)) return DE_INVALIDFILES;
  }
  const size_t slash = p->dstHost.find_last_of('/');
  const std::string folder = slash == 0 || slash == std::string::npos ? std::string(1, '/') : p->dstHost.substr(0, slash);
  struct stat fs;
  if (::stat(folder.c_str(), &fs) != 0 || !S_ISDIR(fs.st_mode)) return DE_INVALIDFILES;
  return 0;
}

int CopyFile(const SHFILEOPSTRUCTA& op, const Paths& p) {
  int src = OpenRegularFile(p.srcHost.c_str(), O_RDONLY);
  if (src < 0) return errno == EISDIR || errno == ENXIO ? DE_INVALIDFILES : CodeOf(errno);
  struct stat ss;
  ::fstat(src, &ss);

  // The copy grows without a name beside the target (or under a hidden one)
  // and takes the target's name only when complete.
  int code;
  try {
    TempFile tmp = TempFile::BesideHost(p.dstHost);
    {
      Progress progress(op, p.name, int64_t(ss.st_size));
      code = Stream(src, tmp.Get().Fd(), int64_t(ss.st_size), progress);
    }
    if (code == 0) {
      ::fchmod(tmp.Get().Fd(), ss.st_mode & 0777);
      timespec times[2] = {{0, UTIME_NOW}, ss.st_mtim};  // keeps the last-write time
      ::futimens(tmp.Get().Fd(), times);
      tmp.Commit(true);
    }
  } catch (const vb::RuntimeError& e) {
    code = e.Number() == vb::ErrDiskFull ? DE_DISKFULL : DE_ERROR_OTHER;
  }
  ::close(src);
  return code;
}

}  // namespace

int SHFileOperationA(SHFILEOPSTRUCTA& op) {
  op.fAnyOperationsAborted = false;
  if (op.wFunc != FO_COPY && op.wFunc != FO_MOVE) return DE_INVALIDFILES;
  Paths p;
  int code = Prepare(op, &p);
  if (code != 0) return code;
  if (op.wFunc == FO_MOVE) {
    if (::rename(p.srcHost.c_str(), p.dstHost.c_str()) == 0) return 0;
    if (errno != EXDEV) return CodeOf(errno);
  }
  code = CopyFile(op, p);
  if (code == DE_OPCANCELLED) op.fAnyOperationsAborted = true;
  // A move across file systems ends with the source gone; a source that
  // cannot be removed is reported, the complete copy stays.
  if (code == 0 && op.wFunc == FO_MOVE && ::unlink(p.srcHost.c_str()) != 0) code = DE_ACCESSDENIEDSRC;
  return code;
}

void SetShellCopyCancelAfterForTests(long long bytes) { g_cancelAfter = bytes; }

}  // namespace win
