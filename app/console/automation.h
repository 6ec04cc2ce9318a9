// Unattended runs of the station for end-to-end tests and demonstrations:
// $STRELL_AUTOMATION lists steps run after the main window shows, separated by
// ";" (the unattended answers below hold from before the window loads):
//   click:NAME   trigger the menu item or click the button of that objectName
//   wait:MS      let MS milliseconds pass before the next step
// Under automation no dialog waits for an operator: every message box gets the
// cautious answer and every file dialog is cancelled, and each is reported on
// standard error as "dialog: ..." so the caller can see what was shown.
#pragma once

// Returns false when $STRELL_AUTOMATION is not set.
bool StartAutomation();
