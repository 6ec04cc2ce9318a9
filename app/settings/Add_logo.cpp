// Adding and deleting logo samples: each slot folder of MENU_VOB holds a logo
// clip "VTS_01_0.VOB" with its two menu tables.
#include <cstdio>

#include "common/job_form_state.h"
#include "common/main_window_state.h"
#include "common/shared_state.h"
#include "formats/keeper_line.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "settings/Logo_choice.h"

namespace {

const char* const kMenuTables[] = {"VTSM_VOBU.IFO", "VTSM_PGC.IFO"};

// The first slot that holds no file of this name (the one the slot copy fills).
int FreeSlotFor(const std::string& name) {
  for (int n = 1; n <= 10; ++n)
    if (!win::FileExists(LogoSlotPath(n) + "\\" + name)) return n;
  return 0;
}

// One slot copy; false when the file did not arrive (the copy has said why).
bool CopyIntoSlot(const std::string& storedName) {
  LogoFileName = storedName;
  const int slot = FreeSlotFor(storedName);
  Logo_slot_copy().logo_file_copy_processing();
  return slot == 0 || win::FileExists(LogoSlotPath(slot) + "\\" + storedName);
}

std::string StoredName(const std::string& winPath) {
  auto stored = win::FindStoredName(winPath);
  return stored ? win::FileNamePart(*stored) : std::string();
}

}  // namespace

std::string LogoSlotPath(int n) { return win::AppPath() + "\\MENU_VOB\\Sample" + std::to_string(n); }

bool LogoSlotPresent(int n) { return win::FileExists(LogoSlotPath(n) + "\\VTSM_VOBU.IFO"); }

void AddLogoSample() {
  Logo_choiceForm& d = Logo_choice();
  d.Hide();
  vb::FileDialogRequest req;
  req.title = " Select your Logo file !";
  req.filter = "Logo file File (VTS_01_0.VOB)|VTS_01_0.VOB";
  req.initialDir = DVD_KEL_main_state().copy_logo_file_default;
  req.owner = d.Window();
  const std::optional<std::string> picked = vb::GetOpenFileNameA(req);
  if (!picked) return;
  const std::string path = picked->substr(0, picked->find('\0'));

  // Only a clip that is there, with both menu tables beside it, fills a slot;
  // nothing is copied before all three are found.
  if (!win::FileExists(path)) {
    vb::MsgBox("Can not find " + win::FileNamePart(path), vb::vbOKOnly);
    return;
  }
  const std::string clip = StoredName(path);
  LogoSourceFolder = path.substr(0, path.size() - clip.size() - 1);
  DVD_KEL_main_state().copy_logo_file_default = LogoSourceFolder;
  std::string tables[2];
  for (int i = 0; i < 2; ++i) {
    const std::string table = LogoSourceFolder + "\\" + kMenuTables[i];
    if (!win::FileExists(table)) {
      vb::MsgBox(std::string("Can not find ") + kMenuTables[i], vb::vbOKOnly);
      return;
    }
    tables[i] = StoredName(table);
  }
  // The caption goes into "Logo_name_keeper", whose lines cannot carry these.
  if (!keeper::ValueAllowed(win::FileNamePart(LogoSourceFolder))) {
    vb::MsgBox("The folder name of this logo holds a double quote or a line break, please rename the folder!",
               vb::vbExclamation, "Message");
    return;
  }

  // A clip that did not arrive ends the add, so no slot gets tables without it.
  const bool copied = CopyIntoSlot(clip) && CopyIntoSlot(tables[0]) && CopyIntoSlot(tables[1]);
  if (!copied || LogoSlotsFull != vbFalse) {
    for (int n = 1; n <= 10; ++n) d.Option(n)->setEnabled(LogoSlotPresent(n));
    return;
  }
  d.Show();
  RefreshLogoSamples();
}

void DeleteLogoSample() {
  Logo_choiceForm& d = Logo_choice();
  for (int n = 1; n <= 10; ++n) {
    vb::OptionButton* o = d.Option(n);
    if (!o->isEnabled() || !o->Value()) continue;
    if (vb::MsgBox(LogoSlotCaption[n] + " Logo files will be deleted!?", vb::vbYesNo) != vb::vbYes) continue;
    for (const char* name : {"VTSM_VOBU.IFO", "VTSM_PGC.IFO", "VTS_01_0.VOB"}) {
      const std::string file = LogoSlotPath(n) + "\\" + name;
      if (!win::FileExists(file)) continue;
      try {
        win::DeleteFileA(file);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "strell-dvd: %s: %s\n", file.c_str(), e.what());
        vb::MsgBox("Can not delete " + file, vb::vbExclamation, "Message");
      }
    }
    // A slot whose menu table could not be deleted is still a sample.
    const bool present = LogoSlotPresent(n);
    o->setEnabled(present);
    if (!present) o->SetCaption("Sample" + std::to_string(n));
  }
  SelectFirstAvailableLogo();
}
