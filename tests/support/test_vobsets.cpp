/*
 * Turns a TestVobSet into muxer options, runs the muxer over the sample clips and checks the cell
 * and file counts of the result. A split set is muxed twice, first whole and without its fault to
 * learn the sector count, then for real with a file size limit derived from it.
 */
#include "test_vobsets.h"

#include <cmath>
#include <filesystem>

std::string ClipPath(const std::string& name) { return std::string(STRELL_CLIPS_DIR) + "/" + name; }

vobmux::MuxResult MakeTestVobSet(const std::string& folder, const TestVobSet& set) {
  vobmux::Options o;
  o.vobId = set.vobId;
  o.fault = set.fault;
  o.baseName = set.baseName;
  double perCell = set.secondsPerCell > 0 ? set.secondsPerCell : 1.0;
  // 61 cells with secondsPerCell 0 make 61 s in all; one cell with 0 leaves the muxer's default
  // duration.
  if (set.cells > 1) {
    o.cellSeconds = perCell;
    o.durationSeconds = perCell * set.cells;
  } else if (set.secondsPerCell > 0) {
    o.durationSeconds = set.secondsPerCell;
  }
  std::string video = ClipPath(set.pal ? "pal.m2v" : "ntsc.m2v");
  std::string audio = set.audio == vobmux::AudioKind::Ac3    ? ClipPath("tone.ac3")
                      : set.audio == vobmux::AudioKind::Lpcm ? ClipPath("tone.pcm")
                                                             : std::string();
  if (set.files > 1) {
    // Size the split from an unsplit run of the same set.
    std::string probe = folder + "/.size-probe";
    vobmux::Options whole = o;
    whole.fault = vobmux::Fault::None;
    uint64_t sectors = vobmux::MuxFiles(video, audio, set.audio, probe, whole).totalSectors;
    std::filesystem::remove_all(probe);
    // Rounded up, so a remainder does not spill into an extra file: 1000 sectors in 3 files give
    // 334, 334 and 332.
    uint64_t per = (sectors + set.files - 1) / set.files;
    o.maxFileBytes = per * 2048;
  }
  vobmux::MuxResult r = vobmux::MuxFiles(video, audio, set.audio, folder, o);
  if (r.cellCount != std::max(1, set.cells))
    throw vobmux::MuxError("test set came out with " + std::to_string(r.cellCount) + " cells");
  if (set.fault != vobmux::Fault::TruncatedLastVobu && int(r.files.size()) != set.files)
    throw vobmux::MuxError("test set came out in " + std::to_string(r.files.size()) + " files");
  return r;
}
