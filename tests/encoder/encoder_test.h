// Fixture of the encoder library tests: the shipped default project file and
// files of a scratch folder of their own.
#pragma once
#include <string>

#include "../platform/platform_test.h"
#include "formats/halv_project.h"

class EncoderTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    std::filesystem::create_directories(Dir());
  }
  // Where the tests put their files (host path).
  std::string Dir() const { return Tmp() + "/files"; }
  // Writes `bytes` there and returns the file's Windows path.
  std::string Put(const std::string& name, const std::string& bytes) {
    WriteHost(Dir() + "/" + name, bytes);
    return Win(Dir() + "/" + name);
  }
  static std::string DefaultProject() {
    return ReadHost(SourceDir() + "/templates/drive_c/Quorm/KQ-200/HvVencCtrl.halv");
  }
  static halv::Image ImageOf(const std::string& bytes) {
    halv::Image image{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    return image;
  }
  // The bytes with the checksum field made right again.
  static std::string Resummed(std::string bytes) {
    halv::Image image = ImageOf(bytes);
    halv::StoreChecksum(image);
    bytes.replace(halv::Offset::Checksum, 4, reinterpret_cast<const char*>(&image[halv::Offset::Checksum]), 4);
    return bytes;
  }
};
