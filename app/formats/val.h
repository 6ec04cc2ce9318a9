// Numbers in text as the run time's Val reads them.
#pragma once
#include <string>

// Leading blanks skipped, the longest number at the start (sign, digits, one
// decimal point), 0 when there is none.
double Val(const std::string& text);
