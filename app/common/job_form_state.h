// What other subsystems read of the hidden IFO job form "IFO_main".
#pragma once
#include <string>

#include "common/links.h"

// The output folder of the job (IFO_main.Combo2's text); reading it loads the
// job form hidden when it is not loaded, which arms drop mode on its first load.
class JobFormOutput {
public:
  virtual std::string OutputFolderText() = 0;

protected:
  ~JobFormOutput() = default;
};
inline JobFormOutput& Job_form_output() { return Link<JobFormOutput>::Get(); }

// The logo slot copy of the hidden form copy_form (logo_file_copy_processing):
// copies LogoSourceFolder\LogoFileName into the first logo slot without a file
// of that name and names the slot after the source folder.
class LogoSlotCopy {
public:
  virtual void logo_file_copy_processing() = 0;

protected:
  ~LogoSlotCopy() = default;
};
inline LogoSlotCopy& Logo_slot_copy() { return Link<LogoSlotCopy>::Get(); }
