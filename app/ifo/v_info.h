// "VOB Files Information": the read-only window that shows what the stream
// probes found. Writing a value label loads it hidden; OK keeps the values in
// IFO_main's Info_keeper members and unloads it.
#pragma once
#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class V_infoForm : public vb::Form {
public:
  V_infoForm();

  // Value labels, beside the caption labels named in the comments.
  vb::Label* Label11() { EnsureLoaded(); return value_[0]; }  // "VOB File Information:"
  vb::Label* Label14() { EnsureLoaded(); return value_[1]; }  // "TV system:"
  vb::Label* Label15() { EnsureLoaded(); return value_[2]; }  // "Resolution:"
  vb::Label* Label16() { EnsureLoaded(); return value_[3]; }  // "Aspect ratio:"
  vb::Label* Label17() { EnsureLoaded(); return value_[4]; }  // "Frame rate:"
  vb::Label* Label20() { EnsureLoaded(); return value_[5]; }  // "Audio Coding Mode:"
  vb::Label* Label19() { EnsureLoaded(); return value_[6]; }  // "Chroma:"
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "OK"

  void SaveVobInfo();   // Command1's click

protected:
  void Build(QWidget* w) override;
  void OnLoad() override { RestoreVobInfo(); }
  void RestoreVobInfo();

private:
  // In the order of IFO_main.Info_keeper1 .. Info_keeper7.
  vb::Label* value_[7] = {};
  vb::CommandButton* Command1_{};
};

inline V_infoForm& V_info() { return vb::Instance<V_infoForm>(); }

// Options > Information...: shows V_info modeless, loading it first if needed.
void ShowVobInformation();
