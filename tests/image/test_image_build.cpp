// Whole image builds of real VIDEO_TS folders, checked by readers we did not
// write (isoinfo, xorriso, udfinfo, 7z, libudfread, libdvdread, lsdvd), and
// the builds that must leave no image: disk full, a source gone, a stop.
#include <dvdread/dvd_reader.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <udfread/udfread.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "console/Set_work_directory.h"
#include "ifo/IFO_main.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "image/folder_intake.h"
#include "image/image_file.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "strell_test.h"
#include "video_ts_folders.h"

namespace fs = std::filesystem;
using testfolders::Kind;

namespace {

// The DVD files of a folder in disc order, as the image must place them.
std::vector<std::string> DiscOrder(const std::string& folder) {
  // Optional files that are absent are skipped, so the result holds just what the folder has.
  // ExpectedSectors turns this order into addresses, so changing it moves the expected sector of
  // each later file.
  std::vector<std::string> order;
  auto add = [&](const std::string& n) {
    if (fs::exists(folder + "/" + n)) order.push_back(n);
  };
  add("VIDEO_TS.IFO");
  add("VIDEO_TS.VOB");
  add("VIDEO_TS.BUP");
  add("VTS_01_0.IFO");
  add("VTS_01_0.VOB");
  // The walk ends at the first missing number: with VTS_01_1, _2 and _4 present, just the first
  // two are listed.
  for (int v = 1; fs::exists(folder + "/VTS_01_" + std::to_string(v) + ".VOB"); ++v)
    order.push_back("VTS_01_" + std::to_string(v) + ".VOB");
  add("VTS_01_0.BUP");
  return order;
}

// Files lie back to back from sector 288 in DiscOrder. A VIDEO_TS.IFO of 16384 bytes takes 8
// sectors, so the next file is expected at 296. The division drops a remainder, so file sizes must
// be whole multiples of 2048.
std::map<std::string, int64_t> ExpectedSectors(const std::string& folder) {
  std::map<std::string, int64_t> at;
  int64_t sector = 288;
  for (const auto& n : DiscOrder(folder)) {
    at[n] = sector;
    sector += static_cast<int64_t>(fs::file_size(folder + "/" + n)) / 2048;
  }
  return at;
}

// Failures come back as marker strings rather than test failures. The caller's comparison with the
// original bytes then fails and names the file.
std::string UdfReadFile(udfread* udf, const std::string& path) {
  UDFFILE* f = udfread_file_open(udf, path.c_str());
  if (!f) return "<not found>";
  std::string data(static_cast<size_t>(udfread_file_size(f)), '\0');
  int64_t got = udfread_file_read(f, data.data(), data.size());
  udfread_file_close(f);
  if (got != static_cast<int64_t>(data.size())) return "<short read>";
  return data;
}

// What libdvdread reads of a DVD file through its own domains.
std::string DvdReadFile(dvd_reader_t* dvd, const std::string& name) {
  // libdvdread takes title 0 for the VIDEO_TS files and the set number for the others. The folders
  // here have one title set, hence the fixed 1.
  int title = name.rfind("VTS_", 0) == 0 ? 1 : 0;
  dvd_read_domain_t domain;
  std::string ext = name.substr(name.size() - 3);
  if (ext == "IFO") domain = DVD_READ_INFO_FILE;
  else if (ext == "BUP") domain = DVD_READ_INFO_BACKUP_FILE;
  else if (name == "VIDEO_TS.VOB" || name == "VTS_01_0.VOB") domain = DVD_READ_MENU_VOBS;
  else domain = DVD_READ_TITLE_VOBS;
  // DVD_READ_TITLE_VOBS opens the title VOBs of the set as one stream, so for a title VOB the
  // number in the name makes no difference: VTS_01_1.VOB yields the joined data of them all.
  dvd_file_t* f = DVDOpenFile(dvd, title, domain);
  if (!f) return "<not opened>";
  // DVDFileSize counts blocks of 2048 bytes, not bytes.
  std::string data(static_cast<size_t>(DVDFileSize(f)) * 2048, '\0');
  bool ok;
  // IFO and BUP files are read by bytes and VOBs by blocks, and each call returns its count in its
  // own unit. That is why the two checks compare against different sizes.
  if (domain == DVD_READ_INFO_FILE || domain == DVD_READ_INFO_BACKUP_FILE)
    ok = DVDReadBytes(f, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  else
    ok = DVDReadBlocks(f, 0, data.size() / 2048, reinterpret_cast<unsigned char*>(data.data())) ==
         static_cast<ssize_t>(data.size() / 2048);
  DVDCloseFile(f);
  return ok ? data : "<short read>";
}

// Puts the shared job state into a known condition before each test. That state lives in globals
// and in window objects that outlast a test, so what one build changes must be set again here, or
// by the test itself before a second build.
class ImageBuildTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    fs::create_directories(Home() + "/Tessid1.02/UDF_INIT_File");
    work_ = Tmp() + "/work";
    // The main window as a running station has it, without its free-space
    // refresh (the tests set the free space themselves).
    DVD_KEL_main().Load();
    DVD_KEL_main().Test_disk()->SetEnabled(false);
    JobAbortFlag = 0;
    VobFileCount = 1;
    // Far more than a build asks for, so the space check passes unless a test lowers the value.
    Set_work_directory().Check_Disk_free_space = 100000;
    DVD_KEL_main().Stop_processing_flag = vbFalse;
    DVD_KEL_main().Directory_Encoding_vob_files = Win(work_) + "\\";
    // The build derives the image name from this one: DVD_kel.vob gives DVD_kel.dvi. Tests that
    // build a second time set it again first.
    ImageFileName = "DVD_kel.vob";
  }

  // ADD_FAILURE marks the test as failed but does not stop it, so an empty path can still reach
  // the caller.
  std::string Source(Kind kind) {
    std::string why;
    std::string folder = testfolders::Folder(kind, &why);
    if (folder.empty()) ADD_FAILURE() << "could not make a VIDEO_TS folder: " << why;
    return folder;
  }

