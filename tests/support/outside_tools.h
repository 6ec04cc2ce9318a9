// Test-only runners of the outside readers on our output, each returning what
// the tool printed in parsed form (and raw, for failure messages). Link
// `strell_dvdcheck`. Paths are host paths; the tools must be installed
// (scripts/deps.sh --test).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace outside {

// Runs a command line through the shell; returns the exit code, stdout+stderr in `out`.
int Run(const std::string& cmd, std::string* out = nullptr);
// Single-quotes a path for the shell.
std::string Quote(const std::string& s);

// ---- ffprobe ----
struct ProbeStream {
  int index = 0;
  std::string type;   // "video", "audio", "data"
  std::string codec;  // "mpeg2video", "ac3", "pcm_dvd", "dvd_nav_packet"
  std::string id;     // "0x1e0", "0x80" ...
  int width = 0, height = 0;
  std::string frameRate;  // r_frame_rate, "30000/1001"
  double fps = 0;
  int sampleRate = 0, channels = 0;
  int64_t frames = -1;  // nb_read_frames when counted
};
struct ProbeResult {
  int exitCode = -1;
  double duration = 0, startTime = 0;
  std::string formatName;
  std::vector<ProbeStream> streams;
  std::string errors;  // what ffprobe said at -v error
  std::string raw;
  const ProbeStream* Find(const std::string& type) const;
};
// countFrames: also decode-count frames (-count_frames).
ProbeResult Ffprobe(const std::string& file, bool countFrames = false);

// ---- lsdvd -x ----
struct LsdvdTitle {
  int number = 0;
  double seconds = 0;
  int chapters = 0, cells = 0, audioStreams = 0, subpictures = 0;
  int vts = 0, ttn = 0;
  double fps = 0;
  std::string format, aspect;  // "NTSC"/"PAL", "4/3"
  int width = 0, height = 0;
  std::vector<std::string> audioFormats;  // "ac3", "lpcm"
  std::vector<double> chapterSeconds, cellSeconds;
};
struct LsdvdResult {
  int exitCode = -1;
  int longestTrack = 0;
  std::vector<LsdvdTitle> titles;
  std::string raw;
};
LsdvdResult Lsdvd(const std::string& path);

// ---- isoinfo ----
struct IsoFile {
  std::string path;  // "/VIDEO_TS/VIDEO_TS.IFO;1" as listed, without a version when -J/-U off
  uint64_t size = 0;
  uint32_t extent = 0;
  bool directory = false;
};
struct IsoInfoResult {
  int exitCode = -1;
  std::map<std::string, std::string> header;  // isoinfo -d: "Volume id", "Logical block size", "Volume size" ...
  std::vector<IsoFile> files;                 // isoinfo -l
  std::string raw;
  const IsoFile* Find(const std::string& path) const;  // case-insensitive, ";1" ignored
};
IsoInfoResult IsoInfo(const std::string& image);

// ---- xorriso ----
struct XorrisoFile {
  std::string path;
  uint32_t lba = 0, blocks = 0;
  uint64_t size = 0;
};
struct XorrisoResult {
  int exitCode = -1;
  std::vector<XorrisoFile> files;     // -find / -exec report_lba
  std::vector<std::string> problems;  // lines with FAILURE, SORRY, WARNING, FATAL
  std::string raw;
};
XorrisoResult Xorriso(const std::string& image);

// ---- udfinfo ----
struct UdfInfoResult {
  int exitCode = -1;
  std::map<std::string, std::string> fields;  // key=value lines
  std::string raw;
};
UdfInfoResult UdfInfo(const std::string& image);

// ---- 7z l -slt ----
struct SevenZipEntry {
  std::string path;
  uint64_t size = 0;
  bool folder = false;
};
struct SevenZipResult {
  int exitCode = -1;
  std::string type;  // "Udf", "Iso"
  std::vector<SevenZipEntry> entries;
  std::vector<std::string> problems;  // ERROR / Warnings lines
  std::string raw;
};
// archiveType: "udf" or "iso" forces that reader (-t); empty lets 7z choose.
SevenZipResult SevenZip(const std::string& image, const std::string& archiveType = "udf");

}  // namespace outside
