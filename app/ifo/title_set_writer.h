// The title set writer's frame: the job's data for the regions of
// formats/title_set_regions.h from the scan's module variables and the forms.
#pragma once
#include <cstdint>
#include <string>

#include "formats/title_set_regions.h"

// MenuVobLength: byte length of the chosen menu VOB, set with the menu.
extern int64_t MenuVobLength;
// The job's data from the scan's module variables, the forms and "VOB_SAD.ifo".
TitleSetData TitleSetDataFromJob();
// The folder "<program folder>\MENU_VOB\SampleN" of the chosen logo slot;
// raises a run-time error when Logo_choice.Logo_sample_flag is not 1 to 10.
std::string LogoSlotFolder();

// Held while either writer runs: a writer called again meanwhile (from an event
// the scan or the placement lets run) is refused.
class IfoWriterRun {
public:
  IfoWriterRun();
  ~IfoWriterRun();
  IfoWriterRun(const IfoWriterRun&) = delete;
  IfoWriterRun& operator=(const IfoWriterRun&) = delete;
  bool Refused() const { return refused_; }

private:
  bool refused_;
};
