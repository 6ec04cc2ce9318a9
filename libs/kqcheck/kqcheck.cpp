/*
 * Looks up the serial number of one board by asking the board manager for a scan and picking an
 * entry from the table it fills. Each call opens the manager, scans and closes it again, so no
 * state is kept between calls.
 */
#include "libs/kqcheck/kqcheck.h"

#include <cstring>

#include "platform/hvvencman/hvvencman.h"

namespace {
constexpr int kCapacity = 4;

// Assembles the value low byte first, whatever the host's byte order or the entry's alignment: 78
// 56 34 12 gives 0x12345678.
int32_t Get32(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
  return int32_t(v);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t kqchk_GetSerialNo(int32_t index, int32_t* serial,
                                                                          int32_t* second) {
  // Set before the first return, so every failure path leaves -1 in both outputs.
  if (serial) *serial = -1;
  if (second) *second = -1;
  if (index < 0 || index >= kCapacity) return 1;
  int32_t handle = 0;
  if (int32_t rc = hvInitManager(&handle, 0)) return rc;
  uint8_t table[kCapacity * hv::kEntrySize] = {};
  int16_t count = 0;
  if (int32_t rc = hvScanHV(kCapacity, table, &count)) {
    hvExitManager();
    return rc;
  }
  // With one board found, index 0 passes and index 1 ends here with 2.
  if (count <= index) {
    hvExitManager();
    return 2;
  }
  const uint8_t* entry = table + index * hv::kEntrySize;
  if (serial) *serial = Get32(entry + 4);
  if (second) *second = Get32(entry + 8);
  hvExitManager();
  return 0;
}
