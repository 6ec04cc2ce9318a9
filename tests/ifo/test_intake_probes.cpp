// The stream probes: attribute codes and V_info's labels from the first audio
// and the first video packet of VOB 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "common/shared_state.h"
#include "console/DVD_KEL_main.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/v_info.h"
#include "strell_test.h"
#include "support_intake_media.h"

using namespace intake_test;
namespace fs = std::filesystem;

namespace {

// All that the two probes leave behind: first the five codes kept in globals, then the texts on
// V_info's labels. Holding them in one value lets a case be checked with a single comparison.
struct Found {
  std::string audioCoding, audioFormat, videoAttr, resolution, pictureSize;
  std::string tv, size, aspect, rate, audio, chroma;
};
// A new field must be added here, in the print operator and in Now(); a field left out of this
// list would never be compared.
bool operator==(const Found& a, const Found& b) {
  return std::tie(a.audioCoding, a.audioFormat, a.videoAttr, a.resolution, a.pictureSize, a.tv, a.size, a.aspect,
                  a.rate, a.audio, a.chroma) == std::tie(b.audioCoding, b.audioFormat, b.videoAttr, b.resolution,
                                                         b.pictureSize, b.tv, b.size, b.aspect, b.rate, b.audio,
                                                         b.chroma);
}
// gtest prints a failed comparison through this operator; without it the report would show raw
// bytes.
std::ostream& operator<<(std::ostream& o, const Found& f) {
  return o << "{" << f.audioCoding << "," << f.audioFormat << "," << f.videoAttr << "," << f.resolution << ","
           << f.pictureSize << " | " << f.tv << "," << f.size << "," << f.aspect << "," << f.rate << "," << f.audio
           << "," << f.chroma << "}";
}

// Takes the present state in the order of Found's fields. The labels are not in numeric order:
// audio is on Label20 and chroma on Label19.
Found Now() {
  V_infoForm& v = V_info();
  return {AudioCodingCode, AudioFormatCode, VideoAttrCode, ResolutionHex, PictureSizeCode,
          v.Label14()->Caption(), v.Label15()->Caption(), v.Label16()->Caption(), v.Label17()->Caption(),
          v.Label20()->Caption(), v.Label19()->Caption()};
}

// The PES header data of the encoder's first video packet: PTS, DTS, P-STD.
const std::vector<uint8_t> kThirteen(13, 0xFF);

// Fixture for the probes. Probe and ProbePacks take a job from a path or a list of packs through
// discovery and both probes; Now() then collects the outcome.
class ProbeTest : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    dir_ = Tmp() + "/vobs";
    fs::create_directories(dir_);
    IFO_mainForm& job = IFO_main();
    // V_info fills its labels from these keepers when it loads, so texts kept by an earlier test
    // would show up as results of this one.
    for (std::string* k : {&job.Info_keeper1, &job.Info_keeper2, &job.Info_keeper3, &job.Info_keeper4,
                           &job.Info_keeper5, &job.Info_keeper6, &job.Info_keeper7})
      k->clear();
  }
  // Finds the set of `host` and runs both probes, audio first.
  bool Probe(const std::string& host) {
    IFO_main().Combo1()->SetText(Win(host));
    if (!FindVobSet()) return false;
    // The audio result is stored, not returned at once, so the video probe runs even when the
    // audio probe has failed.
    bool audio = ProbeAudioStream();
    return ProbeVideoStream() && audio;
  }
  bool ProbePacks(const std::vector<std::vector<uint8_t>>& packs) {
    // The same file is overwritten for each call, so the set is always this one file.
    WritePacks(dir_ + "/p.vob", packs);
    return Probe(dir_ + "/p.vob");
  }
  std::string dir_;
};

