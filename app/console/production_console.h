// The main window's side of disc production (common/production_console.h).
#pragma once
#include "common/production_console.h"

ProductionConsole& Main_window_production();
