// The muxer's VOBs as outside readers and the intake see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "outside_tools.h"
#include "strell_test.h"
#include "test_vobsets.h"
#include "vob_reader.h"
#include "vobmux.h"

using namespace media_test;
using vobmux::AudioKind;
using vobmux::Fault;

namespace {

// The pointer value for "no VOBU there": all 30 address bits set. The bits above them are flags,
// which is why pointers are masked with this same value before they are used as distances.
constexpr uint32_t kEnd = 0x3FFFFFFF;

struct SetCase {
  const char* name;
  TestVobSet set;
  double seconds;  // asked length
};

// Fields not named here keep the defaults of TestVobSet; the fault tests start from such a set and
// change only its fault.
TestVobSet Make(bool pal, AudioKind a, int cells, int files, int vobId = 1) {
  TestVobSet s;
  s.pal = pal;
  s.audio = a;
  s.cells = cells;
  s.files = files;
  s.vobId = vobId;
  return s;
}

// The lengths of the one-cell sets are whole VOBUs: 6 x 0.5005 s = 3.003 s in NTSC and 6 x 0.48 s
// = 2.88 s in PAL. The others ask for one second per cell, so 61 cells make 61 s.
const SetCase kSets[] = {
    {"NtscAc3OneCell", Make(false, AudioKind::Ac3, 1, 1), 3.003},
    {"NtscLpcmSixCellsThreeFiles", Make(false, AudioKind::Lpcm, 6, 3), 6},
    {"PalAc3SixCellsVob3", Make(true, AudioKind::Ac3, 6, 1, 3), 6},
    {"PalLpcmThreeFiles", Make(true, AudioKind::Lpcm, 1, 3), 2.88},
    {"NtscAc3SixtyOneCells", Make(false, AudioKind::Ac3, 61, 1), 61},
    {"PalVideoOnly", Make(true, AudioKind::None, 1, 1), 2.88},
};

class VobSetTest : public StrellTest, public ::testing::WithParamInterface<SetCase> {};

// These names become part of the test names, where googletest accepts only letters, digits and
// underscores.
std::string CaseName(const ::testing::TestParamInfo<SetCase>& i) { return i.param.name; }
// Without this googletest would print the raw bytes of the struct in its messages.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// What ffprobe says about a file: a continuation file that starts inside a GOP
// has pictures before its first sequence header, which the decoder notes.
std::string ProbeErrors(const outside::ProbeResult& p, bool startsInsideVobu) {
  if (!startsInsideVobu) return p.errors;
  std::string rest;
  size_t at = 0;
  while (at < p.errors.size()) {
    size_t nl = p.errors.find('\n', at);
    // For a last line without a newline, nl is npos and the length becomes huge; substr cuts it at
    // the end of the text, so that line is examined too.
    std::string line = p.errors.substr(at, nl - at);
    if (line.find("Invalid frame dimensions 0x0") == std::string::npos) rest += line + "\n";
    at = nl == std::string::npos ? p.errors.size() : nl + 1;
  }
  return rest;
}

TEST_P(VobSetTest, FfprobeReadsEveryFileWithTheRightStreamsAndLength) {
  const SetCase& c = GetParam();
  vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/vob", c.set);
  const bool pal = c.set.pal;
  // One VOBU is 12 frames of 3600 ticks in PAL, 43200 / 90000 = 0.48 s, and 15 frames of 3003
  // ticks in NTSC, 45045 / 90000 = 0.5005 s. It is the tolerance for every length below.
  const double vobu = pal ? 0.48 : 0.5005;
  const bool hasAudio = c.set.audio != AudioKind::None;
  const char* audioCodec = c.set.audio == AudioKind::Ac3 ? "ac3" : "pcm_dvd";
  ASSERT_EQ(int(r.files.size()), c.set.files);
  EXPECT_EQ(std::filesystem::path(r.files[0]).filename(), "DVD_kel.vob");
  // The first file has no number and the second is number 2: index 1 gives DVD_kel2.vob.
  for (size_t k = 1; k < r.files.size(); ++k)
    EXPECT_EQ(std::filesystem::path(r.files[k]).filename(), "DVD_kel" + std::to_string(k + 1) + ".vob");

  uint64_t fileStart = 0;  // first sector of the file in the set
  for (size_t k = 0; k < r.files.size(); ++k) {
    const std::string& f = r.files[k];
    SCOPED_TRACE(f);
    EXPECT_LT(std::filesystem::file_size(f), uint64_t{1} << 30);
    // Files may be cut inside a VOBU but never inside a 2048-byte pack.
    EXPECT_EQ(std::filesystem::file_size(f) % 2048, 0u);
    outside::ProbeResult p = outside::Ffprobe(f);
    ASSERT_EQ(p.exitCode, 0) << p.raw;
    // A file whose first sector is no NAV pack starts inside a VOBU, and only then is the
    // decoder's note about missing dimensions forgiven.
    EXPECT_EQ(ProbeErrors(p, !IsNav(ReadSet({f}), 0)), "");
    const outside::ProbeStream* v = p.Find("video");
    const outside::ProbeStream* a = p.Find("audio");
    ASSERT_TRUE(v) << p.raw;
    ASSERT_EQ(a != nullptr, hasAudio) << p.raw;
    EXPECT_EQ(v->codec, "mpeg2video");
    EXPECT_EQ(v->width, 720);
    EXPECT_EQ(v->height, pal ? 576 : 480);
    EXPECT_EQ(v->frameRate, pal ? "25/1" : "30000/1001");
    // The length of the VOBUs that have packs in the file (it may begin or end inside one).
    const uint64_t first = fileStart, end = fileStart + r.fileBytes[k] / 2048;
    fileStart = end;
    double fileSeconds = 0;
    // A VOBU counts when its sector range overlaps that of the file. One that lies across a cut
    // therefore counts in full for both files, which the tolerance of one VOBU makes up for.
    for (const auto& u : r.vobus)
      if (u.sector < end && u.sector + u.sectors > first) fileSeconds += u.frames * (pal ? 3600 : 3003) / 90000.0;
    EXPECT_NEAR(p.duration, fileSeconds, vobu);
    if (!a) continue;
    EXPECT_EQ(a->codec, audioCodec);
    EXPECT_EQ(a->sampleRate, 48000);
    EXPECT_EQ(a->channels, 2);
  }

  // The whole set as one stream: every frame there, the length as asked.
  std::string whole = "concat:";
  // The concat protocol joins the files byte by byte, so a VOBU cut in two is whole again. That is
  // why no decoder message is forgiven here.
  for (size_t k = 0; k < r.files.size(); ++k) whole += (k ? "|" : "") + r.files[k];
  outside::ProbeResult p = outside::Ffprobe(whole, true);
  ASSERT_EQ(p.exitCode, 0) << p.raw;
  EXPECT_EQ(p.errors, "");
  int64_t frames = 0;
  for (const auto& v : r.vobus) frames += v.frames;
  ASSERT_TRUE(p.Find("video"));
  EXPECT_EQ(p.Find("video")->frames, frames);
  EXPECT_NEAR(p.duration, c.seconds, vobu);
  EXPECT_NEAR(r.seconds, c.seconds, vobu);
  // Audio covers the video.
  const outside::ProbeStream* a = p.Find("audio");
  ASSERT_EQ(a != nullptr, hasAudio);
  if (!a) return;
  // An AC-3 frame holds 1536 samples, 0.032 s at 48 kHz. For LPCM the -1 skips the check, as its
  // frame count is not turned into a time here.
  double audioSec = c.set.audio == AudioKind::Ac3 ? a->frames * 0.032 : -1;
  if (audioSec >= 0) {
    EXPECT_NEAR(audioSec, r.seconds, 0.1);
  }
}

TEST_P(VobSetTest, NextPointersVisitEveryVobuWithItsEndAddressAndIds) {
  const SetCase& c = GetParam();
  vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/vob", c.set);
  std::vector<uint8_t> s = ReadSet(r.files);
  const uint64_t sectors = s.size() / 2048;
  const std::vector<uint32_t> all = ScanNavSectors(s);

  // Walk by next pointers; at a cell end (SRI_END_OF_CELL) go on after VOBU_EA.
  std::vector<Nav> walk;
  uint64_t at = 0;
  while (at < sectors) {
    ASSERT_TRUE(IsNav(s, at)) << "no NAV pack at sector " << at;
    Nav n = ReadNav(s, uint32_t(at));
    walk.push_back(n);
    // The pointer is a distance in sectors from this NAV pack, with flags in its top two bits.
    // With a VOBU_EA of 9 at a cell end the walk goes on 10 sectors further.
    at += n.nextVobu == kEnd ? n.vobuEa + 1 : (n.nextVobu & 0x3FFFFFFF);
  }
  // The last step must land exactly on the end of the data; a larger value would mean a pointer or
  // end address that leads past it.
  EXPECT_EQ(at, sectors);
  std::vector<uint32_t> walked;
  for (const Nav& n : walk) walked.push_back(n.sector);
  // The scan finds NAV packs without using any pointer, so equal lists prove that the walk skipped
  // none.
  EXPECT_EQ(walked, all);
  // An ASSERT, since the muxer's own list is read with the same index in the loop below.
  ASSERT_EQ(walk.size(), r.vobus.size());

  const int expectCells = std::max(1, c.set.cells);
  // The top two bits of the frame byte give the rate: 01 for 25 frames a second, 11 for 30.
  const uint32_t rateFlag = c.set.pal ? 0x40 : 0xC0;
  // C_ELTM counts 30 frames to the second in NTSC too, although the video runs at 29.97. Two VOBUs
  // of 15 frames thus read as one second and no frames.
  const int fps = c.set.pal ? 25 : 30;
  int framesInCell = 0;
  for (size_t k = 0; k < walk.size(); ++k) {
    const Nav& n = walk[k];
    SCOPED_TRACE("VOBU " + std::to_string(k) + " at sector " + std::to_string(n.sector));
    uint64_t nextStart = k + 1 < walk.size() ? walk[k + 1].sector : sectors;
    EXPECT_EQ(n.sector + n.vobuEa, nextStart - 1);  // VOBU_EA: its last sector
    EXPECT_EQ(n.lbn, n.sector);
    EXPECT_EQ(n.dsiLbn, n.sector);
    EXPECT_EQ(n.vobId, c.set.vobId);
    EXPECT_EQ(n.reserved, 0);
    // Cells are told apart by their id alone, so a cell starts or ends where the id changes, or at
    // either end of the set.
    bool cellStart = k == 0 || walk[k - 1].cellId != n.cellId;
    bool cellEnd = k + 1 == walk.size() || walk[k + 1].cellId != n.cellId;
    if (cellStart) {
      EXPECT_EQ(n.cellId, k == 0 ? 1 : walk[k - 1].cellId + 1);
      framesInCell = 0;
    }
    // The end mark must stand at the last VOBU of every cell and nowhere else, not just at the end
    // of the set.
    EXPECT_EQ(n.nextVobu == kEnd, cellEnd);
    if (!cellEnd) {
      EXPECT_EQ(n.nextVobu & 0x3FFFFFFF, n.vobuEa + 1);
    }
    // The backward pointer spans the VOBU before, also across cells and files.
    if (k == 0) {
      EXPECT_EQ(n.prevVobu, kEnd);
    } else {
      EXPECT_EQ(n.prevVobu & 0x3FFFFFFF, n.sector - walk[k - 1].sector);
    }
    // C_ELTM: time into the cell at this VOBU, BCD with the frame-rate flag.
    auto bcd = [](uint32_t v) { return int((v >> 4) * 10 + (v & 0xF)); };
    EXPECT_EQ(n.cEltm & 0xC0, rateFlag);
    // The bytes are hours, minutes, seconds and frames. For NTSC 0x000001D5 the second is 01 and
    // D5 without its rate bits is 15, so the sum is 1 x 30 + 15 = 45 frames.
    int eltmFrames = ((bcd(n.cEltm >> 24) * 60 + bcd((n.cEltm >> 16) & 0xFF)) * 60 + bcd((n.cEltm >> 8) & 0xFF)) * fps +
                     bcd(n.cEltm & 0x3F);
    EXPECT_EQ(eltmFrames, framesInCell);
    EXPECT_EQ(n.eltmPci, n.cEltm);
    // Added only after the comparison, because C_ELTM tells the time at the start of a VOBU and
    // not at its end.
    framesInCell += int((n.ePtm - n.sPtm) / (c.set.pal ? 3600 : 3003));
    if (k + 1 < walk.size()) {
      // No gap and no overlap in presentation time, across cell borders as well.
      EXPECT_EQ(n.ePtm, walk[k + 1].sPtm);
    }
    // The end time of the sequence is filled in only at the last VOBU of the set; in the others it
    // is 0.
    EXPECT_EQ(n.seEPtm, k + 1 == walk.size() ? n.ePtm : 0u);
    // Jumps within the cell: to the VOBU that holds the start time +/- n x 0.5 s.
    static const int kHalfSeconds[19] = {240, 120, 60, 20, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Gives the index of the VOBU on screen at time t, its end time excluded. The result is -1
    // both when no VOBU covers t and when the one that does is in another cell, as these jumps
    // must not leave the cell.
    auto holding = [&](int64_t t) -> int {
      for (size_t j = 0; j < walk.size(); ++j)
        if (int64_t(walk[j].sPtm) <= t && t < int64_t(walk[j].ePtm)) return walk[j].cellId == n.cellId ? int(j) : -1;
      return -1;
    };
    for (int e = 0; e < 19; ++e) {
      // Half a second is 45000 ticks of the 90 kHz clock, so the first entry, 240, looks 120 s
      // away.
      int64_t d = int64_t(kHalfSeconds[e]) * 45000;
      int f = holding(int64_t(n.sPtm) + d), b = holding(int64_t(n.sPtm) - d);
      uint32_t fw = f >= 0 ? walk[size_t(f)].sector - n.sector : kEnd;
      uint32_t bw = b >= 0 ? n.sector - walk[size_t(b)].sector : kEnd;
      // The forward table runs from the farthest jump to the nearest and the backward table the
      // other way round, hence the index 18 - e there: the 120 s jump is fwda[0] and bwda[18].
      EXPECT_EQ(n.fwda[e] == kEnd ? kEnd : n.fwda[e] & 0x3FFFFFFF, fw) << "FWDA " << d;
      EXPECT_EQ(n.bwda[18 - e] == kEnd ? kEnd : n.bwda[18 - e] & 0x3FFFFFFF, bw) << "BWDA " << d;
    }
    // Reference picture ends lie inside the VOBU, in order.
    EXPECT_GT(n.ref1, 0u);
    EXPECT_LE(n.ref1, n.vobuEa);
    // A 0 means that the VOBU has no second or third reference picture, so the order is checked
    // only for those present.
    if (n.ref2) {
      EXPECT_LE(n.ref1, n.ref2);
    }
    if (n.ref3) {
      EXPECT_LE(n.ref2, n.ref3);
    }
    EXPECT_EQ(r.vobus[k].sector, n.sector);
    EXPECT_EQ(r.vobus[k].cellId, n.cellId);
    // The first audio pack of the VOBU.
    if (c.set.audio == AudioKind::None) {
      // This value stands for a VOBU without audio; it is no address, and the pack lookup below
      // must not use it.
      EXPECT_EQ(n.aSync0, 0x3FFF);
      continue;
    }
    // The address is used to index the data on the next lines, so the test has to stop here if it
    // points outside the VOBU.
    ASSERT_LE(n.aSync0, n.vobuEa);
    const uint8_t* ap = s.data() + uint64_t(n.sector + n.aSync0) * 2048;
    EXPECT_EQ(Be32(ap + 14), 0x000001BDu);
  }
  EXPECT_EQ(walk.back().cellId, expectCells);
  EXPECT_EQ(r.cellCount, expectCells);

  // The intake's continuity check: the first NAV pack of each further file points
  // back exactly over the last VOBU of the file before.
  uint64_t fileStart = 0;
  for (size_t f = 0; f + 1 < r.files.size(); ++f) {
    fileStart += std::filesystem::file_size(r.files[f]) / 2048;
    // When a file begins inside a VOBU, its first NAV pack lies some sectors after the cut. The
    // search finds that one, and the entry before it is the VOBU that reaches over the cut.
    auto firstInNext = std::lower_bound(all.begin(), all.end(), fileStart);
    ASSERT_NE(firstInNext, all.end());
    ASSERT_NE(firstInNext, all.begin());
    Nav lastBefore = ReadNav(s, *(firstInNext - 1));
    Nav first = ReadNav(s, *firstInNext);
    EXPECT_EQ(first.prevVobu & 0xFFFFFF, lastBefore.vobuEa + 1);
  }
}

TEST_P(VobSetTest, PacksHaveTheLayoutTheIntakeProbesRead) {
  const SetCase& c = GetParam();
  vobmux::MuxResult r = MakeTestVobSet(Tmp() + "/vob", c.set);
  std::vector<uint8_t> s = ReadSet(r.files);
  bool sawVideo = false, sawAudio = false;
  uint64_t lastScr = 0;
  // The running decode times of the unit last begun in each stream; -1 until the first stamp has
  // been seen.
  int64_t videoDecode = -1, audioDecode = -1;
  for (uint64_t k = 0; k * 2048 < s.size(); ++k) {
    const uint8_t* p = s.data() + k * 2048;
    ASSERT_EQ(Be32(p), 0x000001BAu) << "pack " << k;
    ASSERT_EQ(p[4] >> 6, 1) << "MPEG-2 pack header at pack " << k;
    // Without stuffing the pack header is exactly 14 bytes long, and all the fixed offsets further
    // down depend on that.
    ASSERT_EQ(p[13] & 7, 0) << "pack header stuffing at pack " << k;
    // SCR base (33 bits) rises from pack to pack; a NAV pack repeats it in NV_PCK_SCR.
    uint64_t scr = (uint64_t(p[4] & 0x38) << 27) | (uint64_t(p[4] & 0x03) << 28) | (uint64_t(p[5]) << 20) |
                   (uint64_t(p[6] & 0xF8) << 12) | (uint64_t(p[6] & 0x03) << 13) | (uint64_t(p[7]) << 5) | (p[8] >> 3);
    if (k > 0) {
      ASSERT_GT(scr, lastScr) << "pack " << k;
    }
    lastScr = scr;
    if (IsNav(s, k)) {
      // The NAV pack keeps only the low 32 bits of the 33-bit clock, so the cast drops the top bit
      // before comparing.
      EXPECT_EQ(ReadNav(s, uint32_t(k)).scr, uint32_t(scr));
    }
    uint32_t code = Be32(p + 14);
    // Data enters the decoder before it is decoded: the pack's SCR lies before the
    // DTS (or PTS) of the access unit its first byte belongs to. Units that start
    // without a stamp follow at one frame (video) or one audio frame apart.
    if (code == 0x000001E0 || code == 0x000001BD) {
      auto ts = [](const uint8_t* q) {
        // A time stamp is 33 bits spread over five bytes with marker bits in between; the masks
        // and shifts leave the markers out.
        return int64_t((uint64_t(q[0] & 0x0E) << 29) | (uint64_t(q[1]) << 22) | (uint64_t(q[2] & 0xFE) << 14) |
                       (uint64_t(q[3]) << 7) | (q[4] >> 1));
      };
      bool stamped = p[21] & 0x80;
      // The flags say whether a PTS is there and whether a DTS follows it. The PTS starts at byte
      // 23 and takes five bytes, so the DTS is at 28; it is preferred because it is the time of
      // decoding.
      int64_t stamp = stamped ? ((p[21] & 0x40) ? ts(p + 28) : ts(p + 23)) : 0;
      const uint8_t* payload = p + 23 + p[22];
      // The packet length counts from the byte after its own field, that is from byte 20, so
      // padding behind the packet is left out.
      const uint8_t* end = p + 20 + Be16(p + 18);
      if (code == 0x000001E0) {
        const int64_t frame = c.set.pal ? 3600 : 3003;
        std::vector<size_t> starts;  // picture start codes in the payload
        for (const uint8_t* q = payload; q + 4 <= end; ++q)
          if (q[0] == 0 && q[1] == 0 && q[2] == 1 && q[3] == 0) starts.push_back(size_t(q - payload));
        // Headers ahead of a GOP's first picture belong to that picture.
        bool opensGop = Be32(payload) == 0x000001B3u || Be32(payload) == 0x000001B8u;
        // A stamp belongs to the first picture that starts in the packet. If the payload opens
        // with the rest of an earlier picture, its first byte is needed at that picture's time,
        // which is the running one.
        int64_t holder = stamped && !starts.empty() && (starts[0] == 0 || opensGop) ? stamp : videoDecode;
        EXPECT_LT(int64_t(scr), holder) << "video pack " << k;
        // Moves on to the last picture started in this pack. In NTSC, two starts with stamp S
        // leave S + 3003; one start without a stamp leaves the old time + 3003.
        if (!starts.empty()) videoDecode = (stamped ? stamp : videoDecode + frame) + int64_t(starts.size() - 1) * frame;
      } else {
        // Length of an audio frame in 90 kHz ticks: 0.032 s x 90000 = 2880 for AC-3 and 1/600 s =
        // 150 for LPCM.
        const int64_t au = c.set.audio == AudioKind::Ac3 ? 2880 : 150;
        int frames = payload[1];
        int pointer = Be16(payload + 2);
        if (audioDecode < 0) audioDecode = stamp;
        // Pointer 1 means that a frame starts right after the pointer field, so the stamp is valid
        // for the first byte. A larger one means that the payload opens with the tail of the frame
        // before, due one frame earlier: with AC-3, stamp - 2880.
        int64_t holder = stamped && pointer == 1 ? stamp : (stamped ? stamp - au : audioDecode);
        EXPECT_LT(int64_t(scr), holder) << "audio pack " << k;
        // The stamp is for the first frame that starts here, so the last of n frames is n - 1
        // frame lengths later.
        if (stamped && frames > 0) audioDecode = stamp + (frames - 1) * au;
      }
    }
    if (code == 0x000001E0 && !sawVideo) {
      sawVideo = true;
      // 5 bytes each for PTS and DTS and 3 for the extension make 13, so the payload begins at 23
      // + 13 = 36.
      EXPECT_EQ(p[22], 13);                  // PTS, DTS and the P-STD extension
      EXPECT_EQ(Be32(p + 36), 0x000001B3u);  // the sequence header opens the packet
      // Width and height are 12 bits each: 0x2D0 is 720, 0x240 is 576 and 0x1E0 is 480.
      EXPECT_EQ(Be32(p + 40) >> 8, c.set.pal ? 0x2D0240u : 0x2D01E0u);
      EXPECT_EQ(p[43], c.set.pal ? 0x23 : 0x24);  // 4:3, 25 or 29.97
    }
    if (code == 0x000001BD && !sawAudio) {
      sawAudio = true;
      EXPECT_EQ(p[23 + p[22]], c.set.audio == AudioKind::Ac3 ? 0x80 : 0xA0);
    }
    if (code == 0x000001BD) {  // every PES packet fills its pack to the byte
      uint32_t len = Be16(p + 18);
      uint32_t end = 20 + len;
      // A packet that ends early must be followed at once by a padding packet; without one it has
      // to end exactly at 2048.
      if (end < 2048) {
        EXPECT_EQ(Be32(p + end), 0x000001BEu);
      } else {
        EXPECT_EQ(end, 2048u);
      }
    }
  }
  EXPECT_TRUE(sawVideo);
  // Works in both directions: a set without audio must not contain a single audio pack.
  EXPECT_EQ(sawAudio, c.set.audio != AudioKind::None);
}

INSTANTIATE_TEST_SUITE_P(Sets, VobSetTest, ::testing::ValuesIn(kSets), CaseName);

// ---- faults ----

struct FaultCase {
  const char* name;
  Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class VobFaultTest : public StrellTest, public ::testing::WithParamInterface<FaultCase> {};

// Each fault against the clean set: exactly the named bytes differ.
TEST_P(VobFaultTest, ProducesExactlyTheDefectItNames) {
  // Four cells and two files give the cell fault a fourth cell to renumber.
  TestVobSet set = Make(false, AudioKind::Ac3, 4, 2);
  vobmux::MuxResult clean = MakeTestVobSet(Tmp() + "/clean", set);
  set.fault = GetParam().fault;
  vobmux::MuxResult bad = MakeTestVobSet(Tmp() + "/bad", set);
  std::vector<uint8_t> a = ReadSet(clean.files), b = ReadSet(bad.files);
  std::vector<uint32_t> navs = ScanNavSectors(a);
  ASSERT_GE(navs.size(), 4u);
  // The faults in the VOB id and the end address begin at this middle VOBU, so the sound VOBUs
  // before it are compared as well.
  size_t mid = navs.size() / 2;

  std::vector<uint64_t> diff;
  // Only the common length is compared. For the truncated set the list must therefore stay empty:
  // what is left equals the clean bytes.
  for (uint64_t k = 0; k < std::min(a.size(), b.size()); ++k)
    if (a[k] != b[k]) diff.push_back(k);
  std::vector<uint64_t> expect;
  switch (GetParam().fault) {
    case Fault::TruncatedLastVobu: {
      Nav last = ReadNav(a, navs.back());
      // Half of the last VOBU stays, rounded down, but at least its NAV pack. With a VOBU_EA of 9
      // that is 10 / 2 = 5 sectors.
      uint64_t keep = std::max<uint32_t>(1, (last.vobuEa + 1) / 2);
      EXPECT_EQ(b.size(), (last.sector + keep) * 2048);
      EXPECT_LT(b.size(), a.size());
      EXPECT_TRUE(IsNav(b, last.sector));
      break;
    }
    case Fault::CellIdGap:
      for (uint32_t n : navs)
        if (ReadNav(a, n).cellId == 4) {
          // The cell id is a single byte at 1058 of the NAV pack, so 4 becoming 5 is one changed
          // byte in each VOBU of the last cell.
          expect.push_back(uint64_t(n) * 2048 + 1058);
          EXPECT_EQ(ReadNav(b, n).cellId, 5);
        }
      break;
    case Fault::VobId2:
      for (size_t k = mid; k < navs.size(); ++k) {
        // The VOB id has two bytes, but going from 1 to 2 changes only the lower one, at 1056.
        expect.push_back(uint64_t(navs[k]) * 2048 + 1056);
        EXPECT_EQ(ReadNav(b, navs[k]).vobId, 2);
      }
      break;
    case Fault::CorruptVobuEndAddress:
      EXPECT_EQ(ReadNav(b, navs[mid]).vobuEa, ReadNav(a, navs[mid]).vobuEa + 1);
      // Adding 1 can carry, so the number of changed bytes depends on the value: 0xFF to 0x100
      // changes two. The changed ones among the four address bytes are taken from the differences,
      // and a change anywhere else still fails the comparison at the end.
      for (uint64_t k : diff)
        if (k / 2048 == navs[mid] && k % 2048 >= 1039 && k % 2048 < 1043) expect.push_back(k);
      EXPECT_FALSE(expect.empty());
      break;
    case Fault::NoPackHeader:
      for (uint64_t k = 0; k * 2048 < a.size(); ++k) {
        expect.push_back(k * 2048 + 2);  // 00 00 01 BA -> 00 00 00 00
        expect.push_back(k * 2048 + 3);
      }
      // The search moves by single bytes, so it would also find a start code inside a payload or
      // across two packs.
      for (size_t k = 0; k + 4 <= b.size(); ++k)
        ASSERT_FALSE(b[k] == 0 && b[k + 1] == 0 && b[k + 2] == 1 && b[k + 3] == 0xBA) << "pack start code at " << k;
      break;
    case Fault::None:
      break;
  }
  if (GetParam().fault != Fault::TruncatedLastVobu) {
    EXPECT_EQ(a.size(), b.size());
  }
  // Both lists are built in rising order of position, so they can be compared as they are.
  EXPECT_EQ(diff, expect);
}

INSTANTIATE_TEST_SUITE_P(Faults, VobFaultTest,
                         ::testing::Values(FaultCase{"None", Fault::None},
                                           FaultCase{"TruncatedLastVobu", Fault::TruncatedLastVobu},
                                           FaultCase{"CellIdGap", Fault::CellIdGap},
                                           FaultCase{"VobId2", Fault::VobId2},
                                           FaultCase{"CorruptVobuEndAddress", Fault::CorruptVobuEndAddress},
                                           FaultCase{"NoPackHeader", Fault::NoPackHeader}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the streaming writer ----

std::vector<uint8_t> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector and no error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class VobWriterTest : public StrellTest {};

// Fed in small interleaved chunks, as the encoder stand-in records, the writer puts
// VOBUs on disk as it goes and ends with the same bytes as a one-stroke mux.
TEST_F(VobWriterTest, ChunkedFeedWritesAsItGoesAndMatchesOneStroke) {
  for (AudioKind kind : {AudioKind::Ac3, AudioKind::Lpcm}) {
    SCOPED_TRACE(kind == AudioKind::Ac3 ? "AC-3" : "LPCM");
    std::vector<uint8_t> video = ReadFile(ClipPath("ntsc.m2v"));
    std::vector<uint8_t> audio = ReadFile(ClipPath(kind == AudioKind::Ac3 ? "tone.ac3" : "tone.pcm"));
    vobmux::Options o;
    o.cellSeconds = 1;
    vobmux::MuxResult whole = vobmux::Mux(video, audio, kind, Tmp() + "/whole", o);

    // One-stroke Mux feeds the audio twice for the clip once (it keeps a second ahead).
    std::vector<uint8_t> audio2 = audio;
    // The writer gets the same doubled audio, as the two results could not be equal byte for byte
    // otherwise.
    audio2.insert(audio2.end(), audio.begin(), audio.end());
    vobmux::VobWriter w(Tmp() + "/chunks", kind, o);
    // 997 is prime, so the ends of the video chunks keep shifting against the 2048-byte sectors.
    const size_t vstep = 997, astep = 1500;
    size_t vi = 0, ai = 0;
    bool wroteEarly = false;
    while (vi < video.size()) {
      // Half of audio2 belongs to the whole video, so this keeps audio about four video chunks
      // ahead. With 1,000,000 video and 400,000 audio bytes the limit at the start is 797, and one
      // chunk of 1500 passes it. Multiplying out avoids fractions.
      while (ai < audio2.size() && ai * video.size() <= (vi + 4 * vstep) * audio2.size() / 2 + audio2.size() / 2) {
        size_t n = std::min(astep, audio2.size() - ai);
        w.WriteAudio(std::span(audio2).subspan(ai, n));
        ai += n;
      }
      size_t n = std::min(vstep, video.size() - vi);
      w.WriteVideo(std::span(video).subspan(vi, n));
      vi += n;
      std::error_code ec;
      if (vi < video.size() / 2 && std::filesystem::file_size(Tmp() + "/chunks/DVD_kel.vob", ec) > 0) wroteEarly = true;
    }
    // The loop ends with the video, when much of the second copy of the audio is still unsent; it
    // has to go in before Finish.
    if (ai < audio2.size()) w.WriteAudio(std::span(audio2).subspan(ai));
    vobmux::MuxResult chunked = w.Finish();
    EXPECT_TRUE(wroteEarly);
    ASSERT_EQ(chunked.files.size(), 1u);
    EXPECT_EQ(chunked.vobus.size(), whole.vobus.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both files.
    EXPECT_TRUE(ReadFile(chunked.files[0]) == ReadFile(whole.files[0]));
  }
}

TEST_F(VobWriterTest, RefusesInputItCannotMux) {
  std::vector<uint8_t> video = ReadFile(ClipPath("ntsc.m2v"));
  // A run of 0x55 contains neither an MPEG start code nor an AC-3 sync word, so it is refused both
  // as video and as audio.
  std::vector<uint8_t> junk(5000, 0x55);
  EXPECT_THROW(vobmux::Mux(junk, {}, AudioKind::None, Tmp() + "/a", {}), vobmux::MuxError);
  EXPECT_THROW(vobmux::Mux(video, {}, AudioKind::Ac3, Tmp() + "/b", {}), vobmux::MuxError);
  EXPECT_THROW(vobmux::Mux(video, junk, AudioKind::Ac3, Tmp() + "/c", {}), vobmux::MuxError);
  vobmux::Options tiny;
  // Less than one 2048-byte pack, so no file could hold anything.
  tiny.maxFileBytes = 1000;
  EXPECT_THROW(vobmux::Mux(video, {}, AudioKind::None, Tmp() + "/d", tiny), vobmux::MuxError);
  vobmux::Options manyCells;  // cell ids are one byte
  manyCells.cellSeconds = 0.1;
  // Even with cells as long as a whole VOBU of 0.5005 s, 130 s would need about 260 of them, more
  // than the 255 that fit into the id.
  manyCells.durationSeconds = 130;
  EXPECT_THROW(vobmux::Mux(video, {}, AudioKind::None, Tmp() + "/e", manyCells), vobmux::MuxError);
}

}  // namespace