TEST_F(ProbeTest, ReadsTheCodesOfHandBuiltStreams) {
  // Packs a sequence header into a video packet. Aspect 2 is 4:3 and 3 is 16:9; rate 3 is 25, 4 is
  // 29.97 and 5 is 30 frames a second. The chroma argument defaults to 2, which the label shows as
  // 4:2:0.
  auto video = [](int w, int h, int aspect, int rate, int chroma = 2) {
    return PesPack(0xE0, kThirteen, SequenceHeader(w, h, aspect, rate, chroma));
  };
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> packs;
    Found found;
  };
  // The resolution code is width and height as three hex digits each: 720 is 2D0 and 480 is 1E0,
  // so "2D01E0"; 240 needs its leading zero, "1600F0". Only the first packet of an audio or
  // private stream counts, so later audio changes nothing.
  const Case cases[] = {
      {"NAV first, video in pack 1, AC-3 after",
       {NavPack(), video(720, 480, 2, 4), PesPack(0xBD, {}, {0x80})},
       {"0", "C5", "43", "2D01E0", "0", "NTSC", "720 x 480", "4:3", "29.97", "AC-3", "4:2:0"}},
      {"DTS is taken for AC-3, 16:9 at code 5",
       {video(704, 480, 3, 5), PesPack(0xBD, {0, 0, 0}, {0x88})},
       {"0", "C5", "4E", "2C01E0", "8", "NTSC", "704 x 480", "16:9", "30", "AC-3", "4:2:0"}},
      {"a subpicture before the audio leaves the audio codes",
       {video(352, 576, 2, 3, 4), PesPack(0xBD, {}, {0x20}), PesPack(0xBD, {}, {0x80})},
       {"", "", "53", "160240", "10", "PAL", "352 x 576", "4:3", "25", "", "4:2:2"}},
      {"MPEG audio, linear PCM after it is not read",
       {PesPack(0xC0, {}, {}), PesPack(0xBD, {}, {0xA0}), video(352, 288, 3, 3, 6)},
       {"40", "41", "5E", "160120", "18", "PAL", "352 x 288", "16:9", "25", "MPEG", "4:4:4"}},
      {"LPCM; a PES header other than 13 bytes",
       {PesPack(0xBD, {1, 2}, {0xA0}), PesPack(0xE0, {1, 2, 3, 4, 5}, SequenceHeader(720, 576, 2, 3, 0xA))},
       {"80", "1", "53", "2D0240", "0", "PAL", "720 x 576", "4:3", "25", "Linear PCM", ""}},
      {"no audio at all", {video(352, 240, 2, 4)},
       {"", "", "43", "1600F0", "18", "NTSC", "352 x 240", "4:3", "29.97", "", "4:2:0"}},
  };
  // Rows with no usable audio expect empty audio codes and an empty audio label, which also shows
  // that nothing of the row before them is left.
  for (const Case& c : cases) {
    vb::Form::UnloadAllForTests();   // fresh labels: V_info's keepers are empty
    EXPECT_TRUE(ProbePacks(c.packs)) << c.what << testing::PrintToString(BoxTexts());
    EXPECT_EQ(Now(), c.found) << c.what;
  }
  // Checked once after the loop: not one of the rows may have raised a message, not even those
  // without audio.
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ProbeTest, RefusesAVideoItCannotDescribe) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> packs;
  };
  // Apart from the first two, the rows have a readable header with a value that cannot be
  // described. The last one repeats the "square pixels" size with a valid aspect, so there the
  // size alone must be enough for a refusal.
  const Case cases[] = {
      {"no video packet", {NavPack(), PesPack(0xBD, {}, {0x80})}},
      {"no sequence header in the first video packet", {PesPack(0xE0, kThirteen, {0, 0, 1, 0, 9, 9, 9, 9})}},
      {"aspect code letter", {PesPack(0xE0, kThirteen, SequenceHeader(720, 480, 0xA, 4))}},
      {"frame rate letter", {PesPack(0xE0, kThirteen, SequenceHeader(720, 480, 2, 0xC))}},
      {"23.976 frames a second", {PesPack(0xE0, kThirteen, SequenceHeader(720, 480, 2, 1))}},
      {"square pixels", {PesPack(0xE0, kThirteen, SequenceHeader(640, 480, 1, 4))}},
      {"another size", {PesPack(0xE0, kThirteen, SequenceHeader(640, 480, 2, 4))}},
  };
  for (const Case& c : cases) {
    // Log and flag are reset for each row, so the one message and the vbTrue below must come from
    // this row.
    script_.log.clear();
    Answer(vb::vbOK);
    JobAbortFlag = vbFalse;
    EXPECT_FALSE(ProbePacks(c.packs)) << c.what;
    EXPECT_EQ(WarningTexts(Boxes()), std::vector<std::string>{"There are system errors, please check your system!!!"}) << c.what;
    EXPECT_EQ(JobAbortFlag, vbTrue) << c.what;
  }
}

