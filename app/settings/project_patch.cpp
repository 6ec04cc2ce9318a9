/*
 * Edits the project file through an image the library holds between calls: one call reads the file
 * into it, the setters change single fields, and the last call writes it out. The order therefore
 * matters.
 */
#include "settings/project_patch.h"

#include "formats/halv_project.h"
#include "libs/halvupdate/halvupdate.h"
#include "platform/win_dll.h"
#include "platform/win_paths.h"

namespace {
constexpr const char* kLibrary = "HalvUpdate";

int32_t CallPath(const char* entry, const std::string& path) {
  // The "@4" in the entry names is the stdcall mark for four bytes of arguments, so each entry
  // takes one pointer or one 32-bit value.
  return win::Bind<Halv_Path_fn>(kLibrary, entry)(path.c_str());
}
int32_t CallValue(const char* entry, int32_t value) { return win::Bind<Halv_Value_fn>(kLibrary, entry)(value); }
}  // namespace

std::string ProjectFilePath() { return win::JoinPath(win::AppPath(), "Encoder.halv"); }

int32_t PatchProjectFile(std::string_view projectPath, const ProjectPatch& patch) {
  const std::string file(projectPath);
  int32_t read = CallPath("_Halv_FileRead@4", file);
  // -2 to -5 leave the file's own bytes in the image: writing them back keeps them.
  if (read == halv::WrongSize || read > 0) return read;
  if (patch.vobFilePath) {
    int32_t rc = CallPath("_Halv_SetVobFilePath@4", *patch.vobFilePath);
    // Only this setter's result can stop the patch; the other setters' results are ignored.
    if (rc == halv::PathTooLong) return rc;
  }
  if (patch.audioFormat) CallValue("_Halv_SetAudioFormat@4", *patch.audioFormat);
  if (patch.videoBitrate) CallValue("_Halv_SetVideoBitrate@4", *patch.videoBitrate);
  if (patch.videoPreference) CallValue("_Halv_SetVideoPreference@4", *patch.videoPreference);
  return CallPath("_Halv_FileWrite@4", file);
}
