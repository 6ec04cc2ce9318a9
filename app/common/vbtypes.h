// Value types shared by every subsystem of the program.
#pragma once
#include <cstdint>

// A flag is a 16-bit integer: True is -1, False is 0.
using Flag = int16_t;
constexpr Flag vbTrue = -1;
constexpr Flag vbFalse = 0;
inline Flag ToFlag(bool b) { return b ? vbTrue : vbFalse; }
