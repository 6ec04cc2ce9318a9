// VOB set discovery: the numbered files that belong to the chosen VOB, and the
// pack-header check of each of them.
#include "ifo/vob_set.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/traps.h"
#include "formats/disc_limits.h"
#include "ifo/IFO_main.h"
#include "ifo/ifo_state.h"
#include "ifo/intake.h"
#include "ifo/intake_messages.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

win::File* SearchFile = nullptr;

namespace {

void ClearAttributeCodes() {
  AudioCodingCode.clear();
  AudioFormatCode.clear();
  VideoAttrCode.clear();
  ResolutionHex.clear();
  PictureSizeCode.clear();
}

}  // namespace

int64_t SearchPackStart(win::File& f, int64_t length) {
  static const uint8_t kPackStart[4] = {0x00, 0x00, 0x01, 0xBA};
  constexpr size_t kBlock = 1 << 20;
  std::vector<uint8_t> buf(kBlock + 3);
  size_t carried = 0;   // the last 3 bytes of the block before, so a code may span blocks
  int64_t pos = 0;      // file offset of buf[carried]
  vb::EventPump pump;   // a file without a pack header is read to its end
  while (pos < length) {
    size_t want = size_t(std::min<int64_t>(kBlock, length - pos));
    size_t got = f.ReadAt(pos, buf.data() + carried, want);
    if (got == 0) break;
    size_t have = carried + got;
    auto end = buf.begin() + have;
    auto hit = std::search(buf.begin(), end, kPackStart, kPackStart + 4);
    if (hit != end) return pos - int64_t(carried) + (hit - buf.begin());
    carried = std::min<size_t>(3, have);
    std::memmove(buf.data(), buf.data() + have - carried, carried);
    pos += int64_t(got);
    pump.Maybe();
  }
  return -1;
}

std::string StoredFileName(const std::string& winPath) {
  auto stored = win::FindStoredName(winPath);
  if (!stored || !win::FileExists(*stored)) return {};
  return win::FileNamePart(*stored);
}

std::string VobFilePath(int i) { return IFO_main().VOB_Directory + "\\" + VobFileNames[i]; }

bool FindFirstPackHeader() {
  BadVobFlag = vbFalse;
  try {
    if (!SearchFile) throw vb::RuntimeError(vb::ErrBadFileName, "no file open");
    int64_t at = SearchPackStart(*SearchFile, FileLength);
    if (at < 0) {
      BadVobFlag = vbTrue;
      return false;
    }
    FirstPackPosition = at + 15;   // 1-based position just after the 14-byte pack header
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("pack header search", e);
    intake::Warn(intake::kSystemErrors);
    BadVobFlag = vbTrue;
    return false;
  }
}

bool FindVobSet() {
  // A new job: no failure and nothing a probe found in an earlier job may reach
  // this one. The probes that follow leave the flag as discovery set it.
  JobAbortFlag = vbFalse;
  ClearAttributeCodes();
  BadVobFlag = vbFalse;
  try {
    IFO_mainForm& job = IFO_main();
    const std::string chosen = job.Combo1()->Text();
    const std::string name = StoredFileName(chosen);
    if (name.empty()) {
      intake::Warn(" There are not your VOB files in this directory!");
      JobAbortFlag = vbTrue;
      return false;
    }
    job.VOB_Directory = win::FolderPart(chosen);
    if (name.size() < 5) throw vb::RuntimeError(5, "name too short");
    VobBaseName = name.substr(0, name.size() - 5);
    for (auto& n : VobFileNames) n.clear();

    int n = 0;
    do {
      ++n;
      if (n > kMaxVobFiles) throw vb::RuntimeError(vb::ErrSubscript, "more than 99 VOB files");
      VobFileNames[n] = StoredFileName(job.VOB_Directory + "\\" + VobBaseName + std::to_string(n) + ".vob");
      if (VobFileNames[1].empty()) {
        // No numbered set: the chosen file alone starts it, numbered files of its
        // full name (movie.vob, movie2.vob, ...) follow.
        VobFileNames[n] = name;
        VobBaseName = name.substr(0, name.size() - 4);
      }
    } while (!VobFileNames[n].empty());
    VobFileCount = int16_t(n - 1);

    for (int k = 1; k <= VobFileCount; ++k) {
      win::File f = win::File::OpenRead(VobFilePath(k));
      FileLength = f.Size();
      SearchFile = &f;
      SearchFileNumber = k;
      bool found = FindFirstPackHeader();
      SearchFile = nullptr;
      f.Close();
      if (!found) {
        // Every file of the set must start a program stream, not only the last.
        BadVobFlag = vbTrue;
        JobAbortFlag = vbTrue;
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    NoteTrapCause("VOB set", e);
    SearchFile = nullptr;
    intake::Warn("Please check your VOB file's name!!!");
    JobAbortFlag = vbTrue;
    return false;
  }
}

bool VobSetFitsTheImage() {
  auto refuse = [](const std::string& text) {
    intake::Warn(text);
    JobAbortFlag = vbTrue;
    return false;
  };
  if (VobFileCount > disc_limits::kMaxTitleVobs) return refuse(disc_limits::kTooManyTitleVobs);
  try {
    for (int k = 1; k <= VobFileCount; ++k)
      if (win::FileLen(VobFilePath(k)) >= disc_limits::kMaxFileSize)
        return refuse(disc_limits::TooLargeText("VTS_01_" + std::to_string(k) + ".VOB"));
  } catch (const std::exception&) {
    return refuse("Please check your VOB file's name!!!");
  }
  return true;
}
