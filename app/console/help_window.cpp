#include "console/help_window.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <cctype>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

namespace {

constexpr const char* kContents = "index";

bool SafeTopic(const std::string& topic) {
  if (topic.empty()) return false;
  for (char c : topic)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Questions that offer help open their page here.
const bool kHandler = [] {
  vb::SetHelpHandler([](const std::string& topic) { ShowHelpPage(topic); });
  return true;
}();

}  // namespace

void Help_windowForm::Build(QWidget* w) {
  w->setWindowTitle("Strell-DVD Help");
  w->resize(640, 520);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  Browser1_ = new QTextBrowser(w);
  Browser1_->setObjectName("Browser1");
  Browser1_->document()->setDefaultStyleSheet(vb::BoldTextStyleSheet());
  // Pages link only to each other; nothing outside the help folder opens.
  Browser1_->setOpenExternalLinks(false);
  Browser1_->setOpenLinks(true);
  const QString folder = QString::fromStdString(win::AppHostPath()) + "/help";
  Browser1_->setSearchPaths({folder});
  layout->addWidget(Browser1_);
  QObject::connect(Browser1_, &QTextBrowser::sourceChanged, w, [w, this](const QUrl&) {
    const QString title = Browser1_->documentTitle();
    w->setWindowTitle(title.isEmpty() ? "Strell-DVD Help" : "Strell-DVD Help - " + title);
  });
}

void Help_windowForm::ShowTopic(const std::string& topic) {
  const std::string page = (SafeTopic(topic) ? topic : kContents) + std::string(".html");
  const QString path = QString::fromStdString(win::AppHostPath()) + "/help/" + QString::fromStdString(page);
  if (!QFileInfo::exists(path)) {
    Browser1()->setHtml("<h2>Help</h2><p>The help page " + QString::fromStdString(page) +
                        " is missing from the program folder's help folder.</p>");
  } else {
    Browser1()->setSource(QUrl::fromLocalFile(path));
  }
  Show();
}

void ShowHelpTopics() { Help_window().ShowTopic(kContents); }

void ShowHelpPage(const std::string& topic) { Help_window().ShowTopic(topic); }
