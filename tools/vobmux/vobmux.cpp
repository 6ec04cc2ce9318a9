/*
 * Multiplexes MPEG-2 video and optional AC-3 or LPCM audio into 2048-byte DVD packs, one VOBU per
 * GOP. Mux repeats the input and feeds a VobWriter; scanVideo and scanAudio split the bytes into
 * GOPs and access units, and pump emits a VOBU once its audio is packetized. emitVobu merges
 * packets by release time behind a NAV pack. Long jumps depend on later VOBUs, so Finish patches
 * them into the written files. Impl holds all the state, and a writer accepts no calls after
 * Finish.
 */
#include "vobmux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vobmux {
namespace {

constexpr int kPack = 2048;
// Stands in a jump field when there is no VOBU to jump to in that direction.
constexpr uint32_t kEndOfCell = 0x3FFFFFFF;
// Flag combined with a sector distance when the jump does lead to a VOBU.
constexpr uint32_t kHasVideo = 0x80000000;
constexpr int kMuxRate = 25200;  // 50-byte units per second: 10.08 Mbit/s
// 27 MHz ticks one pack takes at the mux rate, rounded up so SCRs never crowd.
constexpr int64_t kPackScr27 = (int64_t{kPack} * 27000000 + kMuxRate * 50 - 1) / (kMuxRate * 50);
// Data enters the buffers at most this long before it is decoded.
constexpr int64_t kVideoLead = 18000;  // 0.2 s
constexpr int64_t kAudioLead = 9000;   // 0.1 s
constexpr int64_t kFirstDts = 22500;   // first picture decoded 0.25 s after SCR 0
constexpr int kLpcmAuBytes = 320;      // 1/600 s of 16-bit stereo at 48 kHz
constexpr int kLpcmAuTicks = 150;
constexpr int kAc3AuTicks = 2880;      // 1536 samples at 48 kHz
// FWDA/BWDA jumps in half seconds, in the order of the table entries.
constexpr std::array<int, 19> kJumps = {240, 120, 60, 20, 15, 14, 13, 12, 11, 10,
                                        9,   8,   7,  6,  5,  4,  3,  2,  1};

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Spreads a 33-bit 90 kHz time over five bytes as 3, 15 and 15 bits, each group closed by a marker
// bit. The prefix is 2 for a PTS alone, 3 for a PTS followed by a DTS, and 1 for that DTS. Larger
// times wrap at 2^33.
void putTimestamp(uint8_t* p, int prefix, int64_t t) {
  uint64_t v = uint64_t(t) & 0x1FFFFFFFFull;
  p[0] = uint8_t((prefix << 4) | ((v >> 29) & 0x0E) | 1);
  p[1] = uint8_t(v >> 22);
  p[2] = uint8_t(((v >> 14) & 0xFE) | 1);
  p[3] = uint8_t(v >> 7);
  p[4] = uint8_t(((v << 1) & 0xFE) | 1);
}

// Splits the 27 MHz clock into a 90 kHz base and a remainder below 300: 43886 becomes base 146 and
// extension 86.
void putPackHeader(uint8_t* p, int64_t scr27) {
  uint64_t base = uint64_t(scr27 / 300) & 0x1FFFFFFFFull;
  uint32_t ext = uint32_t(scr27 % 300);
  p[0] = 0; p[1] = 0; p[2] = 1; p[3] = 0xBA;
  p[4] = uint8_t(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
  p[5] = uint8_t(base >> 20);
  p[6] = uint8_t(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
  p[7] = uint8_t(base >> 5);
  p[8] = uint8_t(((base << 3) & 0xF8) | 0x04 | ((ext >> 7) & 0x03));
  p[9] = uint8_t(((ext << 1) & 0xFE) | 1);
  // The rate is a 22-bit field followed by two marker bits, hence the shift and the 3.
  uint32_t rate = (uint32_t(kMuxRate) << 2) | 3;
  p[10] = uint8_t(rate >> 16); p[11] = uint8_t(rate >> 8); p[12] = uint8_t(rate);
  p[13] = 0xF8;  // no stuffing: the intake expects 14-byte pack headers
}

// Cell elapsed time as DVD BCD; 525/60 counts 30 frames a second.
uint32_t bcdTime(int64_t frames, bool pal) {
  // 95 frames give 3 s and 5 frames at 30 per second, 0x000003C5, but 3 s and 20 frames at 25 per
  // second, 0x00000360.
  int fps = pal ? 25 : 30;
  auto bcd = [](int v) { return uint32_t(((v / 10) << 4) | (v % 10)); };
  int64_t secs = frames / fps;
  int ff = int(frames % fps);
  int hh = int(secs / 3600) % 100, mm = int(secs / 60 % 60), ss = int(secs % 60);
  return (bcd(hh) << 24) | (bcd(mm) << 16) | (bcd(ss) << 8) | (pal ? 0x40u : 0xC0u) | bcd(ff);
}

// Takes the fifth byte of a sync frame. The lowest bit of the size code is dropped because at 48
// kHz both codes of a pair mean the same size. A frame lasts 32 ms, so bytes are kbit/s times 4:
// 0x14 selects 192 kbit/s and 768 bytes.
int ac3FrameBytes(uint8_t b4) {
  static const int kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                192, 224, 256, 320, 384, 448, 512, 576, 640};
  int fscod = b4 >> 6, code = (b4 & 0x3F) >> 1;
  if (fscod != 0) throw MuxError("AC-3 audio must be sampled at 48 kHz");
  if (code >= 19) throw MuxError("AC-3 frame with a bad frame size code");
  return kKbps[code] * 4;
}

struct Picture {
  size_t offset;  // of its start code within the GOP bytes
  int type;       // 1 I, 2 P, 3 B
  int tr;         // temporal reference
};

// One VOBU's worth of video. Its pictures keep decode order, and their offsets hold because bytes
// is copied from the start of vpend.
struct Gop {
  std::vector<uint8_t> bytes;
  std::vector<Picture> pictures;
  int64_t firstFrame = 0;  // decode index of its first picture over the whole output
};

// A packet ready to be put into a pack.
struct Packet {
  bool video = false;
  int64_t release = 0;  // earliest 90 kHz time it may enter the decoder
  std::vector<uint8_t> bytes;  // the PES packet(s) following the pack header, exactly 2034 bytes
  size_t gopBegin = 0, gopEnd = 0;  // video: the GOP bytes it carries
};

}  // namespace

// The first file carries no number: base "menu" gives menu.vob, then menu2.vob, menu3.vob and so
// on.
std::string VobFileName(const std::string& baseName, int n) {
  return n <= 1 ? baseName + ".vob" : baseName + std::to_string(n) + ".vob";
}

struct VobWriter::Impl {
  std::string folder;
  AudioKind audioKind;
  Options opts;
  uint64_t maxPacks;

