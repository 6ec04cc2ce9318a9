/*
 * Builds the video files that the intake tests read, in two ways. MakeSet runs the muxer over
 * sample clips and throws when the outcome differs from the recipe. The hand-built route turns a
 * list of VOBUs into NAV packs through NavPackOf, then writes them either with all their filler
 * packs or as sparse files. Both writers pass each VOBU's size on to the next, since a NAV pack
 * points back to its predecessor. Everything is laid out in sectors of 2048 bytes with the high
 * byte first.
 */
#include "support_intake_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "strell_test.h"

namespace fs = std::filesystem;

namespace intake_test {
namespace {

// Writes the high byte first, whatever the host's byte order: 0x12345678 becomes 12 34 56 78.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Every pack gets the same 14 bytes, so packs differ only from offset 14 on.
void PackHeader(uint8_t* p) {
  static const uint8_t kHeader[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  std::copy(kHeader, kHeader + 14, p);
}

}  // namespace

// Keeps one entry per box in the order shown, so a comparison also catches a missing, extra or
// reordered box.
std::vector<std::string> WarningTexts(const std::vector<vb::ShownBox>& boxes) {
  std::vector<std::string> texts;
  for (const vb::ShownBox& b : boxes)
    texts.push_back(b.style == vb::vbExclamation && b.title == "Message"
                        ? b.text
                        : std::to_string(b.style) + "|" + b.title + "|" + b.text);
  return texts;
}

std::string ClipPath(const std::string& name) { return SourceDir() + "/tools/clips/" + name; }

// Throws when the muxer's file or cell count differs from the recipe, so a test never runs on
// media it did not ask for.
vobmux::MuxResult MakeSet(const std::string& hostFolder, const SetRecipe& recipe) {
  fs::create_directories(hostFolder);
  vobmux::Options o;
  o.baseName = recipe.baseName;
  o.fault = recipe.fault;
  // A cell every second: the muxer opens one at the first VOBU at or after each.
  o.cellSeconds = recipe.cells > 1 ? 1.0 : 0;
  // The duration limits the cell count: 3 cells means 3.0 seconds with a cell each second. A
  // single cell leaves both values at 0.
  o.durationSeconds = recipe.cells > 1 ? double(recipe.cells) : 0;
  const std::string video = ClipPath(recipe.pal ? "pal.m2v" : "ntsc.m2v");
  std::string audio;
  if (recipe.audio == vobmux::AudioKind::Ac3) audio = ClipPath("tone.ac3");
  if (recipe.audio == vobmux::AudioKind::Lpcm) audio = ClipPath("tone.pcm");
  if (recipe.files > 1) {
    // Cut the stream into `files` nearly equal files of whole packs.
    std::string probe = hostFolder + "/.size-probe";
    vobmux::Options whole = o;
    // The trial run only measures the stream's length, so it is made without the fault; its folder
    // is removed before the real run.
    whole.fault = vobmux::Fault::None;
    vobmux::MuxResult r = vobmux::MuxFiles(video, audio, recipe.audio, probe, whole);
    fs::remove_all(probe);
    // Rounds up to whole sectors: 1000 sectors in 3 files gives (1000 + 2) / 3 = 334, so files of
    // 334, 334 and 332. Rounding down to 333 would leave one sector over for a fourth file.
    o.maxFileBytes = (r.totalSectors + uint64_t(recipe.files) - 1) / uint64_t(recipe.files) * 2048;
  }
  vobmux::MuxResult r = vobmux::MuxFiles(video, audio, recipe.audio, hostFolder, o);
  if (int(r.files.size()) != recipe.files) throw std::runtime_error("muxer made another number of files");
  // The cell count is not checked for CellIdGap, where it may differ from the recipe.
  if (recipe.fault != vobmux::Fault::CellIdGap && r.cellCount != recipe.cells)
    throw std::runtime_error("muxer made " + std::to_string(r.cellCount) + " cells");
  return r;
}

namespace {

// Fills in the fields a test can choose and leaves the rest of the pack zero. The cell id and the
// reserved value keep only their low 8 bits, the VOB id its low 16.
std::vector<uint8_t> NavPackOf(const Vobu& v, uint32_t previousSize) {
  std::vector<uint8_t> nav = NavPack();
  uint8_t* p = nav.data();
  Put32(p + 57, v.startPtm);
  Put32(p + 61, v.endPtm);
  // Any value from 0 up is written as given, so a test can store an end address that contradicts
  // the real size.
  Put32(p + 1039, v.vobuEa >= 0 ? uint32_t(v.vobuEa) : v.sectors - 1);
  p[1055] = uint8_t(v.vobId >> 8);
  p[1056] = uint8_t(v.vobId);
  p[1057] = uint8_t(v.reserved);
  p[1058] = uint8_t(v.cellId);
  Put32(p + 1059, v.cellElapsed);
  // The top bit marks the pointer as valid: after a VOBU of 12 sectors it reads 0x8000000C. The
  // first VOBU has no predecessor and gets 0xBFFFFFFF. The size serves as the distance because
  // each VOBU begins with its NAV pack.
  Put32(p + 1349, previousSize ? (0x80000000u | previousSize) : 0xBFFFFFFFu);
  return nav;
}

}  // namespace

std::vector<std::string> WriteSparseVobus(const std::string& hostFolder, const std::string& baseName,
                                          const std::vector<Vobu>& vobus, const std::vector<uint64_t>& fileSectors) {
  fs::create_directories(hostFolder);
  uint64_t total = 0;
  for (const Vobu& v : vobus) total += v.sectors;
  std::vector<uint64_t> starts = {0};   // first sector of each file
  // Counts {100, 50} give starts 0, 100 and 150. They must add up to less than the total, because
  // the last file's length is an unsigned subtraction from it.
  for (uint64_t n : fileSectors) starts.push_back(starts.back() + n);
  std::vector<std::string> files;
  std::vector<std::fstream> out;
  for (size_t f = 0; f < starts.size(); ++f) {
    files.push_back(hostFolder + "/" + baseName + (f == 0 ? "" : std::to_string(f + 1)) + ".vob");
    uint64_t end = f + 1 < starts.size() ? starts[f + 1] : total;
    { std::ofstream(files.back(), std::ios::binary | std::ios::trunc); }
    // Growing the empty file sets its full length without writing data, which is what leaves the
    // holes.
    fs::resize_file(files.back(), (end - starts[f]) * 2048);
    // Opening with in as well as out keeps the length just set; out alone would truncate the file
    // to nothing.
    out.emplace_back(files.back(), std::ios::binary | std::ios::in | std::ios::out);
    // Where a VOBU begins exactly at the file's start, its NAV pack later overwrites this one.
    auto first = PesPack(0xBE, {}, {});   // a file split inside a VOBU still starts with a pack
    out.back().write(reinterpret_cast<const char*>(first.data()), 2048);
  }
  uint64_t sector = 0;
  uint32_t previousSize = 0;
  for (const Vobu& v : vobus) {
    // Finds the last start not beyond the sector. With starts 0, 100 and 150, sector 120 falls in
    // file 1, and so does sector 100, as a boundary belongs to the file it opens.
    size_t f = size_t(std::upper_bound(starts.begin(), starts.end(), sector) - starts.begin()) - 1;
    auto nav = NavPackOf(v, previousSize);
    out[f].seekp(std::streamoff((sector - starts[f]) * 2048));
    out[f].write(reinterpret_cast<const char*>(nav.data()), 2048);
    sector += v.sectors;
    previousSize = v.sectors;
  }
  return files;
}

std::vector<std::string> WriteVobus(const std::string& hostFolder, const std::string& baseName,
                                    const std::vector<Vobu>& vobus, const std::vector<uint32_t>& fileSectors) {
  fs::create_directories(hostFolder);
  std::vector<std::vector<uint8_t>> sectors;
  uint32_t previousSize = 0;
  for (const Vobu& v : vobus) {
    // previousSize runs on across file boundaries, as the files are cut from one continuous
    // stream.
    sectors.push_back(NavPackOf(v, previousSize));
    for (uint32_t i = 1; i < v.sectors; ++i) sectors.push_back(PesPack(0xE0, {}, {}));
    previousSize = v.sectors;
  }
  std::vector<std::string> files;
  size_t at = 0;
  // The f == 0 test gives one empty file when there are no VOBUs. Counts left over once the
  // sectors run out make no further files.
  for (size_t f = 0; at < sectors.size() || f == 0; ++f) {
    size_t count = f < fileSectors.size() ? fileSectors[f] : sectors.size() - at;
    std::string name = baseName + (f == 0 ? "" : std::to_string(f + 1)) + ".vob";
    std::string path = hostFolder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < count && at < sectors.size(); ++i, ++at)
      out.write(reinterpret_cast<const char*>(sectors[at].data()), 2048);
    files.push_back(path);
  }
  return files;
}

// The header data and payload together may take at most 2048 - 14 - 9 = 2025 bytes, since both are
// copied without a bounds check. Unused room stays zero.
std::vector<uint8_t> PesPack(uint8_t streamId, const std::vector<uint8_t>& headerData,
                             const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> pack(2048, 0);
  PackHeader(pack.data());
  uint8_t* p = pack.data() + 14;
  p[0] = 0; p[1] = 0; p[2] = 1; p[3] = streamId;
  // Counts what follows the 6-byte start of the packet: 2028, stored as 07 EC. It covers the zero
  // filling too, so the packet ends exactly with the pack.
  const size_t length = 2048 - 14 - 6;
  p[4] = uint8_t(length >> 8);
  p[5] = uint8_t(length);
  p[6] = 0x81;
  p[7] = headerData.empty() ? 0x00 : 0xC1;
  p[8] = uint8_t(headerData.size());
  std::copy(headerData.begin(), headerData.end(), p + 9);
  // The payload follows the header data directly: with 5 header bytes it starts at pack offset 14
  // + 9 + 5 = 28.
  std::copy(payload.begin(), payload.end(), p + 9 + headerData.size());
  return pack;
}

std::vector<uint8_t> NavPack() {
  std::vector<uint8_t> pack(2048, 0);
  PackHeader(pack.data());
  // Bytes 14 and 15 are already 0, so these two complete the start code 00 00 01 BB right after
  // the pack header.
  pack[16] = 0x01;
  pack[17] = 0xBB;
  return pack;
}

// Width and height are 12-bit values sharing the middle byte, so neither may exceed 4095: 720 by
// 480 (0x2D0, 0x1E0) becomes 2D 01 E0. Aspect 3 and rate 4 pack into 34, and chroma digit 2 gives
// 82.
std::vector<uint8_t> SequenceHeader(int width, int height, int aspect, int rate, int chromaDigit) {
  // The sequence header, then its extension.
  return {0x00, 0x00, 0x01, 0xB3, uint8_t(width >> 4), uint8_t((width & 15) << 4 | height >> 8),
          uint8_t(height), uint8_t(aspect << 4 | rate), 0x12, 0x34, 0x56, 0x78,
          0x00, 0x00, 0x01, 0xB5, 0x14, uint8_t(0x80 | chromaDigit), 0x00, 0x01, 0x00, 0x00};
}

void WritePacks(const std::string& hostPath, const std::vector<std::vector<uint8_t>>& packs) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  // Writes each pack at its own length, so a test can pass a short one to get a file that ends
  // inside a pack.
  for (const auto& p : packs) out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
}

void WriteBytes(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace intake_test
