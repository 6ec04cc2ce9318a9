// The navigation-pack scan of the VOB set on the job form: runs the scan core
// over the set's files with the progress caption and the cancel bridge, then
// keeps its tables in the intake's module variables and "VOB_SAD.ifo".
#include <cstdio>
#include <vector>

#include "common/stage_report.h"
#include "ifo/IFO_main.h"
#include "ifo/cell_times.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/intake_messages.h"
#include "ifo/nav_scan_core.h"
#include "ifo/vob_set.h"
#include "platform/vb_events.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"

static_assert(kScanMaxCells == kMaxCells);

namespace {

std::string Hex(uint32_t v, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s(size_t(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[size_t(i)] = kHex[v & 15];
  return s;
}

bool BadVob() {
  intake::Warn(intake::kBadVobFile);
  JobAbortFlag = vbTrue;
  return false;
}

// The progress caption under the bar and the cancel bridge's flag, between NAV packs.
class JobFormScanSink : public NavScanSink {
public:
  bool KeepGoing(int file, int64_t offset) override {
    IFO_mainForm& job = IFO_main();
    if (!job.Timer1()->Enabled()) job.Timer1()->SetEnabled(true);
    if (!pump_.Maybe()) return true;
    FileDone(file, offset);
    if (CancelFlag != vbTrue) return true;
    job.Timer1()->SetEnabled(false);
    job.Timer2()->SetEnabled(false);
    return false;
  }
  // The position of the id field's last byte, 1-based.
  void FileDone(int file, int64_t offset) override {
    Stages().SetRemainingTime("File Name: " + VobFileNames[file] + "  " + std::to_string(offset + 1059));
  }

private:
  vb::EventPump pump_{25};
};

// The scan's tables into the module variables, as far as the scan got.
void KeepScanTables(const NavScanResult& r) {
  for (int k = 0; k <= kMaxCells; ++k) {
    CellFirstVobuSector[k] = r.cellFirstVobuSector[size_t(k)];
    CellLastVobuSector[k] = r.cellLastVobuSector[size_t(k)];
    CellLastSector[k] = r.cellLastSector[size_t(k)];
    CellVobuCount[k] = r.cellVobuCount[size_t(k)];
  }
  for (const NavScanResult::CellClose& c : r.cellCloses) {
    CurrentCellId = c.nextCellId;
    CollectCellPlaybackTime(c.last);
  }
  CurrentCellId = r.currentCellId;
  FileLength = r.lastFileLength;
  if (r.filesOpened > 0) SearchFileNumber = r.filesOpened;
  if (r.filesSearched > 0) BadVobFlag = r.packHeaderMissing ? vbTrue : vbFalse;
  if (r.firstPackPosition >= 0) FirstPackPosition = r.firstPackPosition;
  for (size_t i = 1; i < r.fileLengths.size(); ++i)
    if (r.fileLengths[i] > 0) VobFileLengths[i] = r.fileLengths[i];
}

// "VOB_SAD.ifo": one big-endian sector number per NAV pack.
std::vector<uint8_t> SectorListBytes(const std::vector<uint32_t>& sectors) {
  std::vector<uint8_t> out;
  out.reserve(sectors.size() * 4);
  for (uint32_t s : sectors)
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(s >> shift));
  return out;
}

// The scan's trap: the cause goes to standard error beside the system's message.
bool ScanFailed(const char* what) {
  std::fprintf(stderr, "strell-dvd: navigation-pack scan: %s\n", what);
  SearchFile = nullptr;
  intake::Warn(intake::kWriterErrors);
  JobAbortFlag = vbTrue;
  return false;
}

}  // namespace

bool ScanNavigationPacks() {
  try {
    IFO_mainForm& job = IFO_main();
    if (VobFileCount < 1 || VobFileCount > kMaxVobFiles - 1) return BadVob();
    const std::string sectorListPath = job.Combo2()->Text() + "VOB_SAD.ifo";
    win::File sectorList = win::File::Create(sectorListPath);
    FileLength = 0;

    std::vector<std::string> paths;
    for (int i = 1; i <= VobFileCount; ++i) paths.push_back(VobFilePath(i));
    JobFormScanSink sink;
    const NavScanResult r = ScanNavPackFiles(paths, sink);
    KeepScanTables(r);
    auto keepSectorList = [&] {
      const std::vector<uint8_t> bytes = SectorListBytes(r.vobuSectors);
      if (!bytes.empty()) sectorList.Write(bytes.data(), bytes.size());
      sectorList.Close();
    };

    switch (r.end) {
      case NavScanEnd::Complete:
        break;
      case NavScanEnd::BadVob:
        BadVob();
        keepSectorList();
        return false;
      case NavScanEnd::Mismatch:
        sectorList.Close();
        win::TryDeleteFile(sectorListPath);
        vb::MsgBox(VobFileNames[r.file] + " doesn't match first VOB file or it is a bad VOB file !!!",
                   vb::vbCritical | vb::vbDefaultButton2, "MsgBox Demonstration");
        JobAbortFlag = vbTrue;
        return false;
      case NavScanEnd::Stopped:
        JobAbortFlag = vbTrue;
        keepSectorList();
        return false;
      case NavScanEnd::Failed:
        keepSectorList();
        return ScanFailed(r.error.c_str());
    }
    keepSectorList();

    LastVobIdText = Hex(r.last.vobId, 4);
    LastCellIdText = Hex(r.last.cellId, 2);
    VobIdCount = r.last.vobId;
    CellIdCount = r.last.cellId;
    CellCount = CellIdCount;
    PlayTimeTotalMode = vbTrue;
    CollectCellPlaybackTime(r.last.times);
    return true;
  } catch (const std::exception& e) {
    return ScanFailed(e.what());
  }
}
