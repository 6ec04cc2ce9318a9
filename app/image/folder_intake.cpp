/*
 * Checks a folder for the files of one DVD title set and turns them into the snapshot and tables
 * an image is built from. ScanFolder does the looking and keeps its findings in a local Scan, so
 * the global tables change only when a scan has succeeded. LoadVideoTsFolder runs it for a dropped
 * folder and answers with message boxes, while TakeFolderForBuild and SnapshotVideoTsFolder throw
 * PlanRefusal instead. Table and list share slot numbers, with slot 0 left empty.
 */
#include "image/folder_intake.h"

#include <optional>

#include "common/shared_state.h"
#include "common/traps.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

std::string ImageFileNames[101];
int64_t ImageFileSizes[101];
int TitleSetCount = 0;
int TitleVobCount = 0;

namespace image {
namespace {

constexpr int kLastSlot = 100;

// The fixed files by slot; the first four are required.
const char* const kFixedNames[7] = {nullptr,        "VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO",
                                    "VTS_01_0.BUP", "VTS_01_0.VOB", "VIDEO_TS.VOB"};

// The stored name of an ordinary file of the folder, matched without regard to case.
std::optional<std::string> Lookup(const std::string& folder, const std::string& name) {
  // The stored spelling is returned because the later size lookups use it to build their paths.
  std::string path = win::JoinPath(folder, name);
  if (!win::FileExists(path)) return std::nullopt;
  auto stored = win::FindStoredName(path);
  if (!stored) return std::nullopt;
  return win::FileNamePart(*stored);
}

struct Scan {
  enum Kind { Ok, NotFolder, Missing, Failed } kind = Ok;
  std::string message;
  FolderSnapshot snap;
  std::string slotNames[101];
  int64_t slotSizes[101] = {};
};

// Expects the folder without a trailing backslash: with one, a folder that holds files is refused
// as NotFolder. Problems come back in kind and message instead of being thrown.
Scan ScanFolder(const std::string& folder) {
  Scan s;
  s.snap.folder = folder;
  bool notFolder = false;
  try {
    if (!folder.empty() && folder.back() == '\\')
      notFolder = !win::ListFiles(folder).empty();
    else
      notFolder = win::FileExists(folder);
  } catch (const std::exception&) {
    notFolder = false;  // a missing folder is refused by the file tests below
  }
  if (notFolder) {
    s.kind = Scan::NotFolder;
    s.message = "Please select directory name !!! ";
    return s;
  }
  try {
    for (int slot = 1; slot <= 4; ++slot) {
      auto stored = Lookup(folder, kFixedNames[slot]);
      if (!stored) {
        s.kind = Scan::Missing;
        s.message = std::string("There is not ") + kFixedNames[slot] + " in this directory!";
        return s;
      }
      s.slotNames[slot] = *stored;
    }
    for (int slot = 5; slot <= 6; ++slot)
      if (auto stored = Lookup(folder, kFixedNames[slot])) s.slotNames[slot] = *stored;
    // Sizes are read only once all four required files are found. An absent optional file keeps an
    // empty name and size 0 and gets no snapshot entry.
    for (int slot = 1; slot <= 6; ++slot) {
      if (s.slotNames[slot].empty()) continue;
      s.slotSizes[slot] = win::FileLen(win::JoinPath(folder, s.slotNames[slot]));
      s.snap.fixed.push_back({kFixedNames[slot], s.slotNames[slot], s.slotSizes[slot], 0});
    }
    // Title VOBs must be numbered without gaps: with 1, 2 and 4 present, the scan ends at 3 and
    // takes two.
    for (int v = 1;; ++v) {
      std::string dvdName = "VTS_01_" + std::to_string(v) + ".VOB";
      auto stored = Lookup(folder, dvdName);
      if (!stored) {
        // Thrown into the catch below, so a missing first VOB ends as Failed, not Missing, and a
        // drop then sets JobAbortFlag.
        if (v == 1) throw vb::RuntimeError(vb::ErrFileNotFound, "no VTS_01_1.VOB");
        break;
      }
      // VOB 93 takes slot 99; VOB 94 would reach slot 100, and the whole folder is refused rather
      // than cut short.
      if (6 + v >= kLastSlot) throw vb::RuntimeError(vb::ErrSubscript, "too many title VOBs");
      s.slotNames[6 + v] = *stored;
      s.slotSizes[6 + v] = win::FileLen(win::JoinPath(folder, *stored));
      s.snap.titleVobs.push_back({dvdName, *stored, s.slotSizes[6 + v], 0});
    }
  } catch (const std::exception& e) {
    NoteTrapCause("VIDEO_TS intake", e);
    s.kind = Scan::Failed;
    s.message = "Please check DVD files in 'VIDEO_TS' directory!";
  }
  return s;
}

}  // namespace

std::string IntakeListLine(int slot, const std::string& name, int64_t size) {
  std::string gap = (slot == 1 || slot == 3) ? std::string(16, ' ') : std::string(15, ' ');
  std::string tail = slot >= 7 ? std::string(30, ' ') : std::string(36, ' ');
  return name + gap + "\\VIDEO_TS" + tail + std::to_string(size);
}

FolderSnapshot SnapshotVideoTsFolder(const std::string& folder) {
  Scan s = ScanFolder(folder);
  if (s.kind != Scan::Ok) throw PlanRefusal(s.message);
  return s.snap;
}

}  // namespace image

