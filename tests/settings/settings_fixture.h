// A station idle with the default job, for the Properties and logo dialogs:
// the main window loaded hidden with "New job", and every member the dialogs
// keep set back to its start-up value.
#pragma once
#include <string>

#include "strell_test.h"

class SettingsTest : public StrellTest {
protected:
  void SetUp() override;

  // Host folder of logo slot n in the test's program folder.
  std::string SlotDir(int n) const;
  // Slot n filled with the shipped sample (all three files) or emptied.
  void FillSlot(int n) const;
  void EmptySlot(int n) const;
  // Types text into a field as the operator would, key by key.
  static void Type(QWidget* field, const std::string& keys);
  static void Backspace(QWidget* field);
};
