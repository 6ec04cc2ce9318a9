/*
 * Converts the two settings files of the program folder to and from structures, leaving paths,
 * line form and file access to keeper. The readers differ on purpose: session parameters throw on
 * a short or malformed file, while logo settings fall back to empty values. Each writer first
 * builds its full list of lines, then hands it over in one call.
 */
#include "console/settings_files.h"

#include "common/keeper_file.h"
#include "platform/vb_error.h"
#include "platform/win_paths.h"

namespace {

// Mid$(s, start, n) with a 1-based start; shorter at the end of the text.
std::string Mid(const std::string& s, size_t start, size_t n) {
  // The test also keeps substr from throwing, which it does when the position lies beyond the end.
  if (start == 0 || start > s.size()) return {};
  return s.substr(start - 1, n);
}

}  // namespace

SessionParameters ReadSessionParameters(int lines) {
  if (lines < 1) lines = 1;
  if (lines > 14) lines = 14;
  std::vector<std::string> raw = keeper::ReadLines(ParameterKeeperPath(), lines);
  if (static_cast<int>(raw.size()) < lines)
    throw vb::RuntimeError(vb::ErrInputPastEnd, "Input past end of file: " + ParameterKeeperPath());
  std::vector<std::string> f;
  for (const std::string& line : raw) {
    // A damaged line would give a value nobody wrote, a work folder among them.
    if (!keeper::WellFormed(line))
      throw vb::RuntimeError(vb::ErrInputPastEnd, "Not a settings line in " + ParameterKeeperPath() + ": " + line);
    f.push_back(keeper::FirstField(line));
  }
  // Padding to 14 makes each index below valid; the tests on the line count keep padded blanks
  // from replacing defaults.
  f.resize(14);
  SessionParameters p;
  p.work_directory = f[0];
  if (lines >= 2) p.copy_folder = f[1];
  if (lines >= 3) p.region_code = f[2];
  if (lines >= 4) p.single_play = f[3] == "1";
  if (lines >= 5) p.disc_39 = f[4] == "1";
  if (lines >= 6) p.ntsc = f[5] == "1";
  if (lines >= 7) p.pcm = f[6] == "1";
  if (lines >= 8) p.write_box = Val(f[7]);
  if (lines >= 9) p.verify_box = Val(f[8]);
  if (lines >= 10) p.preview_box = Val(f[9]);
  if (lines >= 11) p.test_box = Val(f[10]);
  // The time needs its three lines together, so asking for 12 or 13 leaves "02:00:00".
  if (lines >= 14) p.set_time = f[11] + ":" + f[12] + ":" + f[13];
  return p;
}

std::vector<std::string> SessionParameterLines(const SessionParameters& p) {
  // The second argument is the line number less one. The time is cut at positions 1, 4 and 7, so
  // "02:00:00" gives "02", "00" and "00", which the reader joins again with colons.
  return {
      keeper::Text(p.work_directory, 0),
      keeper::Text(p.copy_folder, 1),
      keeper::Text(p.region_code, 2),
      keeper::Text(p.single_play ? "1" : "0", 3),
      keeper::Text("0", 4),  // the disc size and TV system are not carried
      keeper::Text("1", 5),
      keeper::Text(p.pcm ? "1" : "0", 6),
      keeper::Number(p.write_box, 7),
      keeper::Number(p.verify_box, 8),
      keeper::Number(p.preview_box, 9),
      keeper::Number(p.test_box, 10),
      keeper::Text(Mid(p.set_time, 1, 2), 11),
      keeper::Text(Mid(p.set_time, 4, 2), 12),
      keeper::Text(Mid(p.set_time, 7, 2), 13),
  };
}

void WriteSessionParameters(const SessionParameters& p) {
  keeper::WriteLines(ParameterKeeperPath(), SessionParameterLines(p));
}

LogoSettings ReadLogoSettings() {
  LogoSettings s;
  std::vector<std::string> f;
  try {
    f = keeper::ReadFirstFields(LogoNameKeeperPath(), 21);
  } catch (const std::exception&) {
    return s;  // unread lines stay empty
  }
  // A short file is padded with empty texts, so the fixed indexes below stay in range.
  f.resize(21);
  // Slot n has its caption at n - 1 and its flag at n + 9: slot 1 uses 0 and 10, slot 10 uses 9
  // and 19, which leaves 20 for "Add Logo".
  for (int n = 1; n <= 10; ++n) {
    if (keeper::ValueAllowed(f[n - 1]))
      s.caption[n] = f[n - 1];
    else
      s.droppedCaptions.emplace_back(n, f[n - 1]);
    s.slotFlag[n] = f[n + 9];
  }
  s.addLogoLine = f[20];
  return s;
}

std::string AddLogoText(double temp_check5) {
  std::string t = keeper::NumberText(temp_check5);
  // Relies on the number's text having at least one character.
  return t.substr(t.size() - 1);
}

std::vector<std::string> LogoSettingsLines(const LogoSettings& s) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 10; ++n) lines.push_back(keeper::Text(s.caption[n], n - 1));
  // Flags are normalised on writing: anything but exactly "1" is saved as "0".
  for (int n = 1; n <= 10; ++n) lines.push_back(keeper::Text(SlotSelected(s.slotFlag[n]) ? "1" : "0", n + 9));
  const std::string& a = s.addLogoLine;
  // An empty value, as a missing file leaves it, is written as it is, since it has no last
  // character to take.
  lines.push_back(keeper::Text(a.empty() ? a : a.substr(a.size() - 1), 20));
  return lines;
}

void WriteLogoSettings(const LogoSettings& s) { keeper::WriteLines(LogoNameKeeperPath(), LogoSettingsLines(s)); }
