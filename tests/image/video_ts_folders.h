// Real VIDEO_TS folders for the image tests, made by Debian's dvdauthor from
// the committed sample clips (once per test binary, kept read-only).
#pragma once
#include <string>
#include <vector>

namespace testfolders {

enum class Kind {
  OneTitleVob,       // the four navigation files and VTS_01_1.VOB
  SeveralTitleVobs,  // the same title split into VTS_01_1..3.VOB at sector boundaries
  WithMenus,         // VIDEO_TS.VOB and VTS_01_0.VOB, one title VOB
};

// Host path of the VIDEO_TS folder of that kind (made on first use); an empty
// text when the tools failed, with the reason in `why`.
std::string Folder(Kind kind, std::string* why = nullptr);

// Copies a folder (host paths), for tests that change what they build from.
void CopyFolder(const std::string& from, const std::string& to);

// The regular files of a host folder, sorted.
std::vector<std::string> FileNames(const std::string& hostFolder);
std::string ReadAll(const std::string& hostPath);

}  // namespace testfolders
