#include "platform/disktool/disktool.h"

#include "platform/drive_table.h"

extern "C" __attribute__((visibility("default"))) int32_t Dt_GetNumOfLBOnDisk(const char* drive) {
  if (!drive || !drive[0] || drive[1] != ':') return 0;
  auto d = drives::Lookup(drive[0]);
  if (!d || d->host.empty()) return 0;
  // A folder below the drive may lie on a file system of its own.
  long long blocks = drives::FreeBlocks(drives::DeepestExistingFolder(d->host, drive + 2));
  return blocks < 0 ? 0 : int32_t(blocks);
}
