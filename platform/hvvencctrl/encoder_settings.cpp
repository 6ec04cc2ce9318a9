/*
 * Reads the encoder's test settings into an EncoderSettings, one entry at a time.
 * LoadEncoderSettings joins the file's text and the environment's, ParseEncoderSettings splits it
 * into entries, and TakeLine stores each one. A later entry for the same setting replaces the
 * earlier one, so the environment, placed last, wins over the file.
 */
#include "platform/hvvencctrl/encoder_settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

void TakeLine(EncoderSettings& s, const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  std::istringstream in(line);
  std::string key, command;
  in >> key;
  if (key.empty() || key[0] == '#') return;
  std::string rest;
  auto restOf = [&in] {
    std::string r;
    // Takes what the >> reads before it have left over, so it has to run after them; inner spaces
    // of the text are kept.
    std::getline(in, r);
    size_t b = r.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : r.substr(b);
  };
  if (key == "refuse" || key == "hang" || key == "exit" || key == "error") {
    in >> command;
    if (command.empty()) {
      std::fprintf(stderr, "HvVencCtrl: test setting without a command: %s\n", line.c_str());
      return;
    }
    auto& table = key == "refuse" ? s.refuse : key == "hang" ? s.hang : key == "exit" ? s.exit : s.error;
    table[command] = restOf();
  } else if (key == "exit-after") {
    double v = 0;
    // A value that is not a number leaves the setting as it was, without a message.
    if (in >> v) s.exitAfter = v;
  } else if (key == "error-after") {
    double v = 0;
    if (in >> v) s.errorAfter = std::make_pair(v, restOf());
  } else if (key == "close-delay") {
    double v = 0;
    if (in >> v && v >= 0) s.closeDelay = v;
  } else if (key == "max-file-bytes") {
    unsigned long long v = 0;
    if (in >> v && v >= 2048) s.maxFileBytes = v;
  } else if (key == "product-id") {
    s.productId = restOf();
  } else {
    std::fprintf(stderr, "HvVencCtrl: unknown test setting: %s\n", line.c_str());
  }
}

}  // namespace

EncoderSettings ParseEncoderSettings(const std::string& text) {
  EncoderSettings s;
  std::string line;
  for (char ch : text) {
    // The ";" splits entries in the file too, so an error text or product id cannot contain one.
    if (ch == '\n' || ch == ';') {
      TakeLine(s, line);
      line.clear();
    } else {
      line += ch;
    }
  }
  // The last entry may lack a line end; an empty one is skipped by TakeLine.
  TakeLine(s, line);
  return s;
}

EncoderSettings LoadEncoderSettings(const std::string& hostFolder) {
  std::string text;
  std::ifstream in(hostFolder + "/HvVencCtrl.test", std::ios::binary);
  if (in) text.assign(std::istreambuf_iterator<char>(in), {});
  // The added line end keeps the first environment entry from joining an unfinished last line of
  // the file.
  if (const char* e = std::getenv("STRELL_ENCODER_TEST")) text += std::string("\n") + e;
  return ParseEncoderSettings(text);
}
