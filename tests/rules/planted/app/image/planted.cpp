// The image layer reaching into the console: the check must refuse it.
#include "console/DVD_KEL_main.h"