  // Video parsing state.
  std::vector<uint8_t> vpend;  // bytes not yet part of a closed GOP
  size_t vscan = 0;            // next position to look for a start code
  // Offsets in here point into vpend, so erasing from the front of vpend is tied to closing or
  // clearing this list.
  std::vector<Picture> curPictures;
  std::deque<Gop> gops;        // closed, not yet written
  int64_t framesSeen = 0;      // pictures in closed GOPs
  int frameRateCode = 0;
  // Zero until the first sequence header is parsed; all video and audio timestamps are derived
  // from it.
  int frameTicks = 0;
  bool pal = false;

  // Audio: the byte stream from absolute offset abase on, and its access units.
  std::deque<uint8_t> abuf;
  // abuf[0] is stream byte abase, and atotal counts all bytes received, so an absolute offset x is
  // found at abuf[x - abase].
  uint64_t abase = 0, atotal = 0;
  struct Au { uint64_t offset; };  // where an access unit starts
  std::deque<Au> aus;
  uint64_t ac3Next = 0;  // AC-3: where the next sync frame should start
  uint64_t apos = 0;     // next audio byte to packetize
  bool firstAudioPacket = true;
  std::deque<Packet> apackets;  // formed audio packets, not yet placed

  // Output state.
  int64_t scr27 = 0;
  bool anyPack = false;
  // Runs on across file boundaries, so sector numbers count from the start of the whole VOB, not
  // of the current file.
  uint64_t sector = 0;
  int fd = -1;
  uint64_t filePacks = 0;
  MuxResult result;
  int64_t framesWritten = 0;
  bool finished = false;

  Impl(const std::string& f, AudioKind a, const Options& o) : folder(f), audioKind(a), opts(o) {
    // Rounds down to whole packs: a limit of 5000 bytes allows 2 packs per file.
    maxPacks = o.maxFileBytes / kPack;
    if (maxPacks == 0) throw MuxError("the file size limit is below one pack");
    if (o.vobId < 1 || o.vobId > 65535) throw MuxError("VOB id outside 1..65535");
    std::filesystem::create_directories(folder);
  }
  ~Impl() { if (fd >= 0) ::close(fd); }

  // ---- video elementary stream ----

  void closeGop(size_t end) {
    // Bytes without any picture are discarded, not queued, so each queued GOP has at least one
    // picture and emitVobu can rely on that.
    if (!curPictures.empty()) {
      Gop g;
      g.bytes.assign(vpend.begin(), vpend.begin() + end);
      g.pictures = std::move(curPictures);
      g.firstFrame = framesSeen;
      framesSeen += g.pictures.size();
      gops.push_back(std::move(g));
    }
    curPictures.clear();
    vpend.erase(vpend.begin(), vpend.begin() + end);
    // The remaining bytes moved to the front, so old positions are void; callers that go on
    // scanning must reset their own index too.
    vscan = 0;
  }

  void scanVideo(bool atEnd) {
    // Resumes where the last call stopped, so input may be cut anywhere, even inside a start code.
    size_t i = vscan;
    while (i + 4 <= vpend.size()) {
      if (!(vpend[i] == 0 && vpend[i + 1] == 0 && vpend[i + 2] == 1)) { ++i; continue; }
      if (i + 8 > vpend.size()) break;  // wait for the fields after the start code
      uint8_t code = vpend[i + 3];
      if (code == 0xB3) {
        // A sequence header opens a new GOP only once pictures were seen; the header itself then
        // sits at position 0 and is parsed from there.
        if (!curPictures.empty()) { closeGop(i); i = 0; }
        int rate = vpend[i + 7] & 0x0F;
        // The first sequence header fixes the rate for the whole output; later ones are not
        // compared with it.
        if (frameRateCode == 0) {
          frameRateCode = rate;
          // 90 kHz ticks per picture, rounded where they are not whole: 3753.75 becomes 3754 and
          // 1501.5 becomes 1502.
          static const int kTicks[9] = {0, 3754, 3750, 3600, 3003, 3000, 1800, 1502, 1500};
          if (rate < 1 || rate > 8) throw MuxError("MPEG-2 video with an unknown frame rate");
          frameTicks = kTicks[rate];
          pal = rate == 3;
        }
        i += 4;
      } else if (code == 0xB8 && !curPictures.empty()) {
        closeGop(i); i = 4;  // a GOP without its own sequence header
      } else if (code == 0xB7) {
        // The end code is cut out, because input may be repeated and more pictures may follow;
        // emitVobu appends one to the last VOBU.
        closeGop(i);
        vpend.erase(vpend.begin(), vpend.begin() + 4);
        i = 0;
      } else if (code == 0x00) {
        // The temporal reference is 10 bits, eight from the first byte and two from the next; the
        // picture type is the three bits after it.
        int tr = (vpend[i + 4] << 2) | (vpend[i + 5] >> 6);
        int type = (vpend[i + 5] >> 3) & 7;
        curPictures.push_back({i, type, tr});
        i += 4;
      } else {
        i += 4;
      }
    }
    vscan = i;
    if (atEnd) closeGop(vpend.size());
  }

