/*
 * Defines the shared variables with their start values; the arrays have eleven elements so that
 * slot numbers index directly.
 */
#include "common/shared_state.h"

Flag JobAbortFlag = vbFalse;
Flag CancelRequest = vbFalse;
Flag CancelFlag = vbFalse;
int16_t VobFileCount = 0;

std::string ImageFileName;

std::string LogoFileName;
std::string LogoSourceFolder;
Flag LogoSlotsFull = vbFalse;
std::string LogoSlotCaption[11];
std::string LogoSlotFlag[11];
std::string AddLogoLine;
