#include "image/image_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace image {
namespace {

// Measured on 4 GB sets: 8 MiB chunks copy at full speed and still take well
// under 50 ms each from a cold disk, so events keep flowing between them.
constexpr int64_t kChunk = 8 << 20;
// The page cache's unit: DVD files start at odd 2 KiB sectors as often as not.
constexpr int64_t kPage = 4096;
constexpr int64_t kBuffer = 1 << 20;

[[noreturn]] void FailIo(int err, const char* what) {
  int number = (err == ENOSPC || err == EDQUOT) ? vb::ErrDiskFull : vb::ErrDeviceIO;
  throw vb::RuntimeError(number, std::string(what) + ": " + std::strerror(err));
}

// Removes a file on scope exit unless released.
class RemoveOnExit {
public:
  explicit RemoveOnExit(std::string winPath) : path_(std::move(winPath)) {}
  ~RemoveOnExit() {
    if (!path_.empty()) win::TryDeleteFile(path_);
  }
  void Release() { path_.clear(); }

private:
  std::string path_;
};

// Widens the kernel's read-ahead on the source. Measured on 4 GB sets from a
// cold disk, the kernel's own read-ahead then keeps up with `cp`; will-need
// windows asked for ahead of the copy made it slower (1.4x), their reads
// competing with those of the copy.
void ReadSequentially(int fd, int64_t from, int64_t size) {
  posix_fadvise(fd, from, size, POSIX_FADV_SEQUENTIAL);
}

// Whether every page of a range of the source is in the page cache, looked at
// a chunk at a time through a map that is never touched, so nothing is read.
bool InPageCache(int fd, int64_t at, int64_t size) {
  std::vector<unsigned char> pages(static_cast<size_t>(kChunk / kPage));
  for (int64_t from = at / kPage * kPage; from < at + size; from += kChunk) {
    const size_t length = static_cast<size_t>(std::min(kChunk, at + size - from));
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, from);
    if (map == MAP_FAILED) return false;
    const auto end = pages.begin() + static_cast<std::ptrdiff_t>((length + kPage - 1) / kPage);
    const bool all = ::mincore(map, length, pages.data()) == 0 &&
                     std::all_of(pages.begin(), end, [](unsigned char p) { return (p & 1) != 0; });
    ::munmap(map, length);
    if (!all) return false;
  }
  return true;
}

// Starts writing out a piece of the image just copied, without waiting, when
// the source was wholly in the page cache as its copy began: the disk gets to
// work at once instead of once the kernel's dirty threshold is reached, and the
// final flush has less left to do. From a cold disk the early write-out
// competes with the copy's own reads (measured on 4 GB sets: 1.07-1.13x `cp`
// with it, 0.73-0.92x without), so the kernel's own write-back is left to it.
// Asked chunk by chunk, the kernel's read-ahead would pass a cold source as
// cached.
void WriteBehind(bool sourceCached, int fd, int64_t at, int64_t size) {
  if (sourceCached) sync_file_range(fd, at, size, SYNC_FILE_RANGE_WRITE);
}

// Allocates the file's blocks up to `bytes` at once, its length unchanged:
// measured on 4 GB images, the data then goes into the page cache about a
// third faster than when the file system allocates chunk by chunk. A file
// system that cannot do it allocates as the data arrives, as before.
void ReserveBlocks(int fd, int64_t bytes) {
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes) == 0) return;
  if (errno == ENOSPC || errno == EDQUOT) FailIo(errno, "Cannot write the image");
}

// Moves `size` bytes through a small buffer, so each page of the image is
// filled by one write. The in-kernel copy fills a page that lies half a page
// off its source in two halves, and takes half as long again as an aligned
// copy (measured on 4 GB sets); the buffered copy is as fast as the aligned
// one. 1 MiB is as fast as larger buffers.
bool CopyByReadWrite(int srcFd, int64_t srcOffset, int dstFd, int64_t dstOffset, int64_t size,
                     const std::function<bool(int64_t)>& afterChunk) {
  std::vector<uint8_t> buf(static_cast<size_t>(std::min(size, kBuffer)));
  const bool cached = InPageCache(srcFd, srcOffset, size);
  ReadSequentially(srcFd, srcOffset, size);
  int64_t done = 0;
  while (done < size) {
    const int64_t chunk = std::min(kChunk, size - done);
    for (int64_t moved = 0; moved < chunk;) {
      const size_t want = static_cast<size_t>(std::min(kBuffer, chunk - moved));
      const int64_t at = done + moved;
      size_t got = 0;
      while (got < want) {
        ssize_t r = ::pread(srcFd, buf.data() + got, want - got, srcOffset + at + static_cast<int64_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) FailIo(errno, "Cannot read a DVD file");
        if (r == 0) throw vb::RuntimeError(vb::ErrInputPastEnd, "A DVD file is shorter than listed");
        got += static_cast<size_t>(r);
      }
      size_t put = 0;
      while (put < want) {
        ssize_t w = ::pwrite(dstFd, buf.data() + put, want - put, dstOffset + at + static_cast<int64_t>(put));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) FailIo(errno, "Cannot write the image");
        put += static_cast<size_t>(w);
      }
      moved += static_cast<int64_t>(want);
    }
    WriteBehind(cached, dstFd, dstOffset + done, chunk);
    done += chunk;
    if (afterChunk && !afterChunk(chunk)) return false;
  }
  return true;
}

}  // namespace

