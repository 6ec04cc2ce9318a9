// The help window: the operator's pages shipped in the program folder's
// "help" folder, one per window and per stage of a job, with the contents page
// first. "Help topics" opens it; a question that offers help opens its page.
// It opens nothing outside the help folder, and "Close" or Esc closes it.
#pragma once
#include <QTextBrowser>
#include <string>

#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

// A browser confined to one folder: a link elsewhere (another folder, another
// scheme) is not followed and the page stays; nothing outside is loaded.
class HelpBrowser : public QTextBrowser {
public:
  explicit HelpBrowser(const QString& folder, QWidget* parent = nullptr);
  // The local file that `url` names, taken from the shown page, when it lies
  // inside the folder; empty otherwise.
  QString InsideFile(const QUrl& url) const;
  QVariant loadResource(int type, const QUrl& name) override;

private:
  void Follow(const QUrl& url);
  QString folder_;  // canonical, no trailing "/"
};

class Help_windowForm : public vb::Form {
public:
  Help_windowForm();
  HelpBrowser* Browser1() { EnsureLoaded(); return Browser1_; }
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "Close"
  // Shows a page by its topic ("main_window" for help\main_window.html).
  void ShowTopic(const std::string& topic);

protected:
  void Build(QWidget* w) override;

private:
  HelpBrowser* Browser1_{};
  vb::CommandButton* Command1_{};
};
inline Help_windowForm& Help_window() { return vb::Instance<Help_windowForm>(); }

// "Help topics": the contents page, modeless.
void ShowHelpTopics();
// A topic's page, modeless.
void ShowHelpPage(const std::string& topic);
