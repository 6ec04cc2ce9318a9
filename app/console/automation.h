// Unattended runs of the station for end-to-end tests and demonstrations.
// $STRELL_AUTOMATION lists steps separated by ";", run one after another from
// the first window the program shows (the start-up dialogs too):
//   click:NAME            trigger the menu item or click the button of that
//   click:FORM.NAME       objectName (in that window; shown windows first)
//   wait:MS               let MS milliseconds pass before the next step
//   answer:CODE           the next message box gets CODE (1 OK, 2 Cancel, 6 Yes, 7 No)
//   file:PATH             the next file dialog returns PATH (a drive path, or a
//                         host path taken through the drive table); "file:"
//                         alone cancels it
//   set:FORM.CONTROL=VALUE  a text box's or combo box's text, a check box's
//                         value (0, 1, 2) or an option button (1 selects), with
//                         its handler run as on an operator's change
//   until:FORM.CONTROL=TEXT wait until the control (label, button, status
//                         line, text, combo box) shows TEXT; after 10 minutes
//                         the run ends with exit code 3
// A box or file dialog that no answer was given for gets the cautious answer
// (No, Cancel, OK). Every box and dialog, its text and its answer go to
// standard error as "dialog: ...", every step as "automation: ...".
#pragma once
#include <string>
#include <vector>

// Installs the unattended dialogs and schedules the steps; returns false when
// $STRELL_AUTOMATION is not set. Call before the first window is shown.
bool StartAutomation();

// One parsed step (for tests).
struct AutomationStep {
  std::string verb, form, control, value;
};
// Splits the text into steps; an unknown or malformed step is reported in
// `error` and ends the list there.
std::vector<AutomationStep> ParseAutomation(const std::string& text, std::string* error = nullptr);
