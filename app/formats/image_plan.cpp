/*
 * Turns a folder snapshot into the layout of one disc image, or throws PlanRefusal with the
 * message for the operator. MakeImagePlan first collects the files in disc order and only then
 * gives out sectors, one file directly after the other, because the positions depend on the
 * complete list. NameOrder gives the same files in the order of the ISO directory, without copying
 * them.
 */
#include "formats/image_plan.h"

#include <ctime>

namespace image {
namespace {

// The match is exact, and the pointer leads into the snapshot.
const DvdFile* FindFixed(const FolderSnapshot& s, const std::string& dvdName) {
  for (const auto& f : s.fixed)
    if (f.dvdName == dvdName) return &f;
  return nullptr;
}

void Require(const DvdFile& f) {
  if (f.size >= kMaxFileSize)
    throw PlanRefusal(disc_limits::TooLargeText(f.dvdName));
  if (f.size < 0 || f.size % kSectorSize != 0)
    throw PlanRefusal(f.dvdName + " is not a whole number of 2048-byte sectors, a DVD image cannot hold it!");
}

}  // namespace

BuildInstant CaptureBuildInstant() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::vector<const DvdFile*> ImagePlan::NameOrder() const {
  // Sorted by name; the title VOBs can follow at the end because '1' to '9' sort after '0'.
  static const char* const kFixedNameOrder[] = {"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VIDEO_TS.VOB",
                                                "VTS_01_0.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB"};
  // These point into files and become invalid when files changes or the plan goes away.
  std::vector<const DvdFile*> order;
  for (const char* name : kFixedNameOrder)
    for (const auto& f : files)
      if (f.dvdName == name) order.push_back(&f);
  // Title VOBs keep their number order (they sit between VTS_01_0.VOB and VTS_01_0.BUP in disc order).
  for (const auto& f : files)
    if (f.dvdName.size() > 7 && f.dvdName.compare(0, 7, "VTS_01_") == 0 && f.dvdName[7] != '0')
      order.push_back(&f);
  return order;
}

ImagePlan MakeImagePlan(const FolderSnapshot& s, const BuildInstant& instant) {
  if (static_cast<int>(s.titleVobs.size()) > kMaxTitleVobs)
    throw PlanRefusal(disc_limits::kTooManyTitleVobs);
  ImagePlan plan;
  plan.folder = s.folder;
  plan.instant = instant;
  auto take = [&](const char* name, bool required) {
    const DvdFile* f = FindFixed(s, name);
    if (!f) {
      if (required) throw PlanRefusal(std::string("There is not ") + name + " in this directory!");
      return false;
    }
    plan.files.push_back(*f);
    return true;
  };
  take("VIDEO_TS.IFO", true);
  plan.hasVideoTsVob = take("VIDEO_TS.VOB", false);
  take("VIDEO_TS.BUP", true);
  take("VTS_01_0.IFO", true);
  plan.hasVtsMenuVob = take("VTS_01_0.VOB", false);
  if (s.titleVobs.empty()) throw PlanRefusal("Please check DVD files in 'VIDEO_TS' directory!");
  for (const auto& v : s.titleVobs) plan.files.push_back(v);
  plan.titleVobCount = static_cast<int>(s.titleVobs.size());
  take("VTS_01_0.BUP", true);
  if (plan.FileCount() > kMaxFiles)
    throw PlanRefusal("There are more than 21 files in 'VIDEO_TS' directory, a DVD image cannot hold them!");

  int64_t sector = kDataStartSector;
  for (auto& f : plan.files) {
    // Checked before the division, so the size is known to be whole sectors: 4096 bytes move the
    // next file up by 2.
    Require(f);
    f.startSector = sector;
    sector += f.size / kSectorSize;
  }
  plan.dataSectors = sector - kDataStartSector;
  // 288 sectors before the data and one closing anchor after it.
  plan.totalSectors = plan.dataSectors + 289;
  return plan;
}

}  // namespace image
