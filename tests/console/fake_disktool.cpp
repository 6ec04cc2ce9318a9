// A DiskTool that reports fixed free blocks per drive, for tests of the
// free-space display: D: 3,500,000 blocks, C: 1,000, anything else -1.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int32_t Dt_GetNumOfLBOnDisk(const char* drive) {
  if (!drive) return -1;
  if (std::strcmp(drive, "D:") == 0) return 3500000;
  if (std::strcmp(drive, "C:") == 0) return 1000;
  return -1;
}
