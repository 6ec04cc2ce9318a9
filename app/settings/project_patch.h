// Patching the encoder project file "Encoder.halv" through HalvUpdate, as
// start-up, the Properties dialog's OK and a work-folder change do.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fields a caller changes; the others are left as the file holds them.
struct ProjectPatch {
  std::optional<std::string> vobFilePath = {};
  std::optional<int32_t> audioFormat = {};      // 0 PCM, 1 AC-3
  std::optional<int32_t> videoBitrate = {};     // bit/s
  std::optional<int32_t> videoPreference = {};  // 4
};

// The program folder's working copy: App.Path & "\Encoder.halv".
std::string ProjectFilePath();

// Reads the file, sets the patch's fields (path, audio format, bit rate,
// preference, in this order) and writes it back. A read that filled no image
// from the file (-1, or a system code) ends the patch unwritten, so a file
// that could not be read is never replaced by another image; a path of 260
// bytes or more (-101) ends it unwritten too, for the caller to refuse the
// folder. Returns that code, else the write's result (0 on success). A library
// that cannot be loaded throws vb::RuntimeError, as every late-bound call.
int32_t PatchProjectFile(std::string_view projectPath, const ProjectPatch& patch);
