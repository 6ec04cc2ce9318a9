// Late binding of outside libraries by name at their first call.
//
// Linux has no stdcall decoration: our stand-ins export plain C names, and a
// table maps the decorated names the program binds ("_GetCksum@8") to them.
// Libraries are looked up beside the executable first (lib<Name>.so), then in
// $STRELL_LIB_PATH, then by the loader's own search.
#pragma once
#include <string_view>

namespace win {

// Throws vb::RuntimeError(ErrDllNotFound) when the library cannot be loaded and
// vb::RuntimeError(ErrEntryPointNotFound) when it lacks the entry point. The
// library stays loaded for the life of the process.
void* BindProc(std::string_view library, std::string_view name);

template <class Fn>
Fn* Bind(std::string_view library, std::string_view name) {
  return reinterpret_cast<Fn*>(BindProc(library, name));
}

// The plain export behind a decorated name ("_Dt_GetNumOfLBOnDisk@4" ->
// "Dt_GetNumOfLBOnDisk"); a plain name maps to itself.
std::string_view PlainExportName(std::string_view name);

// Test hook: extra folder searched first for libraries.
void SetLibrarySearchFolderForTests(std::string_view hostFolder);

}  // namespace win
