/*
 * Runs drop mode's two stages in order, building the image only if the writers succeeded, and
 * reports an exception from the image stage in a message box.
 */
#include "console/job_driver.h"

#include "common/traps.h"
#include "ifo/ifo_stage.h"
#include "ifo/output_lock.h"
#include "image/Main_Menu.h"
#include "image/UDF_Start.h"
#include "platform/vb_msgbox.h"

void JobDriver::RunDroppedJob() {
  if (!RunDroppedWriters()) return;
  // The writers locked their output folder until its image is built.
  struct OutputHold {
    // Also runs when the image build throws, before the handler shows its message.
    ~OutputHold() { ReleaseOutputFolder(); }
  } outputHold;
  try {
    Main_Menu().Show();
    CreateDiscImage();
  } catch (const std::exception& e) {
    NoteTrapCause("drop mode", e);
    vb::MsgBox(kSystemErrors, vb::vbExclamation, "Message");
  }
}

JobDriver& Job_driver() {
  static JobDriver driver;
  return driver;
}
