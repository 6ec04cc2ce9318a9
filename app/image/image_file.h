// Writing a planned disc image: the head regions through their scratch
// files, the DVD files' data in large chunks, the closing anchor. The image
// is made as a temporary file of the build's own beside its final path and
// named only when complete, so a stopped or failed build leaves no image under
// that path and two builds never share a file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "formats/image_plan.h"
#include "formats/image_regions.h"

namespace image {

struct WriteHooks {
  // After each region and each chunk of file data: bytes written so far of
  // the image's total.
  std::function<void(int64_t done, int64_t total)> progress;
  // Polled between chunks; true ends the build without an image.
  std::function<bool()> stopRequested;
};

enum class WriteResult { Written, Stopped };

// The scratch folder of the region files: the program folder's
// "Tessid1.02\UDF_INIT_File" (it must exist).
std::string ScratchFolder();
// Removes the region files a killed build left in the scratch folder.
void RemoveScratchLeftovers();

// Throws vb::RuntimeError on any failure (disk full is ErrDiskFull); files
// are closed and the temporary image and scratch files removed either way.
WriteResult WriteDiscImage(const ImagePlan& plan, const HeadArea& head, const std::string& imagePath,
                           const WriteHooks& hooks);

// Copies `size` bytes of `srcFd` from `srcOffset` to `dstFd` at `dstOffset`,
// in large chunks; `afterChunk` runs after each chunk with the bytes moved and
// returns false to stop early. Returns false when stopped. Throws
// vb::RuntimeError on a failed read or write and on a source shorter than
// `size`.
bool CopyRange(int srcFd, int64_t srcOffset, int dstFd, int64_t dstOffset, int64_t size,
               const std::function<bool(int64_t moved)>& afterChunk);

}  // namespace image
