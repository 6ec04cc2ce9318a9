// The navigation-pack scan of the VOB set: hops from NAV pack to NAV pack by
// VOBU_EA, builds the VOBU sector list "VOB_SAD.ifo", the per-cell tables and
// the cell times, and checks that the set is one well-formed title.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/stage_report.h"
#include "ifo/IFO_main.h"
#include "ifo/cell_times.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/intake_messages.h"
#include "ifo/vob_set.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"

namespace {

constexpr int64_t kSector = 2048;
constexpr int kMaxTitleCells = 61;   // cells a title of this system may hold

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The fields of one NAV pack (DVD-Video PCI and DSI) the scan uses.
struct NavPack {
  bool startCode = false;   // 00 00 01 BB at offset 14
  uint32_t vobuEa = 0;      // last sector of the VOBU, counted from this pack
  uint16_t vobId = 0;
  uint8_t reserved = 0;
  uint8_t cellId = 0;
  uint32_t backDistance = 0;   // low three bytes of the previous-VOBU pointer
  NavTimes times;
};

// Reads the pack sector at `off`; false when the file ends inside it.
bool ReadNavPack(win::File& f, int64_t off, int64_t length, NavPack& nav) {
  if (off < 0 || off + kSector > length) return false;
  uint8_t p[kSector];
  if (f.ReadAt(off, p, kSector) != size_t(kSector)) return false;
  nav.startCode = p[14] == 0 && p[15] == 0 && p[16] == 1 && p[17] == 0xBB;
  nav.times.startPtm = Be32(p + 57);
  nav.times.endPtm = Be32(p + 61);
  nav.vobuEa = Be32(p + 1039);
  nav.vobId = uint16_t(p[1055] << 8 | p[1056]);
  nav.reserved = p[1057];
  nav.cellId = p[1058];
  std::memcpy(nav.times.cellElapsed, p + 1059, 4);
  nav.backDistance = uint32_t(p[1350]) << 16 | uint32_t(p[1351]) << 8 | p[1352];
  return true;
}

// The offset of the file's first NAV pack, walking pack by pack from `first`; -1
// when no whole NAV pack is left before the end of the file.
int64_t FindFirstNavPack(win::File& f, int64_t first, int64_t length) {
  constexpr int kPacks = 64;
  std::vector<uint8_t> buf(size_t(kSector) * kPacks);
  vb::EventPump pump;   // a file without NAV packs is walked to its end
  for (int64_t at = first; at + kSector <= length; at += kSector * kPacks) {
    size_t got = f.ReadAt(at, buf.data(), size_t(std::min<int64_t>(int64_t(buf.size()), length - at)));
    for (size_t p = 0; p + kSector <= got; p += kSector) {
      const uint8_t* c = buf.data() + p + 14;
      if (c[0] == 0 && c[1] == 0 && c[2] == 1 && c[3] == 0xBB) return at + int64_t(p);
    }
    if (got < buf.size()) break;
    pump.Maybe();
  }
  return -1;
}

// "VOB_SAD.ifo": one big-endian sector number per NAV pack, written in blocks.
class SectorListWriter {
public:
  explicit SectorListWriter(const std::string& winPath) : file_(win::File::Create(winPath)) {}
  ~SectorListWriter() {
    try {
      Close();
    } catch (...) {
    }
  }
  void Append(uint32_t sector) {
    const uint8_t b[4] = {uint8_t(sector >> 24), uint8_t(sector >> 16), uint8_t(sector >> 8), uint8_t(sector)};
    buf_.insert(buf_.end(), b, b + 4);
    if (buf_.size() >= 64 * 1024) Flush();
  }
  void Close() {
    if (!file_.IsOpen()) return;
    Flush();
    file_.Close();
  }

private:
  void Flush() {
    if (!buf_.empty()) file_.Write(buf_.data(), buf_.size());
    buf_.clear();
  }
  win::File file_;
  std::vector<uint8_t> buf_;
};

std::string Hex(uint32_t v, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(size_t(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[size_t(i)] = kHex[v & 15];
  return s;
}

// The first VOBU of a following file must point back over the last VOBU of the
// file before (VOBU_EA + 1 sectors): the same recording, nothing missing between.
bool CheckNavPackSequence(const NavPack& first, uint32_t previousNavSequence) {
  return first.backDistance == ((previousNavSequence + 1) & 0xFFFFFF);
}

bool BadVob() {
  intake::Warn(intake::kBadVobFile);
  JobAbortFlag = vbTrue;
  return false;
}

}  // namespace

bool ScanNavigationPacks() {
  try {
    IFO_mainForm& job = IFO_main();
    if (VobFileCount < 1 || VobFileCount > kMaxVobFiles - 1) return BadVob();
    const std::string sectorListPath = job.Combo2()->Text() + "VOB_SAD.ifo";
    SectorListWriter sectorList(sectorListPath);

    for (int k = 0; k <= kMaxCells; ++k)
      CellFirstVobuSector[k] = CellLastVobuSector[k] = CellLastSector[k] = CellVobuCount[k] = 0;
    int64_t VobSetOffset = 0;     // bytes of the files before this one
    int ExpectedCellId = 1;       // the cell whose first NAV pack comes next
    int64_t openCellVobus = 0;
    int64_t prevSector = 0;
    NavTimes prevTimes;           // kept so a cell closed in an earlier file needs no reread
    NavPack last;
    bool checkContinuity = false;
    uint32_t PreviousNavSequence = 0;   // VOBU_EA of the last NAV pack of the file before
    vb::EventPump pump(25);
    FileLength = 0;

    for (int i = 1; i <= VobFileCount; ++i) {
      win::File f = win::File::OpenRead(VobFilePath(i));
      // Only one sector of each VOBU is read: no read-ahead of the data between.
      posix_fadvise(f.Fd(), 0, 0, POSIX_FADV_RANDOM);
      const int64_t length = f.Size();
      FileLength = length;
      SearchFile = &f;
      SearchFileNumber = i;
      int64_t firstPack = SearchPackStart(f, length);
      SearchFile = nullptr;
      if (firstPack < 0) {
        BadVobFlag = vbTrue;
        return BadVob();
      }
      BadVobFlag = vbFalse;
      FirstPackPosition = firstPack + 15;

      int64_t off = FindFirstNavPack(f, firstPack, length);
      if (off < 0) return BadVob();
      NavPack nav;
      if (!ReadNavPack(f, off, length, nav)) return BadVob();
      if (checkContinuity) {
        if (!CheckNavPackSequence(nav, PreviousNavSequence)) {
          sectorList.Close();
          win::TryDeleteFile(sectorListPath);
          vb::MsgBox(VobFileNames[i] + " doesn't match first VOB file or it is a bad VOB file !!!",
                     vb::vbCritical | vb::vbDefaultButton2, "MsgBox Demonstration");
          JobAbortFlag = vbTrue;
          return false;
        }
        checkContinuity = false;
      }

      for (;;) {
        if (!nav.startCode) return BadVob();
        const int64_t sector = (VobSetOffset + off) / kSector;
        const int64_t next = off + (int64_t(nav.vobuEa) + 1) * kSector;

        // The position of the id field's last byte, 1-based.
        auto showProgress = [&] {
          Stages().SetRemainingTime("File Name: " + VobFileNames[i] + "  " + std::to_string(off + 1059));
        };
        if (!job.Timer1()->Enabled()) job.Timer1()->SetEnabled(true);
        if (pump.Maybe()) {
          showProgress();
          if (CancelFlag == vbTrue) {
            IFO_main().Timer1()->SetEnabled(false);
            IFO_main().Timer2()->SetEnabled(false);
            JobAbortFlag = vbTrue;
            return false;
          }
        }

        CurrentCellId = nav.cellId;
        if (nav.vobId != 1) return BadVob();
        if (nav.cellId == ExpectedCellId && nav.reserved == 0 && nav.cellId <= kMaxTitleCells) {
          const int k = nav.cellId;
          ExpectedCellId = k + 1;
          CellFirstVobuSector[k] = sector;
          if (k != 1) {
            CurrentCellId = k;
            CollectCellPlaybackTime(prevTimes);
            CellLastVobuSector[k - 1] = prevSector;
            CellLastSector[k - 1] = sector - 1;
            CellVobuCount[k - 1] = openCellVobus;
            openCellVobus = 0;
          }
        } else if (ExpectedCellId == 1 || nav.cellId != ExpectedCellId - 1) {
          return BadVob();   // a cell skipped, repeated, out of order or past the last allowed
        }

        sectorList.Append(uint32_t(sector));
        prevSector = sector;
        prevTimes = nav.times;
        last = nav;
        ++openCellVobus;

        if (next + kSector > length) {
          showProgress();   // so the text ends on the file's last NAV pack
          PreviousNavSequence = nav.vobuEa;
          checkContinuity = true;
          if (i == VobFileCount) {
            const int k = nav.cellId;
            CurrentCellId = k + 1;
            CollectCellPlaybackTime(nav.times);
            CellLastVobuSector[k] = sector;
            // A last VOBU cut short by the end of the set ends with the set.
            const int64_t setEnd = (VobSetOffset + length) / kSector - 1;
            CellLastSector[k] = std::min<int64_t>(sector + int64_t(nav.vobuEa), setEnd);
            CellVobuCount[k] = openCellVobus;
          }
          break;
        }
        off = next;
        if (!ReadNavPack(f, off, length, nav)) return BadVob();
      }

      VobFileLengths[i] = length;
      VobSetOffset += length;
    }
    sectorList.Close();

    LastVobIdText = Hex(last.vobId, 4);
    LastCellIdText = Hex(last.cellId, 2);
    VobIdCount = last.vobId;
    CellIdCount = last.cellId;
    CellCount = CellIdCount;
    PlayTimeTotalMode = vbTrue;
    CollectCellPlaybackTime(last.times);
    return true;
  } catch (const std::exception&) {
    SearchFile = nullptr;
    intake::Warn(intake::kWriterErrors);
    JobAbortFlag = vbTrue;
    return false;
  }
}
