// Outside check of our packs: Debian's dvdauthor takes a muxed VOB and the
// checker opens and plays the folder it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dvdcheck.h"
#include "outside_tools.h"
#include "strell_test.h"
#include "test_vobsets.h"

namespace {

using vobmux::AudioKind;

class DvdauthorTest : public StrellTest {};

TEST_F(DvdauthorTest, AuthoredMuxedVobOpensAndPlaysInTheChecker) {
  // The two cases cross video standard, sound format and cell count: NTSC with AC-3 in six cells,
  // then PAL with LPCM in one. Each works in its own folder, so nothing is left over from the case
  // before.
  struct Case { bool pal; AudioKind audio; int cells; };
  for (Case c : {Case{false, AudioKind::Ac3, 6}, Case{true, AudioKind::Lpcm, 1}}) {
    SCOPED_TRACE(c.pal ? "PAL LPCM" : "NTSC AC-3");
    std::string dir = Tmp() + (c.pal ? "/pal" : "/ntsc");
    TestVobSet s;
    s.pal = c.pal;
    s.audio = c.audio;
    s.cells = c.cells;
    vobmux::MuxResult r = MakeTestVobSet(dir + "/in", s);
    // dvdauthor takes the video standard from this variable. It is set in front of a single
    // command, so each run has to carry it again.
    std::string env = std::string("VIDEO_FORMAT=") + (c.pal ? "PAL" : "NTSC") + " ";
    std::string out;
    // The first run builds the title set from the VOB. The later run with -T adds the disc's table
    // of contents, which is made from the title sets already in the folder, so the two cannot
    // change places.
    ASSERT_EQ(outside::Run(env + "dvdauthor -o " + outside::Quote(dir + "/dvd") + " -t " + outside::Quote(r.files[0]), &out), 0) << out;
    // An exit code of 0 does not rule out complaints, so the tool's text is searched for errors
    // and warnings as well.
    EXPECT_EQ(out.find("ERR:"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARN:"), std::string::npos) << out;
    ASSERT_EQ(outside::Run(env + "dvdauthor -o " + outside::Quote(dir + "/dvd") + " -T", &out), 0) << out;

    dvdcheck::DiscInfo d = dvdcheck::Inspect(dir + "/dvd");
    ASSERT_TRUE(d.ok()) << d.Problems() << d.text;
    ASSERT_EQ(d.titles.size(), 1u);
    // The tolerance of 0.6 s is a little more than one VOBU, which lasts 0.5005 s in NTSC and 0.48
    // s in PAL.
    EXPECT_NEAR(d.titles[0].seconds, r.seconds, 0.6) << d.text;
    ASSERT_EQ(d.titleSets.size(), 1u);
    // The address map that dvdauthor writes has one entry for each VOBU it found. An equal count
    // means it split the stream at the same places as the muxer.
    EXPECT_EQ(d.titleSets[0].vobuAdmapCount, r.vobus.size());

    dvdcheck::WalkResult w = dvdcheck::Walk(dir + "/dvd");
    EXPECT_TRUE(w.ok()) << w.Problems() << w.text;
    EXPECT_TRUE(w.ended) << w.text;
    // A walk can end cleanly without ever reaching the title, so the cells of title 1 are asked
    // for separately.
    EXPECT_FALSE(w.TitleCells(1).empty()) << w.text;

    outside::LsdvdResult l = outside::Lsdvd(dir + "/dvd");
    ASSERT_EQ(l.titles.size(), 1u) << l.raw;
    EXPECT_EQ(l.titles[0].format, c.pal ? "PAL" : "NTSC");
    ASSERT_EQ(l.titles[0].audioFormats.size(), 1u) << l.raw;
    EXPECT_EQ(l.titles[0].audioFormats[0], c.audio == AudioKind::Ac3 ? "ac3" : "lpcm");
  }
}

// The image readers on an image of an authored folder, and the checker on the image.
TEST_F(DvdauthorTest, ImageReadersAndCheckerAgreeOnAnImage) {
  TestVobSet s;
  s.cells = 2;
  vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/in", s);
  std::string dvd = Tmp() + "/dvd", img = Tmp() + "/disc.iso", out;
  // The && keeps the table of contents from being built when the title set failed, and makes
  // either failure show in the one exit code.
  ASSERT_EQ(outside::Run("VIDEO_FORMAT=NTSC dvdauthor -o " + outside::Quote(dvd) + " -t " + outside::Quote(r.files[0]) +
                             " && VIDEO_FORMAT=NTSC dvdauthor -o " + outside::Quote(dvd) + " -T",
                         &out), 0) << out;
  ASSERT_EQ(outside::Run("genisoimage -quiet -dvd-video -V STRELL -o " + outside::Quote(img) + " " + outside::Quote(dvd), &out), 0) << out;
  // The size in the folder is the yardstick; the ISO, xorriso and 7-Zip listings below must all
  // report the same number of bytes.
  const uint64_t vobBytes = std::filesystem::file_size(dvd + "/VIDEO_TS/VTS_01_1.VOB");

  outside::IsoInfoResult iso = outside::IsoInfo(img);
  ASSERT_EQ(iso.exitCode, 0) << iso.raw;
  EXPECT_EQ(iso.header["Volume id"], "STRELL");
  EXPECT_EQ(iso.header["Logical block size"], "2048");
  const outside::IsoFile* f = iso.Find("/VIDEO_TS/VTS_01_1.VOB");
  // This has to be an ASSERT: the pointer is followed here and again when xorriso's block address
  // is compared.
  ASSERT_TRUE(f) << iso.raw;
  EXPECT_EQ(f->size, vobBytes);

  outside::XorrisoResult x = outside::Xorriso(img);
  EXPECT_EQ(x.exitCode, 0) << x.raw;
  EXPECT_TRUE(x.problems.empty()) << x.raw;
  auto xf = std::find_if(x.files.begin(), x.files.end(), [](const auto& e) { return e.path == "/VIDEO_TS/VTS_01_1.VOB"; });
  ASSERT_NE(xf, x.files.end()) << x.raw;
  // Two readers must name the same start block for the VOB, which a comparison of names and sizes
  // alone would not show.
  EXPECT_EQ(xf->lba, f->extent);
  EXPECT_EQ(xf->size, vobBytes);

  outside::UdfInfoResult u = outside::UdfInfo(img);
  EXPECT_EQ(u.exitCode, 0) << u.raw;
  // The image carries a UDF file system beside the ISO 9660 one. The label given with -V must come
  // back from both.
  EXPECT_EQ(u.fields["udfrev"], "1.02");
  EXPECT_EQ(u.fields["label"], "STRELL");

  outside::SevenZipResult z = outside::SevenZip(img);
  EXPECT_EQ(z.exitCode, 0) << z.raw;
  EXPECT_EQ(z.type, "Udf");
  EXPECT_TRUE(z.problems.empty()) << z.raw;
  // 7-Zip lists paths without the leading slash that the ISO readers give, hence the different
  // search text.
  auto ze = std::find_if(z.entries.begin(), z.entries.end(), [](const auto& e) { return e.path == "VIDEO_TS/VTS_01_1.VOB"; });
  ASSERT_NE(ze, z.entries.end()) << z.raw;
  EXPECT_EQ(ze->size, vobBytes);

  dvdcheck::DiscInfo d = dvdcheck::Inspect(img);
  ASSERT_TRUE(d.ok()) << d.Problems();
  ASSERT_EQ(d.titles.size(), 1u);
  EXPECT_EQ(d.titleSets[0].vobuAdmapCount, r.vobus.size());
  dvdcheck::WalkResult w = dvdcheck::Walk(img);
  EXPECT_TRUE(w.ok() && w.ended) << w.Problems() << w.text;
}

// The walk from first play through a video-manager menu clip into every cell of
// the title, and what the title's post command makes of its end.
TEST_F(DvdauthorTest, WalkGoesFromFirstPlayThroughTheMenuIntoEveryCell) {
  TestVobSet logo;
  logo.secondsPerCell = 1;
  vobmux::MuxResult l = MakeTestVobSet(Tmp() + "/logo", logo);
  TestVobSet title;
  title.cells = 3;
  vobmux::MuxResult t = MakeTestVobSet(Tmp() + "/title", title);
  // With "exit;" the title stops after its last cell; with "jump title 1;" it starts over. Both
  // discs use the same two muxed VOBs.
  for (const char* post : {"exit;", "jump title 1;"}) {
    SCOPED_TRACE(post);
    // The comparison gives 0 or 1, so the discs go to dvd0 and dvd1 and dvdauthor never writes
    // into the folder of the other case.
    std::string dvd = Tmp() + "/dvd" + std::to_string(post[0] == 'j');
    std::string xml = Tmp() + "/disc.xml";
    // The stream is a temporary that closes at the end of this statement, so the whole XML is on
    // disk before dvdauthor reads it. First play jumps to the menu, the menu's post command jumps
    // to the title, and the chapters at 0, 1 and 2 s match its three one-second cells.
    std::ofstream(xml) << "<dvdauthor dest=\"" << dvd << "\"><vmgm><fpc>jump vmgm menu entry title;</fpc><menus>"
                       << "<pgc entry=\"title\"><vob file=\"" << l.files[0] << "\"/><post>jump title 1;</post></pgc>"
                       << "</menus></vmgm><titleset><titles><pgc><vob file=\"" << t.files[0]
                       << "\" chapters=\"0,1,2\"/><post>" << post << "</post></pgc></titles></titleset></dvdauthor>";
    std::string out;
    ASSERT_EQ(outside::Run("VIDEO_FORMAT=NTSC dvdauthor -x " + outside::Quote(xml), &out), 0) << out;
    dvdcheck::WalkResult w = dvdcheck::Walk(dvd);
    ASSERT_TRUE(w.ok()) << w.Problems() << w.text;
    ASSERT_FALSE(w.visits.empty());
    EXPECT_EQ(w.visits[0].domain, dvdcheck::Visit::VmgMenu) << w.text;
    bool loops = post[0] == 'j';
    EXPECT_EQ(w.ended, !loops) << w.text;
    EXPECT_EQ(w.looped, loops) << w.text;
    // A looping walk records the cell it comes back to and then stops, so cell 1 appears again
    // after 3.
    std::vector<int> cells = loops ? std::vector<int>{1, 2, 3, 1} : std::vector<int>{1, 2, 3};
    EXPECT_EQ(w.TitleCells(1), cells) << w.text;
  }
}

// A still menu with one button (subpictures by dvdauthor's spumux, over our menu
// VOB): the walk activates the button and plays on into the title.
TEST_F(DvdauthorTest, WalkActivatesTheMenuButton) {
  TestVobSet menu;
  menu.secondsPerCell = 1;
  vobmux::MuxResult m = MakeTestVobSet(Tmp() + "/menu", menu);
  TestVobSet title;
  title.cells = 2;
  vobmux::MuxResult t = MakeTestVobSet(Tmp() + "/title", title);
  std::string out, png = Tmp() + "/button.png", spu = Tmp() + "/spu.xml", vob = Tmp() + "/menu_sp.vob";
  // The picture is transparent except for a red box 200 wide and 100 high at (100, 100). Its
  // corners are thus (100, 100) and (300, 200), the same as the button's rectangle in the spumux
  // XML.
  ASSERT_EQ(outside::Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "'color=c=0x00000000:s=720x480,format=rgba,drawbox=x=100:y=100:w=200:h=100:color=red@1:t=fill' "
                         "-frames:v 1 " + outside::Quote(png), &out), 0) << out;
  std::ofstream(spu) << "<subpictures><stream><spu force=\"yes\" start=\"00:00:00.00\" highlight=\"" << png
                     << "\" select=\"" << png << "\"><button name=\"b1\" x0=\"100\" y0=\"100\" x1=\"300\" y1=\"200\"/>"
                     << "</spu></stream></subpictures>";
  // spumux reads the VOB from standard input and writes the one with subpictures to standard
  // output, so both redirections are needed.
  ASSERT_EQ(outside::Run("spumux -m dvd " + outside::Quote(spu) + " < " + outside::Quote(m.files[0]) + " > " + outside::Quote(vob), &out), 0) << out;
  std::string dvd = Tmp() + "/dvd", xml = Tmp() + "/disc.xml";
  // The endless pause holds the menu and it has no post command, so the button's command is the
  // way on to the title. The title has no post command either, and playing ends after its second
  // cell.
  std::ofstream(xml) << "<dvdauthor dest=\"" << dvd << "\"><vmgm><fpc>jump vmgm menu entry title;</fpc><menus>"
                     << "<pgc entry=\"title\"><button name=\"b1\">jump title 1;</button><vob file=\"" << vob
                     << "\" pause=\"inf\"/></pgc></menus></vmgm><titleset><titles><pgc><vob file=\"" << t.files[0]
                     << "\" chapters=\"0,1\"/></pgc></titles></titleset></dvdauthor>";
  ASSERT_EQ(outside::Run("VIDEO_FORMAT=NTSC dvdauthor -x " + outside::Quote(xml), &out), 0) << out;
  dvdcheck::WalkResult w = dvdcheck::Walk(dvd);
  ASSERT_TRUE(w.ok()) << w.Problems() << w.text;
  EXPECT_EQ(w.buttonsActivated, 1) << w.text;
  EXPECT_EQ(w.TitleCells(1), (std::vector<int>{1, 2})) << w.text;
  EXPECT_TRUE(w.ended) << w.text;
}

// A checker that never fails checks nothing: a damaged title-set IFO (and BUP) is
// a problem, also one that libdvdread reads all the same and only warns about.
TEST_F(DvdauthorTest, CheckerReportsWhatLibdvdreadComplainsAbout) {
  TestVobSet s;
  vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/in", s);
  std::string dvd = Tmp() + "/dvd", out;
  ASSERT_EQ(outside::Run("VIDEO_FORMAT=NTSC dvdauthor -o " + outside::Quote(dvd) + " -t " + outside::Quote(r.files[0]) +
                             " && VIDEO_FORMAT=NTSC dvdauthor -o " + outside::Quote(dvd) + " -T",
                         &out), 0) << out;
  // The undamaged disc must pass first; otherwise the failures below would prove nothing about the
  // damage.
  ASSERT_TRUE(dvdcheck::Inspect(dvd).ok());
  ASSERT_TRUE(dvdcheck::Walk(dvd).ok());
  struct Case {
    const char* name;
    std::streamoff at;
    std::string bytes;
    bool stillReads;  // libdvdread opens the IFO and logs a warning
  };
  // The first case overwrites the 12 bytes of the file identifier, so the IFO cannot be opened.
  // The second changes a single byte at 0x10, which leaves it readable.
  const Case cases[] = {
      {"identifier", 0, "BROKEN-IFO-H", false},
      {"reserved byte of VTSI_MAT", 0x10, std::string(1, '\x01'), true},
  };
  const std::string kept = Tmp() + "/kept";
  // Every case starts again from this clean copy, so the damage of one does not carry over into
  // the next.
  std::filesystem::copy(dvd, kept, std::filesystem::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dvd);
    std::filesystem::copy(kept, dvd, std::filesystem::copy_options::recursive);
    // libdvdread falls back to the BUP when the IFO is bad, so both get the same damage.
    for (const char* name : {"/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_0.BUP"}) {
      // Opening for reading and writing keeps the rest of the file; opening for writing alone
      // would empty it.
      std::fstream f(dvd + name, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(c.at);
      f.write(c.bytes.data(), std::streamsize(c.bytes.size()));
    }
    dvdcheck::DiscInfo d = dvdcheck::Inspect(dvd);
    EXPECT_FALSE(d.ok()) << d.text;
    EXPECT_FALSE(d.problems.empty());
    if (!c.stillReads) continue;
    EXPECT_EQ(d.titles.size(), 1u) << d.Problems();
    ASSERT_FALSE(d.problems.empty());
    // rfind with start position 0 can match only at the very beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(d.problems[0].rfind("libdvdread: ", 0), 0u) << d.Problems();
    dvdcheck::WalkResult w = dvdcheck::Walk(dvd);
    EXPECT_FALSE(w.ok()) << w.text;
    // Playing still reaches its end here, and the walk is a failure only because of the logged
    // warning.
    EXPECT_TRUE(w.ended) << w.text;
    ASSERT_FALSE(w.problems.empty());
    EXPECT_EQ(w.problems[0].rfind("libdvdnav: ", 0), 0u) << w.Problems();
  }
}

}  // namespace