bool CopyRange(int srcFd, int64_t srcOffset, int dstFd, int64_t dstOffset, int64_t size,
               const std::function<bool(int64_t)>& afterChunk) {
  if ((dstOffset - srcOffset) % kPage != 0)
    return CopyByReadWrite(srcFd, srcOffset, dstFd, dstOffset, size, afterChunk);
  const bool cached = InPageCache(srcFd, srcOffset, size);
  ReadSequentially(srcFd, srcOffset, size);
  int64_t done = 0;
  while (done < size) {
    loff_t in = srcOffset + done, out = dstOffset + done;
    size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, size - done));
    ssize_t r = ::copy_file_range(srcFd, &in, dstFd, &out, want, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      // Some file systems cannot copy in the kernel: move the rest through a buffer.
      return CopyByReadWrite(srcFd, srcOffset + done, dstFd, dstOffset + done, size - done, afterChunk);
    }
    if (r < 0) FailIo(errno, "Cannot copy a DVD file into the image");
    if (r == 0) throw vb::RuntimeError(vb::ErrInputPastEnd, "A DVD file is shorter than listed");
    WriteBehind(cached, dstFd, dstOffset + done, r);
    done += r;
    if (afterChunk && !afterChunk(r)) return false;
  }
  return true;
}

std::string ScratchFolder() { return win::AppPath() + "\\Tessid1.02\\UDF_INIT_File"; }

void RemoveScratchLeftovers() {
  if (!win::FolderExists(ScratchFolder())) return;
  for (const std::string& name : win::ListFiles(ScratchFolder())) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".udi") == 0)
      win::TryDeleteFile(win::JoinPath(ScratchFolder(), name));
  }
}

WriteResult WriteDiscImage(const ImagePlan& plan, const HeadArea& head, const std::string& imagePath,
                           const WriteHooks& hooks) {
  const int64_t total = plan.ImageBytes();
  int64_t written = 0;
  vb::EventPump pump(30);
  auto stopped = [&] { return hooks.stopRequested && hooks.stopRequested(); };
  auto advance = [&](int64_t n) {
    written += n;
    if (hooks.progress) hooks.progress(written, total);
    pump.Maybe();
    return !stopped();
  };

  // A file of this build's own, made exclusively in the image's folder.
  win::TempFile temp = win::TempFile::Beside(imagePath);
  win::File& image = temp.Get();
  const std::string scratch = ScratchFolder();

  // A region goes through its scratch file into the image at its first sector.
  auto appendRegion = [&](const char* name, int64_t firstSector, const uint8_t* bytes, int64_t sectors) {
    const std::string path = win::JoinPath(scratch, name);
    RemoveOnExit removeScratch(path);
    {
      win::File out = win::File::Create(path);
      out.Write(bytes, static_cast<size_t>(sectors * kSectorSize));
      out.Close();
    }
    win::File in = win::File::OpenRead(path);
    if (in.Size() != sectors * kSectorSize)
      throw vb::RuntimeError(vb::ErrDeviceIO, std::string("Scratch file ") + name + " has the wrong size");
    CopyRange(in.Fd(), 0, image.Fd(), firstSector * kSectorSize, sectors * kSectorSize, nullptr);
    in.Close();
    win::DeleteFileA(path);
    removeScratch.Release();
    return advance(sectors * kSectorSize);
  };

  for (const Region& r : HeadRegions(plan))
    if (!appendRegion(r.scratchName, r.firstSector, head.data() + r.firstSector * kSectorSize, r.sectors))
      return WriteResult::Stopped;

  // The data of the DVD files, each at the sector the plan gave it.
  ReserveBlocks(image.Fd(), total);
  for (const DvdFile& f : plan.files) {
    win::File src = win::File::OpenRead(win::JoinPath(plan.folder, f.storedName));
    if (src.Size() != f.size)
      throw vb::RuntimeError(vb::ErrDeviceIO, f.dvdName + " changed its size during the build");
    if (!CopyRange(src.Fd(), 0, image.Fd(), f.startSector * kSectorSize, f.size, advance))
      return WriteResult::Stopped;
  }

  const Sector anchor = BuildClosingAnchor(plan);
  if (!appendRegion("Second_Anchor.udi", plan.ClosingAnchorSector(), anchor.data(), 1)) return WriteResult::Stopped;

  if (image.Size() != total)
    throw vb::RuntimeError(vb::ErrDeviceIO, "The image has the wrong size");
  temp.Commit(false);  // never over an image that appeared meanwhile
  return WriteResult::Written;
}

}  // namespace image