  // ---- audio elementary stream ----

  int64_t audioStartPts() const { return kFirstDts + frameTicks; }

  void scanAudio() {
    // LPCM has no frame headers, so units are laid on a fixed 320-byte grid and listed as soon as
    // their first byte is in. AC-3 frames are listed when complete.
    if (audioKind == AudioKind::Lpcm) {
      uint64_t next = aus.empty() ? 0 : aus.back().offset + kLpcmAuBytes;
      for (; next < atotal; next += kLpcmAuBytes) aus.push_back({next});
    } else if (audioKind == AudioKind::Ac3) {
      // Five bytes are needed before a frame can be judged, since the fifth holds its size code.
      while (ac3Next + 5 <= atotal) {
        size_t at = size_t(ac3Next - abase);
        if (abuf[at] != 0x0B || abuf[at + 1] != 0x77) {  // lost sync: look for the next sync word
          ++ac3Next;
          continue;
        }
        int size = ac3FrameBytes(abuf[at + 4]);
        if (ac3Next + size > atotal) break;
        aus.push_back({ac3Next});
        ac3Next += size;
      }
    }
  }

  // PTS by AU count keeps the audio clock exact across loops of the input.
  int64_t auPts(size_t i) const {
    // LPCM time follows from the byte offset: offset 960 is unit 3, 450 ticks after the audio
    // start.
    if (audioKind == AudioKind::Lpcm) return audioStartPts() + int64_t(aus[i].offset / kLpcmAuBytes) * kLpcmAuTicks;
    return audioStartPts() + (auIndex0 + int64_t(i)) * kAc3AuTicks;
  }
  int64_t auIndex0 = 0;  // AU number of aus[0]

  // Forgets what lies before `offset`, keeping the AU that holds it.
  void dropAudioBefore(uint64_t offset) {
    // One unit is kept even when it is used up, because scanAudio continues the LPCM grid from the
    // last entry. auIndex0 grows with each removal so AC-3 times stay right.
    while (aus.size() > 1 && aus[1].offset <= offset) { aus.pop_front(); ++auIndex0; }
    // For AC-3 nothing at or beyond ac3Next is dropped, as scanAudio still has to read a header
    // there.
    uint64_t keep = std::min(offset, audioKind == AudioKind::Ac3 ? ac3Next : offset);
    while (abase < keep && !abuf.empty()) { abuf.pop_front(); ++abase; }
  }

  // Forms the next audio packet if its bytes are all in (or the stream ended).
  bool formAudioPacket(bool atEnd, uint64_t endOffset) {
    // Only bytes of whole, parsed access units go out.
    uint64_t avail = std::min({atotal, endOffset, audioKind == AudioKind::Ac3 ? ac3Next : atotal});
    if (apos >= avail) return false;
    bool lpcm = audioKind == AudioKind::Lpcm;
    // One byte of substream id, one of frame count and two of first-unit pointer; LPCM adds three
    // bytes of format.
    int privHdr = lpcm ? 7 : 4;
    int ext = firstAudioPacket ? 3 : 0;
    size_t ai = 0;  // the first AU that begins at or after apos
    while (ai < aus.size() && aus[ai].offset < apos) ++ai;
    // 2025 is what a 2048-byte pack leaves after its 14-byte header and the 9 fixed PES bytes. An
    // AC-3 packet with a PTS thus carries 2016 bytes, or 2013 when it is the first.
    int capPts = 2025 - 5 - ext - privHdr;
    // A PTS applies to a unit that begins inside the packet, so the test uses the capacity left
    // after paying for the PTS itself.
    bool hasPts = ai < aus.size() && aus[ai].offset < apos + capPts && aus[ai].offset < avail;
    int cap = hasPts ? capPts : 2025 - ext - privHdr;
    if (lpcm) cap -= cap % 4;  // whole sample frames
    uint64_t n = std::min<uint64_t>(cap, avail - apos);
    // Short packets are allowed at the end of the stream; before that, the caller has to wait for
    // more audio.
    if (n < uint64_t(cap) && !atEnd) return false;
    if (lpcm) n -= n % 4;
    // A tail of one to three LPCM bytes is no whole sample frame. Moving apos past it makes the
    // next call stop at once, which ends the caller's loop.
    if (n == 0) { apos = avail; return false; }

    int frames = 0;
    for (size_t k = ai; k < aus.size() && aus[k].offset < apos + n; ++k) ++frames;
    // Deadline: the AU that holds the packet's first byte.
    size_t holder = (ai < aus.size() && aus[ai].offset == apos) || ai == 0 ? ai : ai - 1;
    int64_t deadline = aus.empty() ? audioStartPts() : auPts(std::min(holder, aus.size() - 1));

    int hdrData = (hasPts ? 5 : 0) + ext;
    int payload = privHdr + int(n);
    int gap = 2025 - hdrData - payload;
    // A padding packet needs 6 bytes for its own header, so smaller gaps become stuffing in the
    // PES header. LPCM with a PTS has room for 2013 bytes, takes 2012, and so gets one stuffing
    // byte.
    int stuffing = gap < 6 ? gap : 0;
    hdrData += stuffing;
    gap -= stuffing;

    Packet pk;
    pk.video = false;
    pk.release = deadline - kAudioLead;
    // Filling with 0xFF up front means stuffing bytes are already right and need no separate
    // write.
    pk.bytes.resize(kPack - 14, 0xFF);
    uint8_t* p = pk.bytes.data();
    p[0] = 0; p[1] = 0; p[2] = 1; p[3] = 0xBD;
    put16(p + 4, uint32_t(3 + hdrData + payload));
    p[6] = 0x81;
    p[7] = uint8_t((hasPts ? 0x80 : 0) | (ext ? 0x01 : 0));
    p[8] = uint8_t(hdrData);
    int q = 9;
    if (hasPts) { putTimestamp(p + q, 2, auPts(ai)); q += 5; }
    if (ext) { p[q] = 0x1E; p[q + 1] = 0x40; p[q + 2] = 0x20; q += 3; }  // P-STD 32 x 128 bytes
    q += stuffing;
    p[q++] = lpcm ? 0xA0 : 0x80;
    p[q++] = uint8_t(frames);
    // The pointer counts from 1 at the byte after it: a unit starting at the first audio byte
    // gives 1, and 0 says that no unit starts here.
    put16(p + q, frames ? uint32_t(aus[ai].offset - apos + 1) : 0);
    q += 2;
    if (lpcm) { p[q] = 0x00; p[q + 1] = 0x01; p[q + 2] = 0x80; q += 3; }  // 16 bit, 48 kHz, 2 channels
    for (uint64_t k = 0; k < n; ++k) p[q + k] = abuf[size_t(apos - abase + k)];
    q += int(n);
    if (gap > 0) putPadding(p + q, gap);
    apos += n;
    firstAudioPacket = false;
    apackets.push_back(std::move(pk));
    // Has to follow the copy and the advance of apos, since it removes the bytes just sent from
    // abuf.
    dropAudioBefore(apos);
    return true;
  }

