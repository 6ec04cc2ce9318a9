// The encoder control program's conversation "HvVencCtrl|MainControl": items
// ProductID, CommandIF (the state) and ErrorMes; commands "EncodeEx:" with the
// project file's path, "ManualStart", "EncodeStop" and "Exit"; states
// "Stdby_Enc_B", "Encoding_B" and "End_Enc_B". While encoding it records at the
// clock's pace (real time divided by the time scale).
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "platform/hvvencctrl/encoder_settings.h"
#include "platform/hvvencctrl/recorder.h"
#include "platform/dde/dde_server.h"

class EncoderControl : public QObject {
public:
  EncoderControl(const std::string& hostFolder, EncoderSettings settings);
  bool Start(std::string* error);
  // A termination request: a recording is completed, then the program ends.
  void Terminate();

private:
  bool Execute(const std::string& command);
  void Load(const std::string& winPath);
  void BeginRecording();
  void Tick();
  void EndRecording();
  void Report(const std::string& error);
  void Later(int designedMs, std::function<void()> f);
  double RecordedTarget() const;

  EncoderSettings settings_;
  dde::Server server_;
  std::optional<Recorder::Job> job_;   // the loaded project's recording
  std::unique_ptr<Recorder> recorder_;
  QElapsedTimer recordingClock_;
  QTimer pace_;
  bool exiting_ = false;
};
