// Test settings of the encoder program: from the file "HvVencCtrl.test" in its
// folder and from $STRELL_ENCODER_TEST (entries separated by ";"), one entry a
// line:
//   refuse <command>          the command is refused
//   error <command> <text>    the command is accepted and <text> becomes ErrorMes
//   hang <command>            the command is accepted and its state never comes
//   exit <command>            the program ends as soon as it has accepted it
//   exit-after <seconds>      the program ends that far into a recording
//   error-after <seconds> <text>  ErrorMes <text> that far into a recording
//   close-delay <seconds>     closing a recording takes that much longer (real time)
//   max-file-bytes <n>        size limit of one VOB file (default below 1 GiB)
//   product-id <text>         the value of ProductID (default "2")
// <command> is EncodeEx, ManualStart, EncodeStop or Exit.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct EncoderSettings {
  std::map<std::string, std::string> refuse, error, hang, exit;  // by command, the text for error
  std::optional<double> exitAfter;
  std::optional<std::pair<double, std::string>> errorAfter;
  double closeDelay = 0;
  uint64_t maxFileBytes = (uint64_t{1} << 30) - 2048;
  std::string productId = "2";
};

// Unknown lines are reported on standard error and skipped.
EncoderSettings ParseEncoderSettings(const std::string& text);
EncoderSettings LoadEncoderSettings(const std::string& hostFolder);