  // len must be at least 6; callers turn smaller gaps into header stuffing first.
  static void putPadding(uint8_t* p, int len) {
    p[0] = 0; p[1] = 0; p[2] = 1; p[3] = 0xBE;
    put16(p + 4, uint32_t(len - 6));
    std::memset(p + 6, 0xFF, size_t(len - 6));
  }

  // ---- video packets of one GOP ----

  int64_t dts(const Gop& g, size_t i) const { return kFirstDts + (g.firstFrame + int64_t(i)) * frameTicks; }
  int64_t pts(const Gop& g, size_t i) const {
    return kFirstDts + (g.firstFrame + g.pictures[i].tr + 1) * frameTicks;
  }

  std::vector<Packet> videoPackets(const Gop& g) {
    std::vector<Packet> out;
    size_t pos = 0, L = g.bytes.size();
    size_t pi = 0;  // first picture at or after pos
    // Packets never cross a GOP; the last one is filled up with stuffing or padding, so the next
    // VOBU can begin on a pack boundary.
    while (pos < L) {
      bool first = pos == 0;
      while (pi < g.pictures.size() && g.pictures[pi].offset < pos) ++pi;
      int need = 0;
      bool withDts = false;
      if (pi < g.pictures.size()) {
        // A DTS is written when it differs from the PTS, so a B picture shown as it is decoded
        // needs 5 timestamp bytes and not 10.
        withDts = pts(g, pi) != dts(g, pi);
        need = (withDts ? 10 : 5) + (first ? 3 : 0);
        // Timestamps belong to a picture whose start code lies in this packet. If the header bytes
        // would push it out, the packet goes without them and the next one carries them.
        if (g.pictures[pi].offset >= pos + size_t(2025 - need)) need = 0;
      }
      bool hasPts = need > 0;
      if (!hasPts) withDts = false;
      int hdrData = need;
      int cap = 2025 - hdrData;
      size_t n = std::min<size_t>(cap, L - pos);
      int gap = cap - int(n);
      int stuffing = gap < 6 ? gap : 0;
      hdrData += stuffing;
      gap -= stuffing;

      // Deadline: the picture that holds the packet's first byte.
      size_t holder = 0;
      while (holder + 1 < g.pictures.size() && g.pictures[holder + 1].offset <= pos) ++holder;
      Packet pk;
      pk.video = true;
      // Release follows the decode time of the picture owning the first byte, so a packet that
      // ends one picture and begins another uses the earlier deadline.
      pk.release = dts(g, holder) - kVideoLead;
      pk.gopBegin = pos;
      pk.gopEnd = pos + n;
      auto& b = pk.bytes;
      b.resize(2048 - 14, 0xFF);
      uint8_t* p = b.data();
      p[0] = 0; p[1] = 0; p[2] = 1; p[3] = 0xE0;
      put16(p + 4, uint32_t(3 + hdrData + n));
      p[6] = 0x81;
      p[7] = uint8_t((hasPts ? (withDts ? 0xC0 : 0x80) : 0) | (hasPts && first ? 0x01 : 0));
      p[8] = uint8_t(hdrData);
      int q = 9;
      if (hasPts) {
        putTimestamp(p + q, withDts ? 3 : 2, pts(g, pi)); q += 5;
        if (withDts) { putTimestamp(p + q, 1, dts(g, pi)); q += 5; }
        if (first) { p[q] = 0x1E; p[q + 1] = 0x60; p[q + 2] = 0xE8; q += 3; }  // P-STD 232 x 1024 bytes
      }
      q += stuffing;
      std::memcpy(p + q, g.bytes.data() + pos, n);
      q += int(n);
      if (gap > 0) putPadding(p + q, gap);
      out.push_back(std::move(pk));
      pos += n;
    }
    return out;
  }

  // ---- output ----

  int64_t cellSlot(int64_t frame) const {
    // With no cell length set, every frame falls in slot 0 and the VOB is a single cell.
    if (opts.cellSeconds <= 0) return 0;
    double t = double(frame) * frameTicks / 90000.0;
    // The small addend keeps a time that should sit exactly on a boundary from rounding into the
    // slot before. With 10 s cells and 3003 ticks, frame 299 (9.977 s) is in slot 0 and frame 300
    // (10.01 s) in slot 1.
    return int64_t(std::floor(t / opts.cellSeconds + 1e-9));
  }

