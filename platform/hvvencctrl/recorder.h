// One recording: the looped sample clip of the job's TV system and audio format
// through the muxer into base.vob, base2.vob ... in the recording folder, each
// file ending on a whole VOBU. The caller paces it: CatchUp writes whole GOPs
// until the video reaches the given length.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "vobmux.h"

class Recorder {
public:
  struct Job {
    std::string hostFolder;
    std::string baseName = "DVD_kel";
    bool pal = false;
    bool pcm = false;
    uint64_t maxFileBytes = (uint64_t{1} << 30) - 2048;
  };
  // Throws vobmux::MuxError or std::runtime_error when it cannot begin.
  explicit Recorder(const Job& job);
  ~Recorder();
  // Stops early at `budgetMs` of real time, so a clock faster than the machine
  // can record never keeps the program from answering; it then lags behind.
  void CatchUp(double seconds, int budgetMs);
  // The same to the GOP end nearest to `seconds`.
  void CatchUpNearest(double seconds, int budgetMs);
  double Seconds() const;  // video written so far
  vobmux::MuxResult Finish();

  struct Clip;

private:
  const Clip& clip_;
  bool pcm_;
  vobmux::VobWriter writer_;
  size_t unit_ = 0;
  int64_t frames_ = 0;
  double audioSeconds_ = 0;
};
