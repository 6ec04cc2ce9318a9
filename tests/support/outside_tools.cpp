/*
 * Runs command-line disc and media tools through the shell and turns their printed text into
 * structs. Each reader quotes its path, calls Run, splits the output into lines and picks fields
 * out by pattern or separator, keeping the raw text and exit code as well. Parsing goes ahead
 * whatever the exit code, so callers should check it. Lines that fit no pattern are mostly
 * skipped, so a change in a tool's wording shows up as empty or default fields.
 */
#include "outside_tools.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <strings.h>

namespace outside {
namespace {

// Empty lines are kept, and one trailing carriage return is removed so that patterns ending in $
// still match.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  // A blank string is caught first, since both searches then return npos and the length would be
  // meaningless.
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Text that is not a number gives 0, so a duration of "N/A" reads as 0.
double toDouble(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
int64_t toInt(const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); }

// "hh:mm:ss.mmm" as lsdvd prints it.
double hms(const std::string& s) {
  // "00:01:30.500" gives 0 + 60 + 30.5 = 90.5. Parts that fail to parse stay 0.
  int h = 0, m = 0;
  double sec = 0;
  std::sscanf(s.c_str(), "%d:%d:%lf", &h, &m, &sec);
  return h * 3600.0 + m * 60.0 + sec;
}

}  // namespace

std::string Quote(const std::string& s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs cmd in a shell group with stderr merged into stdout, so error lines appear among the normal
// output and the parsers must expect them. The newline before the closing brace ends the last
// command, which the shell needs to recognise the brace.
int Run(const std::string& cmd, std::string* out) {
  // Grouped, so a redirection inside `cmd` keeps its own stdout.
  FILE* p = ::popen(("{ " + cmd + "\n} 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  // Reads to the end before pclose, as a tool with much output would otherwise block on a full
  // pipe.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  int status = ::pclose(p);
  if (out) *out = text;
  // -1 means the shell could not be started or did not exit normally. A tool that is not installed
  // gives the shell's own 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the first stream of that type in index order, or null. The pointer is into streams, so
// the result must outlive it.
const ProbeStream* ProbeResult::Find(const std::string& type) const {
  for (const auto& s : streams)
    if (s.type == type) return &s;
  return nullptr;
}

ProbeResult Ffprobe(const std::string& file, bool countFrames) {
  ProbeResult r;
  // The flat writer with "_" as separator prints one key per line, such as
  // streams_stream_0_codec_type="video". The frame count option begins with a comma because it
  // extends the stream field list just before it.
  std::string cmd = "ffprobe -v error -of flat=s=_ -show_entries "
                    "format=duration,start_time,format_name:stream=index,codec_type,codec_name,id,width,height,"
                    "r_frame_rate,sample_rate,channels" +
                    std::string(countFrames ? ",nb_read_frames -count_frames " : " ") + Quote(file);
  r.exitCode = Run(cmd, &r.raw);
  std::map<int, ProbeStream> streams;
  // For streams_stream_0_codec_type="video" the groups are the section, 0, codec_type and video.
  // The quotes are optional because numbers are printed without them.
  static const std::regex kLine(R"re(^(format|streams_stream_(\d+))_(\w+)="?([^"]*)"?$)re");
  for (const std::string& l : lines(r.raw)) {
    std::smatch m;
    if (!std::regex_match(l, m, kLine)) {
      // Run merges stderr, so any other non-empty line is taken as an ffprobe message.
      if (!l.empty()) r.errors += l + "\n";
      continue;
    }
    std::string key = m[3], val = m[4];
    if (m[1] == "format") {
      if (key == "duration") r.duration = toDouble(val);
      else if (key == "start_time") r.startTime = toDouble(val);
      else if (key == "format_name") r.formatName = val;
      continue;
    }
    // Creates the stream at its first field; later lines with the same number fill in the same
    // entry.
    ProbeStream& s = streams[int(toInt(m[2]))];
    if (key == "index") s.index = int(toInt(val));
    else if (key == "codec_type") s.type = val;
    else if (key == "codec_name") s.codec = val;
    else if (key == "id") s.id = val;
    else if (key == "width") s.width = int(toInt(val));
    else if (key == "height") s.height = int(toInt(val));
    else if (key == "sample_rate") s.sampleRate = int(toInt(val));
    else if (key == "channels") s.channels = int(toInt(val));
    else if (key == "nb_read_frames") s.frames = val == "N/A" ? -1 : toInt(val);
    else if (key == "r_frame_rate") {
      s.frameRate = val;
      double num = 0, den = 0;
      // "30000/1001" gives 29.97. A rate of "0/0" leaves fps at 0 instead of dividing by zero.
      if (std::sscanf(val.c_str(), "%lf/%lf", &num, &den) == 2 && den > 0) s.fps = num / den;
    }
  }
  for (auto& [i, s] : streams) r.streams.push_back(s);
  return r;
}

// Each "Title:" line starts a record, and the detail lines after it belong to the last title
// started, so the order of the output matters.
LsdvdResult Lsdvd(const std::string& path) {
  LsdvdResult r;
  r.exitCode = Run("lsdvd -x " + Quote(path), &r.raw);
  static const std::regex kTitle(
      R"(^Title: (\d+), Length: ([\d:.]+) Chapters: (\d+), Cells: (\d+), Audio streams: (\d+), Subpictures: (\d+))");
  static const std::regex kVts(
      R"(VTS: (\d+), TTN: (\d+), FPS: ([\d.]+), Format: (\w+), Aspect ratio: ([\d/]+), Width: (\d+), Height: (\d+))");
  static const std::regex kAudio(R"(^\s*Audio: \d+, .*Format: (\w+)\s*,)");
  static const std::regex kChapter(R"(^\s*Chapter: \d+, Length: ([\d:.]+))");
  static const std::regex kCell(R"(^\s*Cell: \d+, Length: ([\d:.]+))");
  static const std::regex kLongest(R"(^Longest track: (\d+))");
  for (const std::string& l : lines(r.raw)) {
    std::smatch m;
    if (std::regex_search(l, m, kTitle)) {
      LsdvdTitle t;
      t.number = int(toInt(m[1]));
      t.seconds = hms(m[2]);
      t.chapters = int(toInt(m[3]));
      t.cells = int(toInt(m[4]));
      t.audioStreams = int(toInt(m[5]));
      t.subpictures = int(toInt(m[6]));
      r.titles.push_back(t);
    } else if (r.titles.empty()) {
      // Until a title exists only the longest track line is accepted, which keeps the calls to
      // back() below from running on an empty list.
      if (std::regex_search(l, m, kLongest)) r.longestTrack = int(toInt(m[1]));
    } else if (std::regex_search(l, m, kVts)) {
      LsdvdTitle& t = r.titles.back();
      t.vts = int(toInt(m[1]));
      t.ttn = int(toInt(m[2]));
      t.fps = toDouble(m[3]);
      t.format = m[4];
      t.aspect = m[5];
      t.width = int(toInt(m[6]));
      t.height = int(toInt(m[7]));
    } else if (std::regex_search(l, m, kAudio)) {
      r.titles.back().audioFormats.push_back(m[1]);
    } else if (std::regex_search(l, m, kChapter)) {
      r.titles.back().chapterSeconds.push_back(hms(m[1]));
    } else if (std::regex_search(l, m, kCell)) {
      r.titles.back().cellSeconds.push_back(hms(m[1]));
    } else if (std::regex_search(l, m, kLongest)) {
      r.longestTrack = int(toInt(m[1]));
    }
  }
  return r;
}

const IsoFile* IsoInfoResult::Find(const std::string& path) const {
  for (const auto& f : files) {
    std::string p = f.path;
    // The version is cut from the listed name only, so "/VIDEO_TS/VIDEO_TS.IFO;1" is found by
    // "/video_ts/video_ts.ifo", but not by a path that carries ";1" itself.
    if (auto semi = p.find(';'); semi != std::string::npos) p.resize(semi);
    if (strcasecmp(p.c_str(), path.c_str()) == 0) return &f;
  }
  return nullptr;
}

IsoInfoResult IsoInfo(const std::string& image) {
  IsoInfoResult r;
  std::string d, l;
  int a = Run("isoinfo -d -i " + Quote(image), &d);
  int b = Run("isoinfo -l -i " + Quote(image), &l);
  // Reports the first failure of the two runs, and 0 only if both succeeded.
  r.exitCode = a ? a : b;
  r.raw = d + l;
  for (const std::string& line : lines(d)) {
    // "Volume id: X" and "Logical block size is: 2048" both key by the name alone.
    if (auto is = line.find(" is: "); is != std::string::npos) r.header[line.substr(0, is)] = trim(line.substr(is + 5));
    else if (auto c = line.find(": "); c != std::string::npos) r.header[line.substr(0, c)] = trim(line.substr(c + 2));
  }
  static const std::regex kDir(R"(^Directory listing of (.*)$)");
  // The groups are the directory mark, the size in the fifth column, the extent (first number in
  // the brackets) and the name. The name is matched lazily so that trailing blanks fall away while
  // inner spaces stay.
  static const std::regex kEntry(R"(^([d-])[-rwx]{9}\s+\S+\s+\S+\s+\S+\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\[\s*(\d+)\s+\d+\]\s+(.*?)\s*$)");
  std::string dir = "/";
  for (const std::string& line : lines(l)) {
    std::smatch m;
    if (std::regex_match(line, m, kDir)) {
      dir = m[1];
    } else if (std::regex_match(line, m, kEntry)) {
      std::string name = m[4];
      if (name == "." || name == "..") continue;
      IsoFile f;
      f.directory = m[1] == "d";
      f.size = uint64_t(toInt(m[2]));
      f.extent = uint32_t(toInt(m[3]));
      // Joined without a separator, which relies on the listed directory ending in a slash.
      f.path = dir + name;
      r.files.push_back(f);
    }
  }
  return r;
}

XorrisoResult Xorriso(const std::string& image) {
  XorrisoResult r;
  // NEVER keeps xorriso going after trouble so that the listing is still printed, while
  // return_with makes events of SORRY or worse show in the exit code.
  r.exitCode = Run("xorriso -abort_on NEVER -return_with SORRY 32 -indev " + Quote(image) +
                       " -find / -exec report_lba --",
                   &r.raw);
  // The first number is skipped; then come start block, block count, byte size and quoted path. "0
  // , 300 , 5 , 10000 , '/A'" gives lba 300, 5 blocks and 10000 bytes.
  static const std::regex kLba(R"(^File data lba:\s*\d+\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*'(.*)'\s*$)");
  for (const std::string& l : lines(r.raw)) {
    std::smatch m;
    if (std::regex_match(l, m, kLba)) {
      r.files.push_back({m[4], uint32_t(toInt(m[1])), uint32_t(toInt(m[2])), uint64_t(toInt(m[3]))});
    } else if (l.find("FAILURE") != std::string::npos || l.find("SORRY") != std::string::npos ||
               l.find("WARNING") != std::string::npos || l.find("FATAL") != std::string::npos) {
      // Reached only by lines that are not file rows, so a file with WARNING in its name is not a
      // problem.
      r.problems.push_back(l);
    }
  }
  return r;
}

UdfInfoResult UdfInfo(const std::string& image) {
  UdfInfoResult r;
  r.exitCode = Run("udfinfo " + Quote(image), &r.raw);
  for (const std::string& l : lines(r.raw)) {
    auto eq = l.find('=');
    // Splits at the first "=", so a value may contain more of them. Lines with ", " hold several
    // pairs, such as the block ranges, and are left out.
    if (eq != std::string::npos && l.find(", ") == std::string::npos) r.fields[l.substr(0, eq)] = l.substr(eq + 1);
  }
  return r;
}

SevenZipResult SevenZip(const std::string& image, const std::string& archiveType) {
  SevenZipResult r;
  r.exitCode = Run("7z l -slt " + (archiveType.empty() ? std::string() : "-t" + archiveType + " ") + Quote(image), &r.raw);
  bool inEntries = false;
  SevenZipEntry cur;
  bool have = false;
  for (const std::string& l : lines(r.raw)) {
    if (l.rfind("ERROR", 0) == 0 || l.find("Warnings:") != std::string::npos || l.rfind("Can not open", 0) == 0)
      r.problems.push_back(l);
    // The dashed line divides the archive's own properties from its entries. Without it the
    // image's own "Path" would be listed as a file.
    if (l.rfind("----------", 0) == 0) { inEntries = true; continue; }
    auto eq = l.find(" = ");
    if (eq == std::string::npos) continue;
    std::string key = l.substr(0, eq), val = l.substr(eq + 3);
    if (!inEntries) {
      if (key == "Type") r.type = val;
      continue;
    }
    if (key == "Path") {
      // A new "Path" is the only sign that the previous entry is complete; have stops an empty one
      // being stored at the first.
      if (have) r.entries.push_back(cur);
      cur = SevenZipEntry{val, 0, false};
      have = true;
    } else if (key == "Folder") {
      cur.folder = val == "+";
    } else if (key == "Size") {
      cur.size = uint64_t(toInt(val));
    }
  }
  // No further "Path" follows the last entry, so it is stored here.
  if (have) r.entries.push_back(cur);
  return r;
}

}  // namespace outside
