// What one DVD image can hold, and the words the station refuses a set with:
// the image build and the VOB intake refuse the same sets with the same text.
#pragma once
#include <cstdint>
#include <string>

namespace disc_limits {

constexpr int kMaxTitleVobs = 9;
constexpr int64_t kMaxFileSize = int64_t{1} << 30;  // a short_ad holds 30 bits of length

inline const char kTooManyTitleVobs[] =
    "There are more than 9 title VOB files in 'VIDEO_TS' directory, a DVD image cannot hold them!";

inline std::string TooLargeText(const std::string& dvdName) {
  return dvdName + " is 1 GB or larger, a DVD image cannot hold it!";
}

}  // namespace disc_limits