TEST_F(ProbeTest, EveryJobStartsWithoutCodesAndKeepsTheAbortFlag) {
  // The first job has audio, so there are codes that the second job, which has none, could wrongly
  // inherit.
  ASSERT_TRUE(ProbePacks({PesPack(0xBD, {}, {0x80}), PesPack(0xE0, kThirteen, SequenceHeader(720, 480, 2, 4))}));
  EXPECT_EQ(AudioCodingCode, "0");
  // The next job's VOB has no audio: nothing of the first job's is left.
  ASSERT_TRUE(ProbePacks({PesPack(0xE0, kThirteen, SequenceHeader(720, 576, 2, 3))}));
  EXPECT_EQ(AudioCodingCode, "");
  EXPECT_EQ(AudioFormatCode, "");
  EXPECT_EQ(VideoAttrCode, "53");
  // A probe that succeeds does not clear a failure of an earlier step.
  JobAbortFlag = vbTrue;
  // The probes are called directly here. Going through Probe would run discovery again between
  // setting the flag and checking it.
  EXPECT_TRUE(ProbeAudioStream());
  EXPECT_TRUE(ProbeVideoStream());
  EXPECT_EQ(JobAbortFlag, vbTrue);
}

TEST_F(ProbeTest, VobInformationWindowKeepsItsValuesWhileClosed) {
  ASSERT_TRUE(ProbePacks({PesPack(0xBD, {}, {0xA0}), PesPack(0xE0, kThirteen, SequenceHeader(720, 576, 3, 3))}));
  // The click copies the seven label texts into the job form's keepers before the window goes
  // away. Info_keeper1 belongs to Label11, which is empty here.
  V_info().Command1()->click();   // OK: keep the values, unload
  EXPECT_FALSE(V_info().IsLoaded());
  const IFO_mainForm& job = IFO_main();
  EXPECT_EQ((std::vector<std::string>{job.Info_keeper1, job.Info_keeper2, job.Info_keeper3, job.Info_keeper4,
                                      job.Info_keeper5, job.Info_keeper6, job.Info_keeper7}),
            (std::vector<std::string>{"", "PAL", "720 x 576", "16:9", "25", "Linear PCM", "4:2:0"}));
  // The menu opens a new window whose labels can come only from the keepers, since no probe runs
  // in between. The five codes are globals and do not depend on the window.
  DVD_KEL_main().information_menu_Click();   // Options > Information...
  EXPECT_TRUE(V_info().Visible());
  EXPECT_EQ(Now(), (Found{"80", "1", "5E", "2D0240", "0", "PAL", "720 x 576", "16:9", "25", "Linear PCM", "4:2:0"}));
  EXPECT_EQ(V_info().Label11()->Caption(), "");
}

// What ffprobe reports of a file, as the labels and codes would say it.
Found FromFfprobe(const std::string& path) {
  // The check is non-fatal because gtest's fatal ones need a function that returns void. If
  // ffprobe fails, the result is a Found that will not match.
  std::string out;
  EXPECT_EQ(RunCommand("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,"
                       "display_aspect_ratio,r_frame_rate,pix_fmt,field_order -of compact=p=0 '" + path + "'", &out), 0)
      << out;
  Found f;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // With this output format each stream is one line of key=value fields parted by '|'. The
    // fields are looked up by name, so their order does not matter, and a key that is missing
    // reads as an empty text.
    std::map<std::string, std::string> kv;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '|');) {
      auto eq = field.find('=');
      if (eq != std::string::npos) kv[field.substr(0, eq)] = field.substr(eq + 1);
    }
    if (kv["codec_type"] == "video") {
      // The rate alone decides the TV system; any other rate than 25/1 is treated as NTSC.
      bool pal = kv["r_frame_rate"] == "25/1";
      bool wide = kv["display_aspect_ratio"] == "16:9";
      int w = std::stoi(kv["width"]), h = std::stoi(kv["height"]);
      f.videoAttr = pal ? (wide ? "5E" : "53") : (wide ? "4E" : "43");
      char hex[8];
      // Six hex digits and the end mark fit the eight bytes: 720 x 576 gives "2D0240".
      std::snprintf(hex, sizeof hex, "%03X%03X", w, h);
      f.resolution = hex;
      // Width is tested first, height only for the narrow sizes: 352 x 576 gives "10", 352 x 288
      // gives "18".
      f.pictureSize = w == 720 ? "0" : w == 704 ? "8" : (h == 480 || h == 576) ? "10" : "18";
      f.tv = pal ? "PAL" : "NTSC";
      f.size = std::to_string(w) + " x " + std::to_string(h);
      f.aspect = wide ? "16:9" : "4:3";
      f.rate = pal ? "25" : kv["r_frame_rate"] == "30000/1001" ? "29.97" : "30";
      // The question mark matches no label, so an unexpected pixel format fails the comparison
      // instead of passing as an empty text.
      f.chroma = kv["pix_fmt"] == "yuv420p" ? "4:2:0" : kv["pix_fmt"] == "yuv422p" ? "4:2:2" : "?";
      // A progressive 4:2:0 sequence gives the digit A, which the label does not name.
      if (kv["field_order"] == "progressive" && kv["pix_fmt"] == "yuv420p") f.chroma = "";
    } else if (kv["codec_type"] == "audio") {
      // A codec that is not listed leaves the three audio fields empty, the same as a file without
      // audio.
      const std::string& c = kv["codec_name"];
      if (c == "ac3") f.audioCoding = "0", f.audioFormat = "C5", f.audio = "AC-3";
      if (c == "pcm_dvd") f.audioCoding = "80", f.audioFormat = "1", f.audio = "Linear PCM";
      if (c == "mp2" || c == "mp1") f.audioCoding = "40", f.audioFormat = "41", f.audio = "MPEG";
    }
  }
  return f;
}

