#include "ifo/job_output.h"

#include <sys/stat.h>

#include <vector>

#include "ifo/output_lock.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

struct Made {
  std::string winPath;
  dev_t device;
  ino_t inode;
};

std::vector<Made>& Noted() {
  static std::vector<Made> made;
  return made;
}

bool Identity(const std::string& winPath, struct stat* st) {
  auto host = win::TryToHost(winPath);
  return host && ::lstat(host->c_str(), st) == 0 && S_ISREG(st->st_mode);
}

}  // namespace

void ForgetJobOutput() { Noted().clear(); }

void NoteJobOutput(const std::string& winPath) {
  struct stat st;
  if (Identity(winPath, &st)) Noted().push_back({winPath, st.st_dev, st.st_ino});
}

void RemoveJobOutput() {
  for (const Made& m : Noted()) {
    struct stat st;
    // Another file under that name since (a later job's, the operator's) stays.
    if (Identity(m.winPath, &st) && st.st_dev == m.device && st.st_ino == m.inode) win::TryDeleteFile(m.winPath);
  }
  Noted().clear();
  // Nothing of this job is left in its output folder to keep whole.
  ReleaseOutputFolder();
}