  void writePack(const uint8_t* pack) {
    // A new file is opened lazily, when a pack needs it, so no empty file is left behind when the
    // last one is exactly full.
    if (fd < 0 || filePacks == maxPacks) {
      if (fd >= 0) ::close(fd);
      int n = int(result.files.size()) + 1;
      std::string path = (std::filesystem::path(folder) / VobFileName(opts.baseName, n)).string();
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) throw MuxError("cannot create " + path + ": " + std::strerror(errno));
      result.files.push_back(path);
      result.fileBytes.push_back(0);
      filePacks = 0;
    }
    uint8_t buf[kPack];
    std::memcpy(buf, pack, kPack);
    // The start code is wiped in the local copy, leaving the caller's buffer as it was.
    if (opts.fault == Fault::NoPackHeader) std::memset(buf, 0, 4);
    if (::write(fd, buf, kPack) != kPack) throw MuxError("write failed: " + std::string(std::strerror(errno)));
    ++filePacks;
    result.fileBytes.back() += kPack;
    ++sector;
  }

  // Each call claims the next pack time: at least one pack duration (43886 ticks) after the
  // previous, and not before the release time. Call it once per pack, in output order, or the
  // clock runs ahead of the data.
  int64_t nextScr(int64_t release90) {
    int64_t s = anyPack ? scr27 + kPackScr27 : 0;
    s = std::max(s, release90 * 300);
    scr27 = s;
    anyPack = true;
    return s;
  }

  // Writes GOP gops.front() as one VOBU. `last`: no video follows.
  void emitVobu(bool last) {
    Gop g = std::move(gops.front());
    gops.pop_front();
    int64_t nframes = int64_t(g.pictures.size());
    int64_t endFrame = g.firstFrame + nframes;
    uint32_t sPtm = uint32_t(kFirstDts + (g.firstFrame + 1) * frameTicks);
    uint32_t ePtm = uint32_t(sPtm + nframes * frameTicks);
    if (last) {  // the stream ends with a sequence end code
      static const uint8_t kSeqEnd[4] = {0, 0, 1, 0xB7};
      // Must happen before packetizing, so that the end code is carried in a video packet and
      // counted in the VOBU's size.
      g.bytes.insert(g.bytes.end(), kSeqEnd, kSeqEnd + 4);
    }
    std::vector<Packet> vp = videoPackets(g);
    // Equals the release time of the next GOP's first packet, since that GOP's first picture is
    // decoded at endFrame.
    int64_t windowEnd = kFirstDts + endFrame * frameTicks - kVideoLead;

    // Audio that enters before the next GOP's first packet belongs here.
    if (audioKind != AudioKind::None) {
      if (last) {
        // At the end, audio is cut at the first unit that would start once the last picture is
        // over; what remains is flushed even as a short packet.
        uint64_t endOffset = atotal;
        for (size_t k = 0; k < aus.size(); ++k)
          if (auPts(k) >= int64_t(ePtm)) { endOffset = aus[k].offset; break; }
        while (formAudioPacket(true, endOffset)) {}
      } else {
        // Packets are formed until one is released at or after the window's end, which shows that
        // the window is complete. That packet waits in apackets for the next VOBU.
        while (apackets.empty() || apackets.back().release < windowEnd)
          if (!formAudioPacket(false, UINT64_MAX)) break;
      }
    }
    std::vector<Packet> ap;
    while (!apackets.empty() && (last || apackets.front().release < windowEnd)) {
      ap.push_back(std::move(apackets.front()));
      apackets.pop_front();
    }
    // Merge by release time, video first on a tie.
    std::vector<Packet*> order;
    // Both lists are already in stream order, so a two-way merge suffices and neither stream is
    // reordered.
    size_t i = 0, j = 0;
    while (i < vp.size() || j < ap.size()) {
      if (j >= ap.size() || (i < vp.size() && vp[i].release <= ap[j].release)) order.push_back(&vp[i++]);
      else order.push_back(&ap[j++]);
    }

    const uint32_t nPacks = uint32_t(order.size() + 1);
    std::vector<uint8_t> buf(size_t(nPacks) * kPack);
    // One 90 kHz tick before the first video packet. vp is never empty here, because a queued GOP
    // has pictures and so bytes.
    int64_t navScr = nextScr(vp.front().release - 1);
    putPackHeader(buf.data(), navScr);
    // Zero can mean "no audio" because pack 0 is always the NAV pack.
    uint32_t firstAudio = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      uint8_t* pk = buf.data() + (k + 1) * kPack;
      putPackHeader(pk, nextScr(order[k]->release));
      std::memcpy(pk + 14, order[k]->bytes.data(), kPack - 14);
      if (!order[k]->video && firstAudio == 0) firstAudio = uint32_t(k + 1);
    }
    // End address of the first three reference pictures (decode order).
    std::array<uint32_t, 3> refEa{0, 0, 0};
    int nref = 0;
    for (size_t pi = 0; pi < g.pictures.size() && nref < 3; ++pi) {
      if (g.pictures[pi].type != 1 && g.pictures[pi].type != 2) continue;
      // A picture ends on the byte before the next picture's start code, or on the last byte of
      // the GOP.
      size_t endByte = (pi + 1 < g.pictures.size() ? g.pictures[pi + 1].offset : g.bytes.size()) - 1;
      for (size_t k = 0; k < order.size(); ++k)
        if (order[k]->video && order[k]->gopBegin <= endByte && endByte < order[k]->gopEnd) {
          // Index in the merged order plus one for the NAV pack, so interleaved audio packs count
          // in the distance. Entries without a reference picture stay 0.
          refEa[nref++] = uint32_t(k + 1);
          break;
        }
    }