  // Hands the folder over the way the window does, through Drop_dir_name, and then runs the build
  // to its end. Where a test expects a message box, it calls Answer before this.
  ImageBuildOutcome Build(const std::string& folder) {
    Main_Menu().Drop_dir_name = Win(folder);
    return CreateDiscImage();
  }

  std::string Image() const { return work_ + "/DVD_kel.dvi"; }

  // Files of the scratch folder (the folder ships with a hidden placeholder).
  std::vector<std::string> ScratchFiles() const {
    std::vector<std::string> v;
    for (const auto& n : testfolders::FileNames(Home() + "/Tessid1.02/UDF_INIT_File"))
      if (n[0] != '.') v.push_back(n);
    return v;
  }

  // Nothing of a build is left: no image, no partial image, no scratch file.
  void ExpectNothingLeft(const std::string& workFolder) {
    // FileNames lists names with a leading dot too, so a lock file left behind is reported along
    // with a partial image. Each leftover gets its own failure line.
    for (const auto& n : testfolders::FileNames(workFolder)) ADD_FAILURE() << "left in the work folder: " << n;
    EXPECT_TRUE(ScratchFiles().empty());
  }

  std::string work_;
};

class OutsideReadersTest : public ImageBuildTest, public ::testing::WithParamInterface<Kind> {};

