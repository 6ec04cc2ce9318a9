// Small helpers of the platform tests: host files and drive letters.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "strell_test.h"

class PlatformTest : public StrellTest {
protected:
  // Maps a letter of the program's drive table (dosdevices/) to a host folder.
  void MapDrive(char letter, const std::string& host) {
    std::filesystem::create_symlink(host, Home() + "/dosdevices/" + char(letter | 0x20) + ":");
  }
  static void WriteHost(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string data(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(data.data(), std::streamsize(data.size()));
    return data;
  }
  static bool HostExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  }
};
