/*
 * Makes small DVD-Video folders with ffmpeg and dvdauthor below a temp directory named after the
 * process id. Folder is the way in: the first request for a kind goes through Make, which muxes
 * the clip, writes the dvdauthor XML and runs it, and later requests get the stored path. Callers
 * therefore share one folder on disk, and a test that alters files has to work on a CopyFolder
 * copy.
 */
#include "video_ts_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "strell_test.h"

namespace fs = std::filesystem;

namespace testfolders {
namespace {

std::string MediaRoot() {
  // Never destroyed, so the exit handler can still read it.
  static const std::string* root = [] {
    auto* r = new std::string((fs::temp_directory_path() / ("strell-image-media-" + std::to_string(getpid()))).string());
    fs::create_directories(*r);
    // The error_code overload keeps a failed removal from throwing out of the exit handler, which
    // would end the process abnormally.
    std::atexit([] { std::error_code ec; fs::remove_all(MediaRoot(), ec); });
    return r;
  }();
  return *root;
}

bool Run(const std::string& cmd, std::string* why) {
  std::string out;
  if (RunCommand(cmd, &out) == 0) return true;
  if (why) *why = cmd + "\n" + out;
  return false;
}

// Reads the whole file and removes it before writing, because the first target may carry the
// source's own name. The last part takes the remainder: 10 sectors over three files give 3, 3 and
// 4. `to` must not be empty, as its size is the divisor.
void SplitFile(const std::string& from, const std::vector<std::string>& to) {
  std::string all = ReadAll(from);
  fs::remove(from);
  int64_t sectors = static_cast<int64_t>(all.size()) / 2048;
  int64_t per = sectors / static_cast<int64_t>(to.size());
  int64_t at = 0;
  for (size_t i = 0; i < to.size(); ++i) {
    int64_t n = (i + 1 == to.size()) ? sectors - at : per;
    std::ofstream(to[i], std::ios::binary).write(all.data() + at * 2048, n * 2048);
    at += n;
  }
}

std::string Make(Kind kind, std::string* why) {
  const std::string root = MediaRoot();
  const std::string clip = root + "/clip.mpg";
  const std::string clips = SourceDir() + "/tools/clips";
  if (!fs::exists(clip) &&
      !Run("ffmpeg -hide_banner -loglevel error -y -i '" + clips + "/ntsc.m2v' -i '" + clips +
               "/tone.ac3' -c copy -f dvd '" + clip + "'",
           why))
    return {};
  // Indexed by the enum's value, so the order must follow Kind.
  const char* names[] = {"one", "several", "menus"};
  const std::string dest = root + "/" + names[static_cast<int>(kind)];
  const bool menus = kind == Kind::WithMenus;
  std::ostringstream xml;
  xml << "<dvdauthor dest=\"" << dest << "\">\n";
  // The post commands chain the menus: the title menu jumps to the titleset's menu, which jumps to
  // title 1.
  if (menus)
    xml << " <vmgm><menus><pgc entry=\"title\"><vob file=\"" << clip
        << "\"/><post>jump titleset 1 menu;</post></pgc></menus></vmgm>\n";
  else
    xml << " <vmgm/>\n";
  xml << " <titleset>\n";
  if (menus)
    xml << "  <menus><pgc entry=\"root\"><vob file=\"" << clip << "\"/><post>jump title 1;</post></pgc></menus>\n";
  xml << "  <titles><pgc><vob file=\"" << clip << "\"/></pgc></titles>\n </titleset>\n</dvdauthor>\n";
  const std::string xmlPath = dest + ".xml";
  std::ofstream(xmlPath) << xml.str();
  if (!Run("VIDEO_FORMAT=NTSC dvdauthor -x '" + xmlPath + "'", why)) return {};
  const std::string folder = dest + "/VIDEO_TS";
  if (kind == Kind::SeveralTitleVobs)
    SplitFile(folder + "/VTS_01_1.VOB", {folder + "/VTS_01_1.VOB", folder + "/VTS_01_2.VOB", folder + "/VTS_01_3.VOB"});
  return folder;
}

}  // namespace

std::string Folder(Kind kind, std::string* why) {
  static std::map<Kind, std::string> made;
  static std::map<Kind, std::string> reasons;
  // A failure is stored too, as an empty path with its reason, so the tools are not run again for
  // that kind and later callers get the same explanation.
  if (!made.count(kind)) {
    std::string reason;
    made[kind] = Make(kind, &reason);
    reasons[kind] = reason;
  }
  if (why) *why = reasons[kind];
  return made[kind];
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  // copy_file throws when the target exists, so `to` must not already hold these names.
  for (auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), fs::path(to) / e.path().filename());
}

std::vector<std::string> FileNames(const std::string& hostFolder) {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(hostFolder))
    if (e.is_regular_file()) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// A file that can't be opened reads as an empty text, not as an error.
std::string ReadAll(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testfolders
