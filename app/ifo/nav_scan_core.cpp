#include "ifo/nav_scan_core.h"

#include <fcntl.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ifo/vob_set.h"
#include "platform/vb_events.h"
#include "platform/win_files.h"

namespace {

constexpr int64_t kSector = kNavPackSize;

// Reads the pack sector at `off`; false when the file ends inside it.
bool ReadNavPack(win::File& f, int64_t off, int64_t length, NavPack& nav) {
  if (off < 0 || off + kSector > length) return false;
  uint8_t p[kSector];
  if (f.ReadAt(off, p, kSector) != size_t(kSector)) return false;
  nav = ParseNavPack(p);
  return true;
}

// Asks the kernel, without waiting, for the NAV packs the hop reaches next: the
// next VOBU's and those that the pack's forward pointers give up to 10 s ahead,
// so a cold scan keeps the disk busy instead of waiting out one 2 KiB read
// after another. Only hints: what the scan uses is still read and checked.
class NavPackPrefetch {
public:
  NavPackPrefetch(int fd, int64_t length) : fd_(fd), length_(length) {}
  void After(int64_t off, const NavPack& nav) {
    Ask(off + (int64_t(nav.vobuEa) + 1) * kSector);
    // Nearest first, so each pack adds only what lies past the packs before it.
    for (size_t i = nav.forward.size(); i-- > kFarPointers;)
      if (nav.forward[i] != 0) Ask(off + int64_t(nav.forward[i]) * kSector);
  }

private:
  static constexpr size_t kFarPointers = 3;   // 120, 60 and 30 s ahead: too far to be worth holding
  void Ask(int64_t at) {
    if (at <= asked_ || at + kSector > length_) return;
    posix_fadvise(fd_, at, kSector, POSIX_FADV_WILLNEED);
    asked_ = at;
  }
  int fd_;
  int64_t length_;
  int64_t asked_ = 0;
};

// The offset of the file's first NAV pack, walking pack by pack from `first`; -1
// when no whole NAV pack is left before the end of the file.
int64_t FindFirstNavPack(win::File& f, int64_t first, int64_t length) {
  constexpr int kPacks = 64;
  std::vector<uint8_t> buf(size_t(kSector) * kPacks);
  vb::EventPump pump;   // a file without NAV packs is walked to its end
  for (int64_t at = first; at + kSector <= length; at += kSector * kPacks) {
    size_t got = f.ReadAt(at, buf.data(), size_t(std::min<int64_t>(int64_t(buf.size()), length - at)));
    for (size_t p = 0; p + kSector <= got; p += kSector) {
      const uint8_t* c = buf.data() + p + nav_pack::kStartCode;
      if (c[0] == 0 && c[1] == 0 && c[2] == 1 && c[3] == 0xBB) return at + int64_t(p);
    }
    if (got < buf.size()) break;
    pump.Maybe();
  }
  return -1;
}

// The first VOBU of a following file must point back over the last VOBU of the
// file before (VOBU_EA + 1 sectors): the same recording, nothing missing between.
bool FollowsOn(const NavPack& first, uint32_t previousNavSequence) {
  return first.backDistance == ((previousNavSequence + 1) & 0xFFFFFF);
}

NavScanEnd Scan(const std::vector<std::string>& paths, NavScanSink& sink, NavScanResult& r) {
  int64_t VobSetOffset = 0;     // bytes of the files before this one
  int ExpectedCellId = 1;       // the cell whose first NAV pack comes next
  int64_t openCellVobus = 0;
  int64_t prevSector = 0;
  NavTimes prevTimes;           // kept so a cell closed in an earlier file needs no reread
  bool checkContinuity = false;
  uint32_t PreviousNavSequence = 0;   // VOBU_EA of the last NAV pack of the file before
  const int files = static_cast<int>(paths.size());
  r.fileLengths.assign(size_t(files) + 1, 0);

  for (int i = 1; i <= files; ++i) {
    r.file = i;
    win::File f = win::File::OpenRead(paths[size_t(i) - 1]);
    // Only one sector of each VOBU is read: no read-ahead of the data between.
    posix_fadvise(f.Fd(), 0, 0, POSIX_FADV_RANDOM);
    const int64_t length = f.Size();
    r.lastFileLength = length;
    r.filesOpened = i;
    int64_t firstPack = SearchPackStart(f, length);
    r.filesSearched = i;
    r.packHeaderMissing = firstPack < 0;
    if (firstPack < 0) return NavScanEnd::BadVob;
    r.firstPackPosition = firstPack + 15;

    int64_t off = FindFirstNavPack(f, firstPack, length);
    if (off < 0) return NavScanEnd::BadVob;
    NavPack nav;
    if (!ReadNavPack(f, off, length, nav)) return NavScanEnd::BadVob;
    NavPackPrefetch prefetch(f.Fd(), length);
    if (checkContinuity) {
      if (!FollowsOn(nav, PreviousNavSequence)) return NavScanEnd::Mismatch;
      checkContinuity = false;
    }

    for (;;) {
      if (!nav.startCode) return NavScanEnd::BadVob;
      prefetch.After(off, nav);
      const int64_t sector = (VobSetOffset + off) / kSector;
      const int64_t next = off + (int64_t(nav.vobuEa) + 1) * kSector;
      if (!sink.KeepGoing(i, off)) return NavScanEnd::Stopped;

      r.currentCellId = nav.cellId;
      if (nav.vobId != 1) return NavScanEnd::BadVob;
      if (nav.cellId == ExpectedCellId && nav.reserved == 0) {
        const int k = nav.cellId;
        // The tables end at cell 100: past it the scan fails as the writer's
        // trap reports it. Fewer cells may fit a title; the writer says so.
        if (k > kScanMaxCells) throw std::runtime_error("cell id " + std::to_string(k) + " above 100");
        ExpectedCellId = k + 1;
        r.cellFirstVobuSector[size_t(k)] = sector;
        if (k != 1) {
          r.currentCellId = k;
          r.cellCloses.push_back({k, prevTimes});
          r.cellLastVobuSector[size_t(k) - 1] = prevSector;
          r.cellLastSector[size_t(k) - 1] = sector - 1;
          r.cellVobuCount[size_t(k) - 1] = openCellVobus;
          openCellVobus = 0;
        }
      } else if (ExpectedCellId == 1 || nav.cellId != ExpectedCellId - 1) {
        return NavScanEnd::BadVob;   // a cell skipped, repeated or out of order
      }

      r.vobuSectors.push_back(uint32_t(sector));
      prevSector = sector;
      prevTimes = nav.times;
      r.last = nav;
      ++openCellVobus;

      if (next + kSector > length) {
        sink.FileDone(i, off);
        PreviousNavSequence = nav.vobuEa;
        checkContinuity = true;
        if (i == files) {
          const size_t k = nav.cellId;
          r.currentCellId = int(k) + 1;
          r.cellCloses.push_back({int(k) + 1, nav.times});
          r.cellLastVobuSector[k] = sector;
          // A last VOBU cut short by the end of the set ends with the set.
          const int64_t setEnd = (VobSetOffset + length) / kSector - 1;
          r.cellLastSector[k] = std::min<int64_t>(sector + int64_t(nav.vobuEa), setEnd);
          r.cellVobuCount[k] = openCellVobus;
        }
        break;
      }
      off = next;
      if (!ReadNavPack(f, off, length, nav)) return NavScanEnd::BadVob;
    }

    r.fileLengths[size_t(i)] = length;
    VobSetOffset += length;
  }
  return NavScanEnd::Complete;
}

}  // namespace

NavScanResult ScanNavPackFiles(const std::vector<std::string>& paths, NavScanSink& sink) {
  NavScanResult r;
  try {
    r.end = Scan(paths, sink, r);
  } catch (const std::exception& e) {
    r.end = NavScanEnd::Failed;
    r.error = e.what();
  }
  return r;
}
