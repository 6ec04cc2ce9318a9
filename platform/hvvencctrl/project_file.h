// What the encoder program takes from a project file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ProjectSettings {
  std::string vobPath;  // the recording, a Windows path
  bool pcm = false;     // audio format 0 PCM, else AC-3
  bool pal = false;     // video standard 1 is 625/50, else 525/60
};

// The empty text when the file is a valid project file, else why not.
std::string ReadProjectFile(const std::vector<uint8_t>& bytes, ProjectSettings& out);