    // Cells are numbered 1, 2, 3 ... at the first VOBU of each new time slot.
    int64_t slot = cellSlot(g.firstFrame);
    bool cellStart = result.vobus.empty() || slot != curCellSlot;
    if (cellStart) {
      curCellSlot = slot;
      // Ids count cells, not slots: when a long GOP skips a slot, the next id is still the
      // previous one plus one.
      curCellId = result.vobus.empty() ? 1 : curCellId + 1;
      // The NAV pack stores the cell id in a single byte.
      if (curCellId > 255) throw MuxError("more than 255 cells in one VOB");
      cellStartFrame = g.firstFrame;
      result.cellCount = curCellId;
    }
    VobuRecord rec;
    rec.sector = uint32_t(sector);
    rec.sectors = nPacks;
    rec.vobuEa = nPacks - 1;
    rec.vobId = opts.vobId;
    rec.cellId = curCellId;
    rec.startPtm = sPtm;
    rec.endPtm = ePtm;
    rec.frames = int(nframes);
    rec.cellElapsed = bcdTime(g.firstFrame - cellStartFrame, pal);
    // endFrame is the next GOP's first frame, so this foresees whether the next VOBU will open a
    // new cell.
    bool cellEnds = last || cellSlot(endFrame) != slot;
    // The previous VOBU begins its own length before this one, and the next begins nPacks after
    // it, so neighbour jumps are known now, without the closing pass.
    uint32_t prev = result.vobus.empty() ? kEndOfCell : (kHasVideo | result.vobus.back().sectors);
    uint32_t next = cellEnds ? kEndOfCell : (kHasVideo | nPacks);
    buildNavPack(buf.data(), navScr, rec, refEa, firstAudio, prev, next, last ? ePtm : 0);

