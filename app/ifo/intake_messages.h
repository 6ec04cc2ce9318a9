// Texts and box styles the VOB intake shows, kept in one place because several
// steps show the same text.
#pragma once
#include <string>

#include "platform/vb_msgbox.h"

namespace intake {

inline constexpr const char* kSystemErrors = "There are system errors, please check your system!!!";
inline constexpr const char* kBadVobFile = "There is a bad VOB file !!!";
inline constexpr const char* kWriterErrors = "There are errors during processing, Please see help menu.";

// The warning box with the title "Message" that nearly every intake step uses.
inline void Warn(const std::string& text) { vb::MsgBox(text, vb::vbExclamation, "Message"); }

}  // namespace intake
