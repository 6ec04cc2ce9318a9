// Outside check of our packs: Debian's dvdauthor takes a muxed VOB and the
// checker opens and plays the folder it writes.
#include <gtest/gtest.h>

#include "dvdcheck.h"
#include "outside_tools.h"
#include "strell_test.h"
#include "test_vobsets.h"

namespace {

using vobmux::AudioKind;

class DvdauthorTest : public StrellTest {};

TEST_F(DvdauthorTest, AuthoredMuxedVobOpensAndPlaysInTheChecker) {
  struct Case { bool pal; AudioKind audio; int cells; };
  for (Case c : {Case{false, AudioKind::Ac3, 6}, Case{true, AudioKind::Lpcm, 1}}) {
    SCOPED_TRACE(c.pal ? "PAL LPCM" : "NTSC AC-3");
    std::string dir = Tmp() + (c.pal ? "/pal" : "/ntsc");
    TestVobSet s;
    s.pal = c.pal;
    s.audio = c.audio;
    s.cells = c.cells;
    vobmux::MuxResult r = MakeTestVobSet(dir + "/in", s);
    std::string env = std::string("VIDEO_FORMAT=") + (c.pal ? "PAL" : "NTSC") + " ";
    std::string out;
    ASSERT_EQ(outside::Run(env + "dvdauthor -o " + outside::Quote(dir + "/dvd") + " -t " + outside::Quote(r.files[0]), &out), 0) << out;
    EXPECT_EQ(out.find("ERR:"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARN:"), std::string::npos) << out;
    ASSERT_EQ(outside::Run(env + "dvdauthor -o " + outside::Quote(dir + "/dvd") + " -T", &out), 0) << out;

    dvdcheck::DiscInfo d = dvdcheck::Inspect(dir + "/dvd");
    ASSERT_TRUE(d.ok()) << d.Problems() << d.text;
    ASSERT_EQ(d.titles.size(), 1u);
    EXPECT_NEAR(d.titles[0].seconds, r.seconds, 0.6) << d.text;
    ASSERT_EQ(d.titleSets.size(), 1u);
    EXPECT_EQ(d.titleSets[0].vobuAdmapCount, r.vobus.size());

    dvdcheck::WalkResult w = dvdcheck::Walk(dir + "/dvd");
    EXPECT_TRUE(w.ok()) << w.Problems() << w.text;
    EXPECT_TRUE(w.ended) << w.text;
    EXPECT_FALSE(w.TitleCells(1).empty()) << w.text;

    outside::LsdvdResult l = outside::Lsdvd(dir + "/dvd");
    ASSERT_EQ(l.titles.size(), 1u) << l.raw;
    EXPECT_EQ(l.titles[0].format, c.pal ? "PAL" : "NTSC");
    ASSERT_EQ(l.titles[0].audioFormats.size(), 1u) << l.raw;
    EXPECT_EQ(l.titles[0].audioFormats[0], c.audio == AudioKind::Ac3 ? "ac3" : "lpcm");
  }
}

}  // namespace
