// The scan core on its own: a file list in, its tables out, no window touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/DVD_KEL_main.h"
#include "ifo/IFO_main.h"
#include "ifo/nav_scan_core.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;
namespace fs = std::filesystem;

namespace {

// Stands in for the caller of the scan: it counts the packs offered to it and keeps the reports of
// finished files for the tests to compare.
struct RecordingSink : NavScanSink {
  int stopAt = -1;   // the pack (0-based) at which to stop
  int packs = 0;
  std::vector<std::pair<int, int64_t>> filesDone;
  // The count before the increment is compared, so it is the 0-based pack index. The default of -1
  // matches no index and lets the scan run to its end. The pack that is refused is counted too:
  // stopAt 1 leaves packs at 2.
  bool KeepGoing(int, int64_t) override { return packs++ != stopAt; }
  void FileDone(int file, int64_t offset) override { filesDone.emplace_back(file, offset); }
};

class ScanCoreTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    vobs_ = Tmp() + "/vobs";
    fs::create_directories(vobs_);
  }
  std::vector<std::string> WinPaths(const std::vector<std::string>& host) {
    std::vector<std::string> w;
    for (const auto& h : host) w.push_back(Win(h));
    return w;
  }
  std::string vobs_;
};

TEST_F(ScanCoreTest, TwoFilesTwoCellsGiveTheirTablesWithoutAWindow) {
  auto files = WriteVobus(vobs_, "two", {{100, 1, 1, 0, 0, 3003, 0x000000C0},
                                         {100, 1, 1, 0, 0, 3003, 0x000001C0},
                                         {50, 2, 1, 0, 0, 3003, 0x000000C0},
                                         {60, 2, 1, 0, 0, 3003, 0x000001C0}},
                          {200});
  ASSERT_EQ(files.size(), 2u);
  RecordingSink sink;
  NavScanResult r = ScanNavPackFiles(WinPaths(files), sink);
  ASSERT_EQ(r.end, NavScanEnd::Complete) << r.error;
  // VOBU starts are a running sum over the whole set: 0, 100, 200, 250. The second file does not
  // begin again at 0.
  EXPECT_EQ(r.vobuSectors, (std::vector<uint32_t>{0, 100, 200, 250}));
  // Slot 0 is a filler, as files count from 1. The split after sector 200 leaves 50 + 60 = 110
  // sectors for the second file.
  EXPECT_EQ(r.fileLengths, (std::vector<int64_t>{0, 200 * 2048, 110 * 2048}));
  EXPECT_EQ((std::vector<int64_t>{r.cellFirstVobuSector[1], r.cellLastVobuSector[1], r.cellLastSector[1],
                                  r.cellVobuCount[1]}),
            (std::vector<int64_t>{0, 100, 199, 2}));
  // Cell 2 starts at sector 200 and its last VOBU at 250. That VOBU has 60 sectors, so the cell
  // ends at 250 + 60 - 1 = 309.
  EXPECT_EQ((std::vector<int64_t>{r.cellFirstVobuSector[2], r.cellLastVobuSector[2], r.cellLastSector[2],
                                  r.cellVobuCount[2]}),
            (std::vector<int64_t>{200, 250, 309, 2}));
  // The cell times are taken from each cell's last NAV pack, in scan order.
  ASSERT_EQ(r.cellCloses.size(), 2u);
  EXPECT_EQ(r.cellCloses[0].nextCellId, 2);
  // Byte 2 of 0x000001C0 is 0x01. The cell's first pack has 0x00 there, so the value shows which
  // pack was kept.
  EXPECT_EQ(r.cellCloses[0].last.cellElapsed[2], 0x01);
  EXPECT_EQ(r.cellCloses[1].nextCellId, 3);
  EXPECT_EQ(r.last.cellId, 2);
  EXPECT_EQ(sink.packs, 4);
  // Offsets count from the start of their own file: the last VOBU begins at sector 250 of the set,
  // which is sector 50 of file 2.
  EXPECT_EQ(sink.filesDone, (std::vector<std::pair<int, int64_t>>{{1, 100 * 2048}, {2, 50 * 2048}}));
  EXPECT_FALSE(DVD_KEL_main().IsLoaded());
  EXPECT_FALSE(IFO_main().IsLoaded());
}

TEST_F(ScanCoreTest, StopsWhereTheSinkSaysAndKeepsWhatItRead) {
  auto files = WriteVobus(vobs_, "stop", {{10, 1}, {10, 1}, {10, 1}});
  RecordingSink sink;
  sink.stopAt = 1;
  NavScanResult r = ScanNavPackFiles(WinPaths(files), sink);
  EXPECT_EQ(r.end, NavScanEnd::Stopped);
  // The sink refuses the second pack, so only the first VOBU is in the table. No cell has ended by
  // then, hence no close.
  EXPECT_EQ(r.vobuSectors, (std::vector<uint32_t>{0}));
  EXPECT_TRUE(r.cellCloses.empty());
}

TEST_F(ScanCoreTest, RefusesWhatIsNoTitle) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    NavScanEnd end;
    int file;
  };
  auto a = WriteVobus(vobs_, "a", {{10, 1}, {10, 1}});
  auto b = WriteVobus(vobs_, "b", {{10, 1}, {10, 1}});
  auto skipped = WriteVobus(vobs_, "skip", {{10, 1}, {10, 3}});
  std::string missing = vobs_ + "/missing.vob";
  // The expected file number is 1-based and names the file where the trouble shows, not the one
  // before it. The skipped cell is inside a single file, cell 1 followed by cell 3, so that case
  // reports file 1.
  for (const Case& c : {Case{"a file of another recording", {a[0], b[0]}, NavScanEnd::Mismatch, 2},
                        Case{"a cell skipped", skipped, NavScanEnd::BadVob, 1},
                        Case{"a file that is not there", {a[0], missing}, NavScanEnd::Failed, 2}}) {
    RecordingSink sink;
    NavScanResult r = ScanNavPackFiles(WinPaths(c.files), sink);
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(r.file, c.file) << c.what;
  }
}

}  // namespace
