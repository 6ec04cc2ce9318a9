// Module variables of the main program that more than one subsystem reads or
// writes. Each is defined once, in shared_state.cpp; the comment names its owner.
#pragma once
#include <string>

#include "common/vbtypes.h"

// --- VOB intake and IFO authoring (app/ifo) ----------------------------------
extern Flag JobAbortFlag;      // -1 when a step of the current job failed
extern Flag CancelRequest;     // a cancel of the running IFO job was asked for
extern Flag CancelFlag;        // -1 once the job form's cancel bridge saw CancelRequest
extern int16_t VobFileCount;   // VOB files of the job's VOB set (the image build reads it)

// --- Image build (app/image) ---------------------------------------------------
// The job's image name: the input VOB's file name, then the image's full path.
extern std::string ImageFileName;

// --- Logo slots (app/settings; the logo slot copy of app/ifo writes them) -------
extern std::string LogoFileName;       // name of the file the next logo slot copy copies
extern std::string LogoSourceFolder;   // its folder, without trailing "\"
extern Flag LogoSlotsFull;             // -1 when every slot already holds that file
extern std::string LogoSlotCaption[11];  // LogoSlotCaption1..10 at [1]..[10]
extern std::string LogoSlotFlag[11];     // LogoSlotFlag1..10 at [1]..[10] ("1" selected)
extern std::string AddLogoLine;          // line 21 of "Logo_name_keeper"
