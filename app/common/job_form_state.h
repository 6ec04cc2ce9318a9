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
