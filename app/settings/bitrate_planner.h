// The video bit-rate planner: the rate the encoder records with so that a
// recording of the set time, with its audio and navigation data, fits the
// chosen disc, and the refusal of a time that would push video below a floor.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/vbtypes.h"

// One combination of audio mode and disc size, with its floor and refusal.
struct BitRateLimit {
  const char* audio;       // "PCM" or "AC-3"
  const char* disc;        // "3.9" or "4.7"
  int32_t floor;           // a planned rate at or below it is refused
  const char* hours;       // the longest time the disc allows, for the time fields
  const char* minutes;
  const char* seconds;
  const char* message;
};
// The four combinations in the order the planner tries them.
extern const BitRateLimit kBitRateLimits[4];

struct BitRatePlan {
  bool planned = false;              // the TV system was "NTSC"
  int32_t videoBitRate = 0;          // bit/s; also the refused value on a refusal
  double estimatedSize = 0;          // MB of 1,000,000 bytes; only when accepted
  const BitRateLimit* refusal = nullptr;  // the combination that refused the time
  bool accepted() const { return planned && refusal == nullptr; }
};

// Pure planning: duration in seconds (60 or less plans as 60), TV system text,
// audio mode text, disc size text.
BitRatePlan PlanVideoBitRate(double duration, std::string_view tvSystem, std::string_view audioMode,
                             std::string_view discSize);

// Set on a refusal, so that the Properties OK plans again with the time put
// into its fields; the OK and start-up clear it.
extern Flag EncodingTimeClamped;

// The planner with its effects: the main window's rate, estimate, status text
// and main button, the refusal message and the dialog's time fields.
void AdjustVideoBitRate(double duration, const std::string& tvSystem, const std::string& audioMode,
                        const std::string& discSize);

// The rate as the bit-rate label and the job summary show it: the first four
// characters of rate / 1,000,000 with a sign blank ("3036448" -> " 3.0").
std::string BitRateText(int32_t videoBitRate);