namespace {
bool lastIntakeValid = false;
}

bool LastIntakeValid() { return lastIntakeValid; }

namespace {

// Blanks the window's lines (never removes them), then writes one line per
// file found, the fixed files first, without gaps.
void ShowScan(const image::Scan& s) {
  Main_MenuForm& menu = Main_Menu();
  int lines = menu.ListCount();
  if (lines > 0)
    for (int pos = 0; pos <= lines; ++pos) menu.SetListLine(pos, " ");
  int pos = 0;
  for (int slot = 1; slot <= 100; ++slot)
    if (!s.slotNames[slot].empty()) menu.SetListLine(pos++, image::IntakeListLine(slot, s.slotNames[slot], s.slotSizes[slot]));
}

// Copies empty slots too, so names from an earlier, larger folder do not linger.
void KeepScan(const image::Scan& s) {
  for (int slot = 1; slot <= 100; ++slot) {
    ImageFileNames[slot] = s.slotNames[slot];
    ImageFileSizes[slot] = s.slotSizes[slot];
  }
  TitleVobCount = static_cast<int>(s.snap.titleVobs.size());
  TitleSetCount = 1;
}

}  // namespace

void LoadVideoTsFolder() {
  // A drop during a build is refused: the build keeps the folder it started with.
  if (ImageBuildRunning()) return;
  // Cleared before the scan, so every early return below leaves the intake invalid.
  lastIntakeValid = false;
  Main_MenuForm& menu = Main_Menu();
  image::Scan s = image::ScanFolder(menu.Drop_dir_name);
  auto warn = [](const std::string& text) { vb::MsgBox(text, vb::vbExclamation, "Message"); };
  switch (s.kind) {
    case image::Scan::NotFolder:
      // An empty Scan has no names, so this only blanks the list.
      ShowScan(image::Scan{});
      warn(s.message);
      menu.StatusBar1()->SetSimpleText(" ");
      return;
    case image::Scan::Missing:
      ShowScan(image::Scan{});
      warn(s.message);
      return;
    case image::Scan::Failed:
      // Shows the files found before the failure; the tables keep the previous intake.
      ShowScan(s);
      warn(s.message);
      JobAbortFlag = -1;
      return;
    case image::Scan::Ok:
      break;
  }
  KeepScan(s);
  ShowScan(s);
  lastIntakeValid = true;
  menu.StatusBar1()->SetSimpleText(" ");
}

namespace image {

// A refusal throws before KeepScan, leaving table and list untouched. LastIntakeValid is not
// changed either way.
FolderSnapshot TakeFolderForBuild(const std::string& folder) {
  Scan s = ScanFolder(folder);
  if (s.kind != Scan::Ok) throw PlanRefusal(s.message);
  // The table and the list show what this build is made from.
  KeepScan(s);
  if (Main_Menu().IsLoaded()) ShowScan(s);
  return s.snap;
}

}  // namespace image
