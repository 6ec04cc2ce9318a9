#include "ifo/output_lock.h"

#include <optional>
#include <vector>

#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

// Never destroyed: a lock still held at exit goes with the process, and its
// release must not run after the lock table's own end.
std::vector<win::NameLock>& Held() {
  static auto* held = new std::vector<win::NameLock>;
  return *held;
}

std::optional<win::NameLock> TryHold(const std::string& folder) {
  return win::NameLock::TryHold(OutputFolderLockName(folder));
}

}  // namespace

std::string OutputFolderLockName(const std::string& folder) { return win::JoinPath(folder, "VIDEO_TS.IFO"); }

bool HoldOutputFolder(const std::string& folder) {
  std::optional<win::NameLock> lock = TryHold(folder);
  if (!lock) return false;
  Held().push_back(std::move(*lock));
  return true;
}

void ReleaseOutputFolder() { Held().clear(); }

bool OutputFolderHeldElsewhere(const std::string& folder) { return !TryHold(folder).has_value(); }