// Builds one image and puts the same questions to independent readers: the ISO 9660 side must give
// the expected sectors, the UDF side the expected names and bytes. An error in either of the two
// file systems therefore shows even when the other is right.
TEST_P(OutsideReadersTest, EveryReaderFindsEveryFileAtItsSector) {
  const std::string src = Source(GetParam());
  ASSERT_FALSE(src.empty());
  ASSERT_EQ(Build(src), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(JobAbortFlag, 0);
  EXPECT_EQ(Main_Menu().Save_UDF_File_Name, ImageFileName);
  // Equality with a one-element list also rules out a remaining .part or lock file.
  EXPECT_EQ(testfolders::FileNames(work_), std::vector<std::string>{"DVD_kel.dvi"});
  EXPECT_TRUE(ScratchFiles().empty());

  const std::vector<std::string> files = DiscOrder(src);
  const std::map<std::string, int64_t> sectors = ExpectedSectors(src);
  int64_t dataBytes = 0;
  for (const auto& n : files) dataBytes += static_cast<int64_t>(fs::file_size(src + "/" + n));
  // The data starts at sector 288, so 288 sectors lie before it and exactly one follows the last
  // file: 289 * 2048 = 591872 bytes beyond the files themselves.
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(Image())), dataBytes + 289 * 2048);
  // Single quotes keep the shell from splitting the path; the path itself must hold no single
  // quote.
  const std::string q = "'" + Image() + "'";

  std::string out;
  ASSERT_EQ(RunCommand("isoinfo -l -i " + q, &out), 0) << out;
  std::map<std::string, int64_t> isoSectors;
  // Matches a listing entry such as "[    288 00]  VIDEO_TS.IFO;1" and captures 288 and the name.
  // Directories have no ";1" and so drop out.
  std::regex isoLine(R"(\[\s*(\d+) 00\]\s+(\S+);1)");
  for (std::sregex_iterator it(out.begin(), out.end(), isoLine), end; it != end; ++it)
    isoSectors[(*it)[2]] = std::stoll((*it)[1]);
  // Comparing whole maps catches a missing file and an unexpected one as well as a wrong sector.
  EXPECT_EQ(isoSectors, sectors) << out;

  ASSERT_EQ(RunCommand("xorriso -abort_on FAILURE -indev " + q + " -find /VIDEO_TS -type f -exec report_lba --", &out), 0)
      << out;
  std::map<std::string, int64_t> xorrisoSectors;
  // Takes the start block, the second number of the report line, and the name inside /VIDEO_TS.
  // The leading 0 is the extent index, so a file counts here by its first extent.
  std::regex lbaLine(R"(File data lba:\s*0 ,\s*(\d+) ,.*'/VIDEO_TS/([^']+)')");
  for (std::sregex_iterator it(out.begin(), out.end(), lbaLine), end; it != end; ++it)
    xorrisoSectors[(*it)[2]] = std::stoll((*it)[1]);
  EXPECT_EQ(xorrisoSectors, sectors) << out;

  ASSERT_EQ(RunCommand("udfinfo " + q, &out), 0) << out;
  EXPECT_NE(out.find("udfrev=1.02\n"), std::string::npos) << out;
  EXPECT_NE(out.find("integrity=closed\n"), std::string::npos) << out;
  // The count is of files alone, without the directories, hence files.size().
  EXPECT_NE(out.find("numfiles=" + std::to_string(files.size()) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("impid=*Quorm\n"), std::string::npos) << out;

  const std::string extracted = Tmp() + "/7z";
  ASSERT_EQ(RunCommand("7z x -tudf -y -o'" + extracted + "' " + q, &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;  // 7z also checks every descriptor CRC
  EXPECT_EQ(testfolders::FileNames(extracted + "/VIDEO_TS"), testfolders::FileNames(src));

  udfread* udf = udfread_init();
  // udfread_open reports failure with a negative value.
  ASSERT_TRUE(udfread_open(udf, Image().c_str()) >= 0);
  dvd_reader_t* dvd = DVDOpen(Image().c_str());
  ASSERT_NE(dvd, nullptr);
  std::string titleVobs;
  for (const auto& n : files) {
    const std::string original = testfolders::ReadAll(src + "/" + n);
    EXPECT_TRUE(testfolders::ReadAll(extracted + "/VIDEO_TS/" + n) == original) << "7z: " << n;
    EXPECT_TRUE(UdfReadFile(udf, "/VIDEO_TS/" + n) == original) << "libudfread: " << n;
    // Character 7 is the digit after "VTS_01_": '0' for the IFO, the BUP and the menu VOB, 1 to 9
    // for a title VOB. DiscOrder lists the title VOBs in ascending order, so appending them gives
    // the stream libdvdread returns.
    if (n.rfind("VTS_01_", 0) == 0 && n[7] != '0')
      titleVobs += original;  // libdvdread reads the title VOBs as one
    else
      EXPECT_TRUE(DvdReadFile(dvd, n) == original) << "libdvdread: " << n;
  }
  EXPECT_TRUE(DvdReadFile(dvd, "VTS_01_1.VOB") == titleVobs) << "libdvdread: the title VOBs";
  DVDClose(dvd);
  udfread_close(udf);

  // lsdvd finds its titles by parsing the IFO files, so a listed title shows that the navigation
  // data can be used and not merely read.
  ASSERT_EQ(RunCommand("lsdvd " + q, &out), 0) << out;
  EXPECT_NE(out.find("Title: 01"), std::string::npos) << out;
}

// The array is indexed by the enumerator's value, so it must follow the order in which Kind
// declares its values. A further kind needs an entry here before it is added to the instantiation,
// or the index runs past the end.
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  const char* names[] = {"OneTitleVob", "SeveralTitleVobs", "WithMenus"};
  return names[static_cast<int>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Folders, OutsideReadersTest,
                         ::testing::Values(Kind::OneTitleVob, Kind::SeveralTitleVobs, Kind::WithMenus), KindName);

// Positions beyond 4 GiB: four more title VOBs just under 1 GiB (sparse, so
// they cost no disk to make) put VTS_01_0.BUP past the 32-bit offsets.
TEST_F(ImageBuildTest, ImageBeyondFourGigabytes) {
  // Works on a copy, because files are added to the folder.
  const std::string src = Tmp() + "/big/VIDEO_TS";
  testfolders::CopyFolder(Source(Kind::OneTitleVob), src);
  // Four files of 2^30 - 2048 bytes come to 4294959104, which is 8192 short of 2^32. The 288 head
  // sectors alone add 589824 bytes, so the file placed after these VOBs starts beyond 4 GiB.
  for (int v = 2; v <= 5; ++v) {
    const std::string vob = src + "/VTS_01_" + std::to_string(v) + ".VOB";
    // resize_file needs an existing file, so an empty one is made first. Taking 2048 off 1 GiB
    // keeps the size a whole number of sectors.
    std::ofstream{vob};
    fs::resize_file(vob, (int64_t{1} << 30) - 2048);
  }
  ASSERT_EQ(Build(src), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  EXPECT_GT(static_cast<int64_t>(fs::file_size(Image())), int64_t{1} << 32);
  std::string out;
  ASSERT_EQ(RunCommand("isoinfo -l -i '" + Image() + "'", &out), 0) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\[\s*(\d+) 00\]\s+VTS_01_0\.BUP;1)"))) << out;
  // The sector number is still small, at least 288 + 4 * 524287 = 2097436, but multiplied by 2048
  // it no longer fits in 32 bits.
  EXPECT_EQ(std::stoll(m[1]), ExpectedSectors(src)["VTS_01_0.BUP"]);
  udfread* udf = udfread_init();
  ASSERT_TRUE(udfread_open(udf, Image().c_str()) >= 0);
  // The ISO listing gives just the address. Reading the file through UDF shows that the bytes at
  // that far position are the right ones.
  EXPECT_TRUE(UdfReadFile(udf, "/VIDEO_TS/VTS_01_0.BUP") == testfolders::ReadAll(src + "/VTS_01_0.BUP"));
  udfread_close(udf);
  ASSERT_EQ(RunCommand("udfinfo '" + Image() + "'", &out), 0) << out;
  EXPECT_NE(out.find("integrity=closed"), std::string::npos) << out;
}

// The build lists the folder itself: a menu VOB gone since the window's
// intake does not shift the other files.
TEST_F(ImageBuildTest, BuildTakesTheFolderAsItIsNow) {
  const std::string src = Tmp() + "/dvd/VIDEO_TS";
  testfolders::CopyFolder(Source(Kind::WithMenus), src);
  Main_Menu().Drop_dir_name = Win(src);
  LoadVideoTsFolder();
  // Slot 5 belongs to the title set's menu VOB. The check makes sure the intake did record the
  // file, so that its removal below really makes the table out of date.
  ASSERT_EQ(ImageFileNames[5], "VTS_01_0.VOB");
  fs::remove(src + "/VTS_01_0.VOB");
  // Called directly, since Drop_dir_name already names the folder and no new intake is wanted in
  // between.
  ASSERT_EQ(CreateDiscImage(), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  std::string out;
  ASSERT_EQ(RunCommand("7z x -tudf -y -o'" + Tmp() + "/x' '" + Image() + "'", &out), 0) << out;
  // The names are listed after the removal, so this loop covers the remaining files. With the
  // stale table, files behind the missing VOB would be taken from wrong positions.
  for (const auto& n : testfolders::FileNames(src))
    EXPECT_TRUE(testfolders::ReadAll(Tmp() + "/x/VIDEO_TS/" + n) == testfolders::ReadAll(src + "/" + n)) << n;
  EXPECT_FALSE(fs::exists(Tmp() + "/x/VIDEO_TS/VTS_01_0.VOB"));
}

// Lower-case names as the folder holds them are recorded in upper case, and
// every date of the image is the one instant the build read.
TEST_F(ImageBuildTest, UpperCaseNamesAndOneBuildInstant) {
  const std::string src = Tmp() + "/dvd/video_ts";
  fs::create_directories(src);
  const std::string from = Source(Kind::WithMenus);
  for (const auto& n : testfolders::FileNames(from)) {
    std::string lower = n;
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::copy_file(from + "/" + n, src + "/" + lower);
  }
  ASSERT_EQ(Build(src), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  std::string out;
  ASSERT_EQ(RunCommand("isoinfo -l -i '" + Image() + "'", &out), 0) << out;
  // The leading space and the ";1" bound the name, so a longer name that merely contains it does
  // not match.
  for (const auto& n : testfolders::FileNames(from)) EXPECT_NE(out.find(" " + n + ";1"), std::string::npos) << n;
  ASSERT_EQ(RunCommand("7z l -tudf '" + Image() + "'", &out), 0) << out;
  for (const auto& n : testfolders::FileNames(from)) EXPECT_NE(out.find("VIDEO_TS/" + n), std::string::npos) << n;

  const std::string img = testfolders::ReadAll(Image());
  // Cuts n bytes out of the image, addressed by sector and by byte offset within that sector.
  auto at = [&](int64_t sector, int64_t offset, size_t n) { return img.substr(sector * 2048 + offset, n); };
  // The 12-byte timestamp follows the 16-byte descriptor tag, hence offset 16. It serves as the
  // reference for the other UDF times.
  const std::string udfTime = at(64, 16, 12);  // integrity descriptor's recording time
  // Each pair is the sector and byte offset of a further 12-byte UDF timestamp. Sector 263 holds
  // three in a row, at 72, 84 and 96. A clock read anew for any of them could differ in the
  // smaller units and fail here.
  for (auto [sector, offset] : std::vector<std::pair<int64_t, int64_t>>{
           {32, 376}, {48, 376}, {261, 16}, {263, 72}, {263, 84}, {263, 96}, {265, 72}, {267, 84}, {273, 96}})
    EXPECT_EQ(at(sector, offset, 12), udfTime) << "sector " << sector << " offset " << offset;
  // The ISO dates are 17 bytes long and adjacent, so the next ones start at 813 + 17 = 830, then
  // 847 and 864.
  const std::string isoDate = at(16, 813, 17);
  for (int64_t offset : {830, 847, 864}) EXPECT_EQ(at(16, offset, 17), isoDate);
  // UDF stores the year low byte first: 2024 is 0x07E8, stored as E8 07, and 0xE8 | 0x07 << 8
  // gives 2024 back. The shift binds tighter than the or.
  const auto year = static_cast<unsigned char>(udfTime[2]) | static_cast<unsigned char>(udfTime[3]) << 8;
  EXPECT_EQ(isoDate.substr(0, 4), std::to_string(year));
  // The first 14 characters are year, month, day, hour, minute and second. The window's fields are
  // joined without separators, so they match only if each is padded with zeros, as in "03" for
  // March.
  EXPECT_EQ(isoDate.substr(0, 14),
            Main_Menu().UDF_Year + Main_Menu().UDF_Month + Main_Menu().UDF_Date + Main_Menu().UDF_Hour +
                Main_Menu().UDF_Minute + Main_Menu().UDF_Second);
}

// Every region of the head passes through its own scratch file, in build
// order: each is created, written and deleted within the build.
TEST_F(ImageBuildTest, EveryRegionPassesThroughItsScratchFile) {
  // The watch is set before the build, so the kernel queues the events while the build runs.
  // Non-blocking mode lets the reading loop below end once the queue is empty instead of waiting
  // for more.
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const std::string scratch = Home() + "/Tessid1.02/UDF_INIT_File";
  ASSERT_GE(inotify_add_watch(watch, scratch.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_DELETE), 0);
  ASSERT_EQ(Build(Source(Kind::OneTitleVob)), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  std::vector<std::string> created, written, deleted;
  // The records are read in place through a cast pointer, so the buffer needs the alignment of
  // inotify_event.
  alignas(inotify_event) char buf[64 * 1024];
  for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      std::string name = e->len ? e->name : "";
      if (e->mask & IN_CREATE) created.push_back(name);
      if (e->mask & IN_CLOSE_WRITE) written.push_back(name);
      if (e->mask & IN_DELETE) deleted.push_back(name);
      // Records vary in length: len counts the name together with its padding, so the step must
      // add it to the fixed part.
      p += sizeof(inotify_event) + e->len;
    }
  close(watch);
  const std::vector<std::string> regions = {"UDF_Bridge.udi",     "Main_Volume.udi",  "Reserve_Volume.udi",
                                            "Logical_Volume.udi", "First_Anchor.udi", "ISO9660_UDF.udi",
                                            "UDF_102.udi",        "Second_Anchor.udi"};
  // Comparing whole lists checks the order, that each region is created once, and that no other
  // file appears in the folder.
  EXPECT_EQ(created, regions);
  EXPECT_EQ(deleted, regions);
  // Only presence is checked for the writes, since one file may be closed after writing more than
  // once.
  for (const auto& r : regions) EXPECT_NE(std::find(written.begin(), written.end(), r), written.end()) << r;
  EXPECT_TRUE(ScratchFiles().empty());
}

// Scratch files that a killed build left behind, longer than their regions,
// are made anew: the image is whole and the scratch folder empty again.
TEST_F(ImageBuildTest, LeftoverScratchFilesAreReplaced) {
  // A leftover that was merely written over from its start would keep a tail of 0xAA bytes beyond
  // the end of its region.
  for (const char* name : {"UDF_Bridge.udi", "Main_Volume.udi", "Reserve_Volume.udi", "Logical_Volume.udi",
                           "First_Anchor.udi", "ISO9660_UDF.udi", "UDF_102.udi", "Second_Anchor.udi"})
    std::ofstream(Home() + "/Tessid1.02/UDF_INIT_File/" + name) << std::string(40000, '\xAA');
  ASSERT_EQ(Build(Source(Kind::WithMenus)), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(ScratchFiles().empty());
  std::string out;
  ASSERT_EQ(RunCommand("7z t -tudf '" + Image() + "'", &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

// A link planted at any name a build makes or once made is never written through.
TEST_F(ImageBuildTest, LinksPlantedAtScratchNamesAreNotFollowed) {
  const std::string victim = Tmp() + "/victim";
  std::ofstream(victim) << "precious";
  // The folder must exist before the build so that a link can be planted in it.
  fs::create_directories(work_);
  // The image grows under the .part name, so that name needs the same protection as the scratch
  // files.
  std::vector<std::string> planted = {work_ + "/DVD_kel.dvi.part"};
  for (const char* name : {"UDF_Bridge.udi", "Main_Volume.udi", "Reserve_Volume.udi", "Logical_Volume.udi",
                           "First_Anchor.udi", "ISO9660_UDF.udi", "UDF_102.udi", "Second_Anchor.udi"})
    planted.push_back(Home() + "/Tessid1.02/UDF_INIT_File/" + name);
  for (const auto& p : planted) fs::create_symlink(victim, p);
  ASSERT_EQ(Build(Source(Kind::WithMenus)), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  std::ifstream in(victim);
  // The whole content is compared, which also shows a victim that was emptied but not written to.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_TRUE(ScratchFiles().empty());
  std::string out;
  EXPECT_EQ(RunCommand("udfinfo '" + Image() + "'", &out), 0) << out;
}

// Two stations sharing a work folder: the one that builds an image holds its
// name, and the other's build of that image is refused before it deletes or
// writes anything.
TEST_F(ImageBuildTest, ABuildOfTheSameImageElsewhereRefusesThisOne) {
  fs::create_directories(work_);
  std::ofstream(Image()) << "the other station's image";
  const std::string src = Source(Kind::OneTitleVob);
  {
    // Holds the image's name until the end of this block. The build after the block is the same
    // one with the name free again.
    NameHeldElsewhere other(Win(Image()));
    Answer(vb::vbOK);
    EXPECT_EQ(Build(src), ImageBuildOutcome::Busy);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Win(Image()) + " is being created by another job, please try again later!"});
    EXPECT_EQ(Boxes().front().style, vb::vbExclamation);
    EXPECT_EQ(JobAbortFlag, -1);
    // The text written above is 25 characters long with no line end, so a changed size would mean
    // the file was touched.
    EXPECT_EQ(fs::file_size(Image()), 25u) << "the old image stays while the other build runs";
    // Nothing of this build; the other's lock file is hidden.
    EXPECT_EQ(testfolders::FileNames(work_), (std::vector<std::string>{".DVD_kel.dvi.lock", "DVD_kel.dvi"}));
  }
  // The refused build left the flag at -1, so the next build starts from a cleared one.
  JobAbortFlag = 0;
  ImageFileName = "DVD_kel.vob";
  ASSERT_EQ(Build(src), ImageBuildOutcome::Built) << ::testing::PrintToString(BoxTexts());
  std::string out;
  EXPECT_EQ(RunCommand("7z l -tudf '" + Image() + "'", &out), 0) << out;
  EXPECT_NE(out.find("VIDEO_TS/VTS_01_1.VOB"), std::string::npos) << out;
  EXPECT_EQ(testfolders::FileNames(work_), std::vector<std::string>{"DVD_kel.dvi"});
}

// --- Builds that leave no image -------------------------------------------------

TEST_F(ImageBuildTest, DiskFullLeavesNoImage) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  const std::string small = Tmp() + "/small";
  fs::create_directories(small);
  // 400 KiB is less than the 288 head sectors alone (576 KiB), so no image can fit whatever the
  // folder holds. The free-space figure set in SetUp is still large, so the check before the build
  // passes and the failure comes from a real write.
  ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=400k"), 0) << strerror(errno);
  DVD_KEL_main().Directory_Encoding_vob_files = Win(small);
  Answer(vb::vbOK);
  ImageBuildOutcome outcome = Build(Source(Kind::WithMenus));
  EXPECT_EQ(outcome, ImageBuildOutcome::NoSpace);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Interal error UDF-001."});
  EXPECT_EQ(JobAbortFlag, -1);
  ExpectNothingLeft(small);

  // With room again the same build succeeds (data copied across file systems).
  ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0) << strerror(errno);
  ImageFileName = "DVD_kel.vob";
  EXPECT_EQ(Build(Source(Kind::WithMenus)), ImageBuildOutcome::Built);
  std::string out;
  EXPECT_EQ(RunCommand("udfinfo '" + small + "/DVD_kel.dvi'", &out), 0) << out;
  EXPECT_NE(out.find("integrity=closed"), std::string::npos) << out;
  // The lazy detach takes the mount out of the tree at once, even if something still holds a file
  // open there.
  umount2(small.c_str(), MNT_DETACH);
}

TEST_F(ImageBuildTest, SourceRemovedDuringTheBuildLeavesNoImage) {
  const std::string src = Tmp() + "/dvd/VIDEO_TS";
  testfolders::CopyFolder(Source(Kind::SeveralTitleVobs), src);
  // Runs when the build first lets events run, after it has listed the folder.
  Answer(vb::vbOK);
  // VTS_01_0.BUP comes last on the disc, so it has not been copied yet when the timer removes it.
  // The timer can fire inside the build because the build lets events run on this same thread.
  QTimer::singleShot(0, [&] { fs::remove(src + "/VTS_01_0.BUP"); });
  EXPECT_EQ(Build(src), ImageBuildOutcome::Failed);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Interal error UDF-001."});
  EXPECT_EQ(Boxes()[0].style, vb::vbExclamation);
  EXPECT_EQ(Boxes()[0].title, "Message");
  EXPECT_EQ(JobAbortFlag, -1);
  // A failed build leaves this flag alone, whereas a refusal for lack of space sets it (see
  // FreeSpaceMustExceedTheNeed).
  EXPECT_EQ(DVD_KEL_main().Stop_processing_flag, vbFalse);
  ExpectNothingLeft(work_);
}

// The data copy goes through the kernel where the image's pages line up with
// the source's and through a buffer where a file starts half a page off (odd
// 2 KiB sectors): both land every byte where it belongs, and both check their
// reads and writes, so a short source or a failed write is an error, never a
// silently short image.
TEST(ImageDataCopy, BothCopyPathsLandTheBytesAndCheckTheirIo) {
  // mkstemp replaces the X characters in place, so these must be writable arrays and not pointers
  // to literals.
  char srcName[] = "/tmp/strell-copy-src-XXXXXX";
  char dstName[] = "/tmp/strell-copy-dst-XXXXXX";
  int src = mkstemp(srcName), dst = mkstemp(dstName);
  ASSERT_GE(src, 0);
  ASSERT_GE(dst, 0);
  // Longer than one chunk and not a whole number of buffers.
  std::string data(9 * 1024 * 1024 + 6144, '\0');
  // 4096 * 131 is a multiple of 256, so without the i / 4096 term each 4 KiB page would hold the
  // same bytes. With it, page 0 starts with 0 and page 1 with 1, and data landing one page off is
  // noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
  ASSERT_EQ(write(src, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  // A second descriptor on the same file that cannot write, to provoke a write error on demand.
  int readOnly = open(dstName, O_RDONLY);
  // The source is read from offset 2048. Writing at 2048 keeps both offsets equal within a
  // 4096-byte page; writing at 4096 puts them half a page apart, so one pass suits each copy path.
  for (int64_t at : {int64_t{2048}, int64_t{4096}}) {
    SCOPED_TRACE("image offset " + std::to_string(at));
    // Emptied before each pass, so bytes of the previous one cannot pass for freshly copied ones.
    ASSERT_EQ(ftruncate(dst, 0), 0);
    int64_t reported = 0;
    EXPECT_TRUE(image::CopyRange(src, 2048, dst, at, static_cast<int64_t>(data.size()) - 2048, [&](int64_t n) {
      reported += n;
      return true;
    }));
    // The callback receives the size of each step, so the steps must add up to exactly the
    // requested length for the progress display to be right.
    EXPECT_EQ(reported, static_cast<int64_t>(data.size()) - 2048);
    std::string back(data.size() - 2048, '\0');
    ASSERT_EQ(pread(dst, back.data(), back.size(), at), static_cast<ssize_t>(back.size()));
    EXPECT_TRUE(back == data.substr(2048)) << "the copied bytes differ";

    struct Case {
      const char* what;
      int to;
      int64_t size;
      int error;
    };
    // The first case asks for 4096 bytes more than the source holds, the second writes through the
    // read-only descriptor. The source offset is 0 here, so the pass with image offset 4096 is now
    // the one where the pages line up.
    for (const Case& c : {Case{"source shorter than listed", dst, static_cast<int64_t>(data.size()) + 4096,
                               vb::ErrInputPastEnd},
                          Case{"image not writable", readOnly, 4096, vb::ErrDeviceIO}}) {
      try {
        image::CopyRange(src, 0, c.to, at, c.size, nullptr);
        // Reached only if CopyRange returned normally, which is a failure in both cases: errors
        // must arrive as exceptions carrying the expected number.
        ADD_FAILURE() << c.what << ": no error";
      } catch (const vb::RuntimeError& e) {
        EXPECT_EQ(e.Number(), c.error) << c.what << ": " << e.what();
      }
    }
  }
  close(readOnly);
  close(src);
  close(dst);
  unlink(srcName);
  unlink(dstName);
}

TEST_F(ImageBuildTest, StoppedBuildLeavesNoImage) {
  // Stands in for the user's stop: the flag is set while the build lets events run, and the build
  // has to notice it by itself.
  QTimer::singleShot(0, [] { Main_Menu().Opertion_Stop = vbTrue; });
  EXPECT_EQ(Build(Source(Kind::OneTitleVob)), ImageBuildOutcome::Stopped);
  // The progress display ends with the build: no later tick says "Finished"
  // or announces an image.
  EXPECT_FALSE(Main_Menu().Timer11()->Enabled());
  EXPECT_FALSE(Main_Menu().Timer12()->Enabled());
  // Gives a timer that was left running the chance to fire before the boxes and the status text
  // are checked.
  vb::WaitWithEvents(200 * 1000);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Main_Menu().StatusBar1()->SimpleText(), "  Opertion stopped !!!");
  // A stop is not an error: no box appears and the flag stays 0, where a failed build sets it to
  // -1.
  EXPECT_EQ(JobAbortFlag, 0);
  ExpectNothingLeft(work_);
}

TEST_F(ImageBuildTest, SecondBuildAndCloseDuringABuildAreRefused) {
  // Both start with the value that is not expected, so the test also fails if the timer callback
  // never runs.
  ImageBuildOutcome second = ImageBuildOutcome::Built;
  bool unloaded = true;
  std::string linesBeforeDrop, linesAfterDrop;
  auto lines = [] {
    std::string all;
    for (int i = 0; i < Main_Menu().ListCount(); ++i) all += Main_Menu().ListLine(i) + "\n";
    return all;
  };
  // Runs nested inside the outer build, on the same thread. The second build and the unload must
  // therefore return at once, since waiting for the first build would block it for good.
  QTimer::singleShot(0, [&] {
    second = CreateDiscImage();
    unloaded = Main_Menu().Unload();
    linesBeforeDrop = lines();
    // The intake would normally refill the list and the file table. During a build it must leave
    // them alone, which the list lines taken before and after show.
    Main_Menu().Drop_dir_name = Win(Source(Kind::WithMenus));  // a drop
    LoadVideoTsFolder();
    linesAfterDrop = lines();
  });
  EXPECT_EQ(Build(Source(Kind::OneTitleVob)), ImageBuildOutcome::Built);
  EXPECT_EQ(second, ImageBuildOutcome::Busy);
  EXPECT_FALSE(unloaded);
  // The list shows the folder being built, and the drop changed nothing.
  EXPECT_NE(linesBeforeDrop.find("VTS_01_1.VOB"), std::string::npos) << linesBeforeDrop;
  EXPECT_EQ(linesAfterDrop, linesBeforeDrop);
  std::string out;
  EXPECT_EQ(RunCommand("udfinfo '" + Image() + "'", &out), 0) << out;
}

// Failures before or at the start of the writing end in the build's one trap.
TEST_F(ImageBuildTest, BuildFailuresEndInTheTrap) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"missing scratch folder", [&] { fs::remove_all(Home() + "/Tessid1.02"); }},
      {"missing work folder",
       [&] { DVD_KEL_main().Directory_Encoding_vob_files = Win(work_) + "\\gone\\"; }},
      {"image name of fewer than 3 characters", [] { ImageFileName = "ab"; }},
  };
  const std::string src = Source(Kind::OneTitleVob);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back what the previous case broke. It has to come before arrange, or it would undo the
    // fault of the current case.
    fs::create_directories(Home() + "/Tessid1.02/UDF_INIT_File");
    DVD_KEL_main().Directory_Encoding_vob_files = Win(work_) + "\\";
    ImageFileName = "DVD_kel.vob";
    JobAbortFlag = 0;
    // Empties the record of boxes, so BoxTexts holds those of this case alone.
    script_.log.clear();
    c.arrange();
    Answer(vb::vbOK);
    EXPECT_EQ(Build(src), ImageBuildOutcome::Failed);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Interal error UDF-001."});
    EXPECT_EQ(JobAbortFlag, -1);
    EXPECT_EQ(DVD_KEL_main().Stop_processing_flag, vbFalse);
    // Checks the work folder alone, because the first case has removed the scratch folder that
    // ExpectNothingLeft would list as well.
    for (const auto& n : testfolders::FileNames(work_)) ADD_FAILURE() << "left in the work folder: " << n;
  }
}

TEST_F(ImageBuildTest, FreeSpaceMustExceedTheNeed) {
  std::ofstream(Image()) << "an old image";
  Answer(vb::vbOK);
  // Exactly the need is refused and 1501 passes below, so the comparison is strict.
  Set_work_directory().Check_Disk_free_space = 1500;  // one VOB needs 1,500 MB
  EXPECT_EQ(Build(Source(Kind::OneTitleVob)), ImageBuildOutcome::NoSpace);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"You don't have enough disk space to create a DVD Image file!"});
  EXPECT_EQ(DVD_KEL_main().Label8()->Caption(), "Stopped");
  // Unlike a failure in the trap, this refusal also sets the stop flag. The second build below
  // runs although it is still set.
  EXPECT_EQ(DVD_KEL_main().Stop_processing_flag, vbTrue);
  EXPECT_EQ(DVD_KEL_main().Freeze_exit, vbFalse);
  ExpectNothingLeft(work_);  // the old image went first

  Set_work_directory().Check_Disk_free_space = 1501;
  ImageFileName = "DVD_kel.vob";
  EXPECT_EQ(Build(Source(Kind::OneTitleVob)), ImageBuildOutcome::Built);
}

