// A station with its encoder software folder as seeded (registry "InstallDir",
// the encoder program HvVencCtrl.exe linked to the built stand-in), the project
// file "Encoder.halv" of a job recording into the work folder, and the main
// window loaded.
#pragma once
#include <string>
#include <vector>

#include "strell_test.h"

class EncodingTest : public StrellTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The encoder software's folder (host) and its Windows name.
  std::string EncoderHost() const { return Home() + "/drive_c/Quorm/KQ-200"; }
  // The work folder (host) and its Windows name ending in "\VIDEO_TS\".
  const std::string& WorkHost() const { return work_; }
  std::string WorkWin() const { return Win(work_) + "\\"; }
  // Test settings of the encoder program (see its HvVencCtrl.test), read when it starts.
  void EncoderSettings(const std::string& lines);
  // Encoder.halv in the program folder for a recording to `vobWin`.
  void WriteProject(const std::string& vobWin, bool pcm, bool pal = false);
  // Starts the program and makes the links, as the main window's start-up does.
  void StartEncoder();
  // The recorded files of the work folder, in set order.
  std::vector<std::string> Recorded() const;
  // Each file holds whole packs and starts with a NAV pack; the message names the first that does not.
  static std::string WholeVobuProblems(const std::vector<std::string>& files);

private:
  std::string work_;
};
