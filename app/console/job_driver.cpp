#include "console/job_driver.h"

#include <cstdio>

#include "ifo/ifo_stage.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "platform/vb_msgbox.h"

void JobDriver::RunDroppedJob() {
  if (!RunDroppedWriters()) return;
  try {
    Main_Menu().Show();
    CreateDiscImage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "drop mode: %s\n", e.what());
    vb::MsgBox(kSystemErrors, vb::vbExclamation, "Message");
  }
}

JobDriver& Job_driver() {
  static JobDriver driver;
  return driver;
}
