// The help window: the operator's pages shipped in the program folder's
// "help" folder, one per window and per stage of a job, with the contents page
// first. "Help topics" opens it; a question that offers help opens its page.
#pragma once
#include <QTextBrowser>
#include <string>

#include "platform/vb_forms.h"

class Help_windowForm : public vb::Form {
public:
  Help_windowForm() : vb::Form("Help_window") {}
  QTextBrowser* Browser1() { EnsureLoaded(); return Browser1_; }
  // Shows a page by its topic ("main_window" for help\main_window.html).
  void ShowTopic(const std::string& topic);

protected:
  void Build(QWidget* w) override;

private:
  QTextBrowser* Browser1_{};
};
inline Help_windowForm& Help_window() { return vb::Instance<Help_windowForm>(); }

// "Help topics": the contents page, modeless.
void ShowHelpTopics();
// A topic's page, modeless.
void ShowHelpPage(const std::string& topic);
