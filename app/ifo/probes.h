// The stream probes' reading of VOB 1: plain functions over an open file.
#pragma once
#include <cstdint>
#include <string>

namespace win { class File; }

// The first audio pack of the file: 'C' for an MPEG audio stream, otherwise the
// first hexadecimal digit of the private-stream-1 sub-stream number ('8' AC-3 or
// DTS, 'A' linear PCM, '2' a subpicture ...). 0 when the file holds no audio or
// private-stream-1 pack.
char FirstAudioLetter(win::File& f, int64_t length);

// What the video probe reads of the first video packet.
struct SequenceHeaderDigits {
  bool found = false;  // a sequence header in the first video packet
  std::string size;    // 6 hex digits: 12 bits horizontal, 12 bits vertical
  char aspect = 0;     // aspect ratio code digit
  char frameRate = 0;  // frame rate code digit
  char chroma = 0;     // low digit of the sequence extension's second byte; 0 when none
};
SequenceHeaderDigits ReadSequenceHeader(win::File& f, int64_t length);
