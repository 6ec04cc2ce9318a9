// dvdcheck PATH [--walk]: prints the title, chapter, cell and VOBU structure of a
// VIDEO_TS folder or disc image (and the playback walk); exit 1 on any problem.
#include <cstdio>
#include <cstring>

#include "dvdcheck.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dvdcheck PATH [--walk]\n");
    return 2;
  }
  dvdcheck::DiscInfo d = dvdcheck::Inspect(argv[1]);
  std::fputs(d.text.c_str(), stdout);
  bool ok = d.ok();
  if (!ok) std::fprintf(stderr, "%s", d.Problems().c_str());
  if (argc > 2 && std::strcmp(argv[2], "--walk") == 0) {
    dvdcheck::WalkResult w = dvdcheck::Walk(argv[1]);
    std::fputs(w.text.c_str(), stdout);
    if (!w.ok()) {
      std::fprintf(stderr, "%s", w.Problems().c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