TEST_F(ImageBuildTest, FolderTheLayoutCannotHoldIsRefused) {
  const std::string src = Tmp() + "/dvd/VIDEO_TS";
  testfolders::CopyFolder(Source(Kind::OneTitleVob), src);
  // Makes ten title VOBs in an unbroken run, one more than the layout takes. Copies numbered with
  // a gap would not do, since the count follows the numbers.
  for (int v = 2; v <= 10; ++v) fs::copy_file(src + "/VTS_01_1.VOB", src + "/VTS_01_" + std::to_string(v) + ".VOB");
  Answer(vb::vbOK);
  EXPECT_EQ(Build(src), ImageBuildOutcome::Failed);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("more than 9 title VOB files"), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(JobAbortFlag, -1);
  ExpectNothingLeft(work_);
}

// --- Folder intake ------------------------------------------------------------------

TEST_F(ImageBuildTest, WindowTakesTheJobsOutputFolder) {
  const std::string src = Source(Kind::SeveralTitleVobs);
  IFO_main().Load();
  // The folder is entered with a trailing backslash, and the window is expected to take it over
  // without one.
  IFO_main().Combo2()->SetText(Win(src) + "\\");
  Main_Menu().Load();
  EXPECT_EQ(Main_Menu().Drop_dir_name, Win(src));
  EXPECT_EQ(TitleVobCount, 3);
  // Four IFO and BUP files plus three title VOBs; menu VOBs that are absent get no line.
  EXPECT_EQ(Main_Menu().ListCount(), 7);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(ImageBuildTest, IntakeListsTheFolderAndRefusesWhatIsNoFolder) {
  const std::string src = Source(Kind::WithMenus);
  Main_Menu().Drop_dir_name = Win(src);
  Main_Menu().Load();  // the window's load lists the folder
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(TitleVobCount, 1);
  EXPECT_EQ(TitleSetCount, 1);
  EXPECT_EQ(ImageFileSizes[1], static_cast<int64_t>(fs::file_size(src + "/VIDEO_TS.IFO")));
  EXPECT_EQ(Main_Menu().ListCount(), 7);
  EXPECT_EQ(Main_Menu().ListLine(0), "VIDEO_TS.IFO" + std::string(16, ' ') + "\\VIDEO_TS" + std::string(36, ' ') +
                                         std::to_string(fs::file_size(src + "/VIDEO_TS.IFO")));
  // Compares the first 66 characters, that is name, gap, folder and padding, and leaves out the
  // size that follows.
  EXPECT_EQ(Main_Menu().ListLine(6).substr(0, 12 + 15 + 9 + 30), "VTS_01_1.VOB" + std::string(15, ' ') + "\\VIDEO_TS" + std::string(30, ' '));
  EXPECT_EQ(Main_Menu().StatusBar1()->SimpleText(), " ");

  struct Case {
    std::string dir;
    std::string message;
  };
  const std::string noBup = Tmp() + "/nobup";
  testfolders::CopyFolder(Source(Kind::OneTitleVob), noBup);
  fs::remove(noBup + "/VTS_01_0.BUP");
  const std::string noVob = Tmp() + "/novob";
  testfolders::CopyFolder(Source(Kind::OneTitleVob), noVob);
  fs::remove(noVob + "/VTS_01_1.VOB");
  // The three refusals are a path that is a file, a folder lacking a required file, and a folder
  // without a title VOB. Each has its own message.
  for (const Case& c : {Case{src + "/VTS_01_1.VOB", "Please select directory name !!! "},
                        Case{noBup, "There is not VTS_01_0.BUP in this directory!"},
                        Case{noVob, "Please check DVD files in 'VIDEO_TS' directory!"}}) {
    script_.log.clear();
    Answer(vb::vbOK);
    Main_Menu().Drop_dir_name = Win(c.dir);
    LoadVideoTsFolder();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.dir;
    EXPECT_EQ(TitleVobCount, 1);  // the table keeps the last complete intake
    // The list is blanked by a refused intake even though the table keeps its values.
    EXPECT_EQ(Main_Menu().ListLine(6), " ");
  }
}

// The list lines and table of an intake, over folders of empty (sparse) files
// of the given sizes: fixed files in slot order, then the title VOBs; a second
// intake over fewer files blanks the surplus lines; the walk stops at a gap.
TEST_F(ImageBuildTest, IntakeLinesAndTableByFolder) {
  // Builds an expected list line. The gap is 16 after an IFO name and 15 after a BUP or VOB name;
  // the tail is 36 for the fixed files and 30 for title VOBs.
  auto line = [](const std::string& name, int gap, int tail, int64_t size) {
    return name + std::string(gap, ' ') + "\\VIDEO_TS" + std::string(tail, ' ') + std::to_string(size);
  };
  // Creates a folder from names and sizes and runs one intake over it. The contents do not matter,
  // since the checks concern names, counts and sizes.
  auto folder = [&](const std::string& dir, const std::vector<std::pair<std::string, int64_t>>& files) {
    const std::string host = Tmp() + "/" + dir + "/VIDEO_TS";
    fs::create_directories(host);
    for (const auto& [name, size] : files) {
      std::ofstream{host + "/" + name};
      fs::resize_file(host + "/" + name, static_cast<uintmax_t>(size));
    }
    Main_Menu().Drop_dir_name = Win(host);
    // The first call loads the window and later calls reuse it. This lets the tests below see what
    // a new intake does with the lines and slots of the one before.
    if (Main_Menu().IsLoaded())
      LoadVideoTsFolder();
    else
      Main_Menu().Load();  // the window's load runs the intake
  };
  auto lines = [] {
    std::vector<std::string> v;
    for (int i = 0; i < Main_Menu().ListCount(); ++i) v.push_back(Main_Menu().ListLine(i));
    return v;
  };
  const std::vector<std::pair<std::string, int64_t>> nav = {
      {"VIDEO_TS.IFO", 16384}, {"VIDEO_TS.BUP", 16384}, {"VTS_01_0.IFO", 22528}, {"VTS_01_0.BUP", 22528}};

  auto full = nav;
  // The files are given in a different order from the slots, so the expected lines show that the
  // slot order decides. VTS_02_1.VOB belongs to another title set and must appear in neither the
  // list nor the count.
  full.insert(full.end(), {{"VTS_01_0.VOB", 1050624}, {"VIDEO_TS.VOB", 180224}, {"VTS_01_1.VOB", 1073709056},
                           {"VTS_01_2.VOB", 2048}, {"VTS_01_3.VOB", 4096}, {"VTS_02_1.VOB", 2048}});
  folder("full", full);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         line("VIDEO_TS.IFO", 16, 36, 16384), line("VIDEO_TS.BUP", 15, 36, 16384),
                         line("VTS_01_0.IFO", 16, 36, 22528), line("VTS_01_0.BUP", 15, 36, 22528),
                         line("VTS_01_0.VOB", 15, 36, 1050624), line("VIDEO_TS.VOB", 15, 36, 180224),
                         line("VTS_01_1.VOB", 15, 30, 1073709056), line("VTS_01_2.VOB", 15, 30, 2048),
                         line("VTS_01_3.VOB", 15, 30, 4096)}));
  EXPECT_EQ(TitleVobCount, 3);
  EXPECT_EQ(TitleSetCount, 1);
  EXPECT_EQ(ImageFileSizes[6], 180224);
  // Slots 1 to 6 are for the fixed files, so title VOB number v goes to slot 6 + v.
  EXPECT_EQ(ImageFileSizes[7], 1073709056);
  EXPECT_EQ(Main_Menu().StatusBar1()->SimpleText(), " ");

  auto small = nav;
  small.insert(small.end(), {{"VTS_01_1.VOB", 2048}, {"VTS_01_2.VOB", 2048}});
  folder("small", small);
  EXPECT_EQ(lines(), (std::vector<std::string>{line("VIDEO_TS.IFO", 16, 36, 16384), line("VIDEO_TS.BUP", 15, 36, 16384),
                                               line("VTS_01_0.IFO", 16, 36, 22528), line("VTS_01_0.BUP", 15, 36, 22528),
                                               line("VTS_01_1.VOB", 15, 30, 2048), line("VTS_01_2.VOB", 15, 30, 2048),
                                               " ", " ", " ", " "}));
  // The menu slots held 1050624 and 180224 after the previous folder. They must go back to 0, or
  // sizes of files that are not there would stay in the table.
  EXPECT_EQ(ImageFileSizes[5], 0);
  EXPECT_EQ(ImageFileSizes[6], 0);
  EXPECT_EQ(TitleVobCount, 2);

  auto gap = nav;
  gap.insert(gap.end(), {{"VTS_01_1.VOB", 2048}, {"VTS_01_2.VOB", 2048}, {"VTS_01_4.VOB", 2048}});
  folder("gap", gap);
  // VTS_01_4.VOB lies behind the missing number 3 and is not reached. A gap merely ends the count
  // and raises no message.
  EXPECT_EQ(TitleVobCount, 2);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());

  // 93 title VOBs fill the table; a 94th ends the intake on its failure path.
  auto many = nav;
  // The 93rd title VOB takes slot 6 + 93 = 99, the last one used here.
  for (int v = 1; v <= 93; ++v) many.push_back({"VTS_01_" + std::to_string(v) + ".VOB", 2048});
  folder("many", many);
  EXPECT_EQ(TitleVobCount, 93);
  EXPECT_EQ(JobAbortFlag, 0);
  // An empty file is enough, because its presence alone carries the walk past the last slot.
  std::ofstream{Tmp() + "/many/VIDEO_TS/VTS_01_94.VOB"};
  Answer(vb::vbOK);
  LoadVideoTsFolder();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please check DVD files in 'VIDEO_TS' directory!"});
  EXPECT_EQ(Boxes().back().style, vb::vbExclamation);
  EXPECT_EQ(Boxes().back().title, "Message");
  // Too many title VOBs give the same text as a folder with none, so the flag is checked here as
  // well as the message.
  EXPECT_EQ(JobAbortFlag, -1);
}

}  // namespace
