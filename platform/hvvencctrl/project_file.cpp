/*
 * Checks the bytes of a project file and takes from them the recording path, the audio format and
 * the video standard. The result is an empty text or the reason for refusal.
 */
#include "platform/hvvencctrl/project_file.h"

#include <algorithm>

#include "formats/halv_project.h"

namespace {

// The board's video standard, a field of the encoder's own that the station
// never changes: 1 is 625/50, anything else 525/60.
constexpr size_t kVideoStandard = 872;

const char* Problem(int32_t result) {
  switch (result) {
    case halv::WrongSize: return "not 2824 bytes long";
    case halv::WrongLength: return "bad length field";
    case halv::WrongMagic: return "not a project file";
    case halv::WrongVersion: return "unknown version";
    case halv::WrongChecksum: return "bad checksum";
    default: return "unreadable";
  }
}

}  // namespace

std::string ReadProjectFile(const std::vector<uint8_t>& bytes, ProjectSettings& out) {
  // Must come before the copy, as image has a fixed size and a longer file would run past its end.
  if (bytes.size() != halv::kFileSize) return Problem(halv::WrongSize);
  halv::Image image{};
  std::copy(bytes.begin(), bytes.end(), image.begin());
  if (const int32_t r = halv::Validate(image); r != halv::Ok) return Problem(r);
  out.vobPath = halv::VobFilePath(image);
  out.pcm = halv::ReadU16(image, halv::Offset::AudioFormat) == 0;
  out.pal = halv::ReadU16(image, kVideoStandard) == 1;
  // out is already filled at this point, so callers must go by the returned text, not by the
  // fields.
  if (out.vobPath.empty()) return "no recording path";
  return {};
}
