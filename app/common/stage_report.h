// What a stage of a job shows the operator while it runs: the status captions
// of the four stages, the work-status line, the progress bar and the label
// beneath it, and whether the operator asked it to stop. Implemented once, by
// the main window; a stage never reaches the window's controls itself.
//
// Every call is synchronous and goes to the window at once: the first call
// loads a window that is not loaded (hidden), as touching its control would.
#pragma once
#include <string>

#include "common/links.h"

class StageReport {
public:
  enum Stage { Encoding = 1, IfoFiles = 2, DiscImage = 3, DiscWriting = 4 };

  virtual void SetStageStatus(Stage stage, const std::string& text) = 0;  // "Processing...", "Finished"
  virtual void SetWorkStatus(const std::string& text) = 0;                // the "Work status" line

  virtual int ProgressMin() = 0;
  virtual int ProgressMax() = 0;
  virtual int ProgressValue() = 0;
  virtual void SetProgressMin(int v) = 0;
  virtual void SetProgressMax(int v) = 0;
  virtual void SetProgressValue(int v) = 0;  // clamped into the range
  virtual void SetProgressVisible(bool visible) = 0;

  // The label under the bar: the remaining time, or the file being read.
  virtual void SetRemainingTime(const std::string& text) = 0;

  // The operator stopped the job (the main window's stop of processing).
  virtual bool StopRequested() = 0;

protected:
  ~StageReport() = default;
};

inline StageReport& Stages() { return Link<StageReport>::Get(); }