    if (opts.wholeVobuFiles) {
      // Checked before anything of this VOBU is written, since one that exceeds a whole file could
      // not be kept together.
      if (nPacks > maxPacks) throw MuxError("a VOBU is larger than the file size limit");
      if (fd >= 0 && filePacks + nPacks > maxPacks) filePacks = maxPacks;  // the next pack opens the next file
    }
    // Predicts what writePack will do with the NAV pack. The record needs the file and offset
    // where that pack lands, and must be filled before the writes change both.
    bool newFile = fd < 0 || filePacks == maxPacks;
    rec.file = int(result.files.size()) - (newFile ? 0 : 1);
    rec.fileOffset = newFile ? 0 : filePacks * kPack;
    for (uint32_t k = 0; k < nPacks; ++k) writePack(buf.data() + size_t(k) * kPack);
    result.vobus.push_back(rec);
    framesWritten = endFrame;
  }
  int64_t curCellSlot = 0;
  int curCellId = 0;
  int64_t cellStartFrame = 0;

  void buildNavPack(uint8_t* p, int64_t scr27v, const VobuRecord& r, const std::array<uint32_t, 3>& refEa,
                    uint32_t firstAudio, uint32_t prev, uint32_t next, uint32_t seqEndPtm) {
    // System header (pack offset 14, 24 bytes).
    static const uint8_t kSys[24] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF,
                                     0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    std::memcpy(p + 14, kSys, sizeof kSys);
    // PCI packet.
    uint8_t* pci = p + 38;
    // The lengths make the packets meet: 38 + 6 + 980 reaches 1024, where the DSI packet starts,
    // and its 6 + 1018 bytes end at 2048.
    pci[0] = 0; pci[1] = 0; pci[2] = 1; pci[3] = 0xBF; put16(pci + 4, 0x03D4); pci[6] = 0x00;
    put32(p + 45, r.sector);  // NV_PCK_LBN
    put32(p + 57, r.startPtm);
    put32(p + 61, r.endPtm);
    put32(p + 65, seqEndPtm);  // VOBU_SE_E_PTM
    put32(p + 69, r.cellElapsed);  // E_ELTM
    // DSI packet.
    uint8_t* dsi = p + 1024;
    dsi[0] = 0; dsi[1] = 0; dsi[2] = 1; dsi[3] = 0xBF; put16(dsi + 4, 0x03FA); dsi[6] = 0x01;
    put32(p + 1031, uint32_t(uint64_t(scr27v / 300)));  // NV_PCK_SCR
    put32(p + 1035, r.sector);
    put32(p + 1039, r.vobuEa);
    put32(p + 1043, refEa[0]);
    put32(p + 1047, refEa[1]);
    put32(p + 1051, refEa[2]);
    put16(p + 1055, uint32_t(r.vobId));
    p[1057] = 0;
    p[1058] = uint8_t(r.cellId);
    put32(p + 1059, r.cellElapsed);
    // VOBU_SRI at 1265: next video, FWDA (filled when the future is known), next, previous,
    // BWDA, previous video.
    put32(p + 1265, next);
    // Placeholders: the targets are unknown until later VOBUs exist, so closingPass overwrites
    // both tables in the file.
    for (int k = 0; k < 19; ++k) put32(p + 1269 + 4 * k, kEndOfCell);
    put32(p + 1345, next);
    put32(p + 1349, prev);
    for (int k = 0; k < 19; ++k) put32(p + 1353 + 4 * k, kEndOfCell);
    put32(p + 1429, prev);
    // SYNCI at 1433: the first audio pack of audio stream 0, if any.
    put16(p + 1433, firstAudio ? firstAudio : 0x3FFF);
  }

  bool readyToEmit() {
    // Emitting now implies that more video follows. That is certain with a second closed GOP, or
    // with a picture already seen in the open one; otherwise the GOP waits, as it may be the last.
    if (gops.size() < 2 && !(gops.size() == 1 && !curPictures.empty())) return false;
    if (audioKind == AudioKind::None) return true;
    const Gop& g = gops.front();
    int64_t windowEnd = kFirstDts + (g.firstFrame + int64_t(g.pictures.size())) * frameTicks - kVideoLead;
    // Packets formed here stay in apackets even when the answer is false, so the next attempt
    // continues where this one stopped.
    while (apackets.empty() || apackets.back().release < windowEnd)
      if (!formAudioPacket(false, UINT64_MAX)) return false;
    return true;
  }

  void pump() {
    while (!gops.empty() && readyToEmit()) emitVobu(false);
  }

  // ---- closing pass: FWDA/BWDA, then the fault ----

  void patch(const VobuRecord& r, size_t offset, const uint8_t* data, size_t len) {
    // offset counts from the VOBU's NAV pack. The write lands inside that one pack, so it stays in
    // one file even if the VOBU runs on into the next.
    int f = ::open(result.files[r.file].c_str(), O_WRONLY);
    if (f < 0) throw MuxError("cannot reopen " + result.files[r.file]);
    bool ok = ::pwrite(f, data, len, off_t(r.fileOffset + offset)) == ssize_t(len);
    ::close(f);
    if (!ok) throw MuxError("cannot patch " + result.files[r.file]);
  }

  // FWDA/BWDA: the VOBU that holds the start time plus or minus n x 0.5 s, when it
  // lies in the same cell.
  void closingPass() {
    auto& v = result.vobus;
    size_t n = v.size();
    // Finds the VOBU being shown at time t, or -1 outside the recording. upper_bound gives the
    // first VOBU starting after t, so the one before it holds t; this relies on records sorted by
    // start time. Signed 64-bit times let a backward jump go below zero.
    auto holding = [&](int64_t t) -> std::ptrdiff_t {
      if (n == 0 || t < int64_t(v.front().startPtm) || t >= int64_t(v.back().endPtm)) return -1;
      auto it = std::upper_bound(v.begin(), v.end(), t, [](int64_t x, const VobuRecord& r) { return x < int64_t(r.startPtm); });
      return (it - v.begin()) - 1;
    };
    for (size_t k = 0; k < n; ++k) {
      uint8_t fw[76], bw[76];
      for (int e = 0; e < 19; ++e) {
        // Half seconds to 90 kHz ticks: 240 becomes 10800000, which is 120 s.
        int64_t d = int64_t(kJumps[e]) * 45000;
        std::ptrdiff_t f = holding(int64_t(v[k].startPtm) + d), b = holding(int64_t(v[k].startPtm) - d);
        uint32_t fv = f >= 0 && v[size_t(f)].cellId == v[k].cellId ? kHasVideo | (v[size_t(f)].sector - v[k].sector) : kEndOfCell;
        uint32_t bv = b >= 0 && v[size_t(b)].cellId == v[k].cellId ? kHasVideo | (v[k].sector - v[size_t(b)].sector) : kEndOfCell;
        put32(fw + 4 * e, fv);
        put32(bw + 4 * (18 - e), bv);  // BWDA runs from 0.5 s back to 120 s back
      }
      patch(v[k], 1269, fw, 76);
      patch(v[k], 1353, bw, 76);
    }
    // Faults come last, so they alter finished files; truncating earlier could remove NAV packs
    // that still have to be patched.
    applyFault();
  }

  void applyFault() {
    auto& v = result.vobus;
    if (v.empty()) return;
    // Faults that hit the middle use the rounded-down half: VOBU index 3 of 7.
    size_t mid = v.size() / 2;
    uint8_t b[4];
    switch (opts.fault) {
      case Fault::None:
      case Fault::NoPackHeader:
        break;
      case Fault::VobId2:
        for (size_t k = mid; k < v.size(); ++k) {
          v[k].vobId = 2;
          put16(b, 2);
          patch(v[k], 1055, b, 2);
        }
        break;
      case Fault::CorruptVobuEndAddress:
        v[mid].vobuEa += 1;
        put32(b, v[mid].vobuEa);
        patch(v[mid], 1039, b, 4);
        break;
      case Fault::CellIdGap: {
        // Raising the last cell's id by one turns cells 1, 2, 3 into 1, 2, 4. The records are
        // changed along with the file so the result describes what is on disk.
        int lastId = v.back().cellId;
        for (auto& r : v)
          if (r.cellId == lastId) {
            r.cellId = lastId + 1;
            b[0] = uint8_t(r.cellId);
            patch(r, 1058, b, 1);
          }
        break;
      }
      case Fault::TruncatedLastVobu: {
        const VobuRecord& r = v.back();
        // Half of the last VOBU is kept, but at least its NAV pack: 8 sectors leave 4, and 1
        // leaves 1.
        uint64_t keep = std::max<uint32_t>(1, r.sectors / 2);
        uint64_t cut = r.sector + keep;  // first sector dropped
        uint64_t before = 0;
        size_t f = 0;
        // Looks for the file with the last kept sector. The strict comparison means a cut exactly
        // at a file's end stays in that file instead of leaving an empty one after it.
        while (f < result.files.size() && before + result.fileBytes[f] / kPack < cut) {
          before += result.fileBytes[f] / kPack;
          ++f;
        }
        uint64_t bytes = (cut - before) * kPack;
        if (::truncate(result.files[f].c_str(), off_t(bytes)) != 0) throw MuxError("cannot truncate");
        result.fileBytes[f] = bytes;
        for (size_t g = f + 1; g < result.files.size(); ++g) std::filesystem::remove(result.files[g]);
        result.files.resize(f + 1);
        result.fileBytes.resize(f + 1);
        result.totalSectors = cut;
        break;
      }
    }
  }
};

VobWriter::VobWriter(const std::string& outFolder, AudioKind audio, const Options& opts)
    : impl_(std::make_unique<Impl>(outFolder, audio, opts)) {}
// Defined here because Impl must be a complete type where its owner is destroyed.
VobWriter::~VobWriter() = default;

