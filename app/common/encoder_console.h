// What stage 1 reaches of the main window besides the stage report: the two
// DDE client labels of the encoder control program (Label1 for CommandIF, the
// label commands go through; Label13 for ErrorMes), the encoder program itself,
// the recording's two timers, the main button and Stop, and the one-shot wait.
#pragma once
#include <string>

#include "common/links.h"

class EncoderConsole {
public:
  virtual std::string CommandIFText() = 0;                    // Label1's caption
  virtual std::string ErrorMesText() = 0;                     // Label13's caption
  virtual void SetErrorMesText(const std::string& text) = 0;
  // An execute string through Label1's link; a run-time error when the link is
  // not open or the program refuses it.
  virtual void SendCommand(const std::string& command) = 0;
  // The CommandIF link is open and the program started at start-up runs.
  virtual bool EncoderAvailable() = 0;
  // A program that goes on recording after its stop failed is ended, as the
  // shutdown ends one that does not answer, and started anew with its links,
  // so the next job finds it standing ready. False when it could not be.
  virtual bool RestartEncoder() = 0;

  virtual bool EncoderBarEnabled() = 0;                       // Encoder_Bar
  virtual void SetEncoderBarEnabled(bool on) = 0;
  virtual bool EncoderTimerEnabled() = 0;                     // Encoder_timer
  virtual void SetEncoderTimerEnabled(bool on) = 0;
  virtual void SetEncoderTimerInterval(int ms) = 0;

  virtual void SetMainButtonCaption(const std::string& caption) = 0;  // Command1
  virtual void SetMainButtonEnabled(bool on) = 0;
  virtual void SetStopEnabled(bool on) = 0;                   // Command2

  // DelayTimer on Timer10 and time_out; DisableDelayTimer stops Timer10.
  virtual void Delay(int ms) = 0;
  virtual void DisableDelayTimer() = 0;
  virtual void UpdateDiskFreeSpace() = 0;
  // Loads the hidden job form IFO_main when it is not loaded.
  virtual void LoadJobForm() = 0;
  virtual void DoEvents() = 0;        // runs what is pending
  virtual void WaitForEvents() = 0;   // the same, waiting briefly for an event when none is pending

protected:
  ~EncoderConsole() = default;
};
inline EncoderConsole& Encoder_console() { return Link<EncoderConsole>::Get(); }