TEST_F(ProbeTest, AgreesWithFfprobeOnTheMediaKitsSets) {
  struct Case { bool pal; vobmux::AudioKind audio; int files; };
  const Case cases[] = {{false, vobmux::AudioKind::Ac3, 1}, {false, vobmux::AudioKind::Lpcm, 3},
                        {true, vobmux::AudioKind::Ac3, 3}, {true, vobmux::AudioKind::Lpcm, 1}};
  int n = 0;
  for (const Case& c : cases) {
    // Each set has a folder of its own, so discovery cannot mix its files with those of another
    // case. The window may stay open between cases because every set has both streams and so
    // replaces all the labels.
    std::string folder = dir_ + "/set" + std::to_string(++n);
    vobmux::MuxResult mux = MakeSet(folder, {c.pal, c.audio, c.files, 1});
    ASSERT_TRUE(Probe(mux.files[0])) << testing::PrintToString(BoxTexts());
    // Only the first file is given to ffprobe, even for three-file sets, since the probes also
    // read only VOB 1.
    EXPECT_EQ(Now(), FromFfprobe(mux.files[0])) << folder;
  }
}

TEST_F(ProbeTest, AgreesWithFfprobeOnStreamsOfAnotherMuxer) {
  // ffmpeg's DVD muxer writes a PES header of its own length and other sizes,
  // aspects and audio codings than the media kit's clips.
  struct Case { const char* size; const char* rate; const char* aspect; const char* audio; };
  const Case cases[] = {{"720x480", "30000/1001", "16:9", "ac3"},
                        {"352x288", "25", "4:3", "mp2"},
                        {"704x576", "25", "16:9", "pcm_s16be"},
                        {"352x240", "30000/1001", "4:3", "ac3"}};
  int n = 0;
  for (const Case& c : cases) {
    std::string folder = dir_ + "/ff" + std::to_string(++n);
    fs::create_directories(folder);
    std::string path = folder + "/movie.vob";
    // Makes one second of test picture and tone, so no input clip is needed. The table's pcm_s16be
    // stands for linear PCM and is replaced by pcm_dvd, the encoder that suits the DVD muxer.
    std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=") + c.size +
                      ":rate=" + c.rate + " -f lavfi -i sine=sample_rate=48000 -t 1 -c:v mpeg2video -aspect " +
                      c.aspect + " -c:a " + (std::string(c.audio) == "pcm_s16be" ? "pcm_dvd" : c.audio) +
                      " -ar 48000 -ac 2 -f dvd '" + path + "'";
    std::string out;
    ASSERT_EQ(RunCommand(cmd, &out), 0) << out;
    // Loading the window afresh keeps labels of the previous file from hiding one that was not
    // written.
    vb::Form::UnloadAllForTests();
    ASSERT_TRUE(Probe(path)) << c.size << testing::PrintToString(BoxTexts());
    EXPECT_EQ(Now(), FromFfprobe(path)) << c.size;
  }
}

}  // namespace
