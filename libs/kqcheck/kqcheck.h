// The board-identity library kqcheck (libkqcheck.so), bound by name at run
// time as "_kqchk_GetSerialNo@12".
#pragma once
#include <cstdint>

extern "C" {
// Serial number of board `index` (0 to 3) and the word after it in the
// board's entry. Both outputs read -1 after any failure. Results: 0, 1 (index
// out of range), 2 (fewer boards than index + 1), or the manager's own code.
int32_t kqchk_GetSerialNo(int32_t index, int32_t* serial, int32_t* second);
}

using kqchk_GetSerialNo_fn = int32_t(int32_t index, int32_t* serial, int32_t* second);
