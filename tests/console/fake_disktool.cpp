// A DiskTool that reports fixed free blocks per drive, for tests of the
// free-space display: D: 3,500,000 blocks, C: 1,000, anything else -1. A folder
// path counts as its drive.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int32_t Dt_GetNumOfLBOnDisk(const char* drive) {
  if (!drive || std::strlen(drive) < 2 || drive[1] != ':') return -1;
  if (drive[0] == 'D') return 3500000;
  if (drive[0] == 'C') return 1000;
  return -1;
}