// Copies the bytes, so the caller's span may go away after the call, and pieces of any size are
// accepted.
void VobWriter::WriteVideo(std::span<const uint8_t> es) {
  Impl& m = *impl_;
  if (m.finished) throw MuxError("writer already finished");
  m.vpend.insert(m.vpend.end(), es.begin(), es.end());
  m.scanVideo(false);
  m.pump();
}

void VobWriter::WriteAudio(std::span<const uint8_t> es) {
  Impl& m = *impl_;
  if (m.finished) throw MuxError("writer already finished");
  // Audio given to a writer without an audio stream is ignored, not treated as an error.
  if (m.audioKind == AudioKind::None) return;
  m.abuf.insert(m.abuf.end(), es.begin(), es.end());
  m.atotal += es.size();
  m.scanAudio();
  m.pump();
}

// Counts pictures of closed GOPs; those of the GOP still being collected are not included yet.
int64_t VobWriter::VideoFrames() const { return impl_->framesSeen; }

MuxResult VobWriter::Finish() {
  Impl& m = *impl_;
  if (m.finished) throw MuxError("writer already finished");
  // Set before any work, so a Finish that throws cannot be run again on half-written state.
  m.finished = true;
  m.scanVideo(true);
  if (m.gops.empty() && m.result.vobus.empty()) throw MuxError("no MPEG-2 pictures in the video stream");
  while (!m.gops.empty()) m.emitVobu(m.gops.size() == 1);
  // Resetting fd keeps the destructor from closing the descriptor a second time.
  if (m.fd >= 0) { ::close(m.fd); m.fd = -1; }
  // Has to come before the closing pass, because the truncation fault replaces this total with a
  // smaller one.
  m.result.totalSectors = m.sector;
  m.closingPass();
  m.result.frameRateCode = m.frameRateCode;
  m.result.frameTicks = m.frameTicks;
  m.result.seconds = double(m.framesWritten) * m.frameTicks / 90000.0;
  return m.result;
}

MuxResult Mux(std::span<const uint8_t> video, std::span<const uint8_t> audio, AudioKind audioKind,
              const std::string& outFolder, const Options& opts) {
  // Cut the video into GOPs (each from its sequence header) so a loop stops on a GOP.
  struct Unit { size_t begin, end; int frames; };
  std::vector<Unit> units;
  int rateCode = 0;
  for (size_t i = 0; i + 8 <= video.size(); ++i) {
    if (!(video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1)) continue;
    if (video[i + 3] == 0xB3) {
      if (!units.empty()) units.back().end = i;
      // The first unit starts at byte 0, so anything ahead of the first sequence header stays with
      // it; each end is provisional until the next header is found.
      units.push_back({units.empty() ? 0 : i, video.size(), 0});
      if (rateCode == 0) rateCode = video[i + 7] & 0x0F;
    } else if (video[i + 3] == 0x00 && !units.empty()) {
      ++units.back().frames;
    }
  }
  static const double kFps[9] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  if (units.empty() || rateCode < 1 || rateCode > 8) throw MuxError("no MPEG-2 sequence header in the video stream");
  double fps = kFps[rateCode];
  int64_t passFrames = 0;
  for (const Unit& u : units) passFrames += u.frames;
  if (passFrames == 0) throw MuxError("no pictures in the video stream");
  // Rounds up to whole frames: 10 s at 29.97 Hz is 299.7 and becomes 300. The small subtraction
  // stops floating-point noise from adding a frame to an exact product. Whole units are written,
  // so the output can run past this target.
  int64_t targetFrames = opts.durationSeconds > 0 ? int64_t(std::ceil(opts.durationSeconds * fps - 1e-6)) : passFrames;

  // Trimming to whole 4-byte sample frames keeps the channels aligned when the audio is repeated.
  if (audioKind == AudioKind::Lpcm) audio = audio.first(audio.size() - audio.size() % 4);
  if (audioKind != AudioKind::None && audio.empty()) throw MuxError("empty audio stream");
  double audioPassSec = 0;
  // 48000 samples a second times 4 bytes.
  if (audioKind == AudioKind::Lpcm) audioPassSec = double(audio.size()) / 192000.0;
  if (audioKind == AudioKind::Ac3) {
    size_t off = 0;
    int frames = 0;
    // Measures one pass by counting frames of 32 ms from the start, stopping at the first position
    // without a sync word.
    while (off + 5 <= audio.size() && audio[off] == 0x0B && audio[off + 1] == 0x77) {
      off += size_t(ac3FrameBytes(audio[off + 4]));
      ++frames;
    }
    audioPassSec = frames * 0.032;
    if (frames == 0) throw MuxError("no AC-3 frames in the audio stream");
  }

  VobWriter w(outFolder, audioKind, opts);
  double audioSec = 0;
  int64_t frames = 0;
  // Audio runs a second ahead of the video so each VOBU finds its audio in.
  for (size_t k = 0; frames < targetFrames; k = (k + 1) % units.size()) {
    // Ends because audioPassSec is above zero: empty streams and AC-3 without frames were rejected
    // above. Each round sends the whole audio input again.
    while (audioKind != AudioKind::None && audioSec < (frames + units[k].frames) / fps + 1.0) {
      w.WriteAudio(audio);
      audioSec += audioPassSec;
    }
    w.WriteVideo(video.subspan(units[k].begin, units[k].end - units[k].begin));
    frames += units[k].frames;
  }
  return w.Finish();
}

static std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw MuxError("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

MuxResult MuxFiles(const std::string& videoPath, const std::string& audioPath, AudioKind audioKind,
                   const std::string& outFolder, const Options& opts) {
  std::vector<uint8_t> video = readAll(videoPath);
  std::vector<uint8_t> audio;
  // With kind None the path is not opened, so it may be empty.
  if (audioKind != AudioKind::None) audio = readAll(audioPath);
  return Mux(video, audio, audioKind, outFolder, opts);
}

}  // namespace vobmux
