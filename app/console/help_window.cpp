/*
 * Shows the operator's help pages in one window. ShowTopic turns a topic into a file name and
 * hands that page to the browser, or a short notice when the file does not exist. From then on the
 * browser steers itself: clicked links go through Follow, and page loads go through loadResource.
 * Both ask InsideFile, which resolves the address to a real file and compares it with the folder
 * fixed at construction.
 */
#include "console/help_window.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <cctype>
#include <cstdio>

#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

namespace {

constexpr const char* kContents = "index";

// Letters, digits and underscore alone pass, so a topic can hold no dot or slash and cannot name a
// path. The cast matters because isalnum is undefined for a negative char.
bool SafeTopic(const std::string& topic) {
  if (topic.empty()) return false;
  for (char c : topic)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

QString HelpFolder() { return QString::fromStdString(win::AppHostPath()) + "/help"; }

// Questions that offer help open their page here.
const bool kHandler = [] {
  // Registered during static initialisation; the lambda runs only when a question asks for help.
  vb::SetHelpHandler([](const std::string& topic) { ShowHelpPage(topic); });
  return true;
}();

}  // namespace

// --- HelpBrowser ---------------------------------------------------------------------

HelpBrowser::HelpBrowser(const QString& folder, QWidget* parent)
    : QTextBrowser(parent), folder_(QFileInfo(folder).canonicalFilePath()) {
  setOpenExternalLinks(false);
  setOpenLinks(false);  // every link goes through Follow
  setSearchPaths({folder});
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Follow(url); });
}

QString HelpBrowser::InsideFile(const QUrl& url) const {
  // The folder path is empty when the folder did not exist at construction. The prefix tested
  // below would then be "/" and match every absolute path.
  if (folder_.isEmpty()) return {};
  const QUrl base = source();
  const QUrl full = url.isRelative() && base.isValid() ? base.resolved(url) : url;
  if (!full.isLocalFile()) return {};  // http:, javascript:, a relative link without a page
  // The real file: "..", symbolic links and doubled separators all resolved.
  const QString file = QFileInfo(full.toLocalFile()).canonicalFilePath();
  // The added "/" keeps out siblings: with /app/help as the folder, /app/help2/a.html fails. A
  // missing file has an empty canonical path.
  if (file.isEmpty() || !file.startsWith(folder_ + "/") || !QFileInfo(file).isFile()) return {};
  return file;
}

void HelpBrowser::Follow(const QUrl& url) {
  // A jump inside the page.
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    scrollToAnchor(url.fragment());
    return;
  }
  const QString file = InsideFile(url);
  if (file.isEmpty()) {
    std::fprintf(stderr, "strell-dvd: help link %s is outside the help folder; not followed\n",
                 qPrintable(url.toString()));
    return;
  }
  // The canonical path carries no fragment, so it is put back for the page to open at its anchor.
  QUrl target = QUrl::fromLocalFile(file);
  target.setFragment(url.fragment());
  setSource(target);
}

// Images and style sheets a page names arrive here without a click, so Follow alone would not
// cover them.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  if (InsideFile(name).isEmpty()) return {};
  return QTextBrowser::loadResource(type, name);
}

// --- Help_window ---------------------------------------------------------------------

// Beside the main window, so both stay within reach without a window manager.
Help_windowForm::Help_windowForm() : vb::Form("Help_window") { SetStartUpPosition(StartUp::BesideOwner); }

void Help_windowForm::Build(QWidget* w) {
  w->setWindowTitle("Strell-DVD Help");
  w->resize(640, 520);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 8);
  Browser1_ = new HelpBrowser(HelpFolder(), w);
  Browser1_->setObjectName("Browser1");
  Browser1_->document()->setDefaultStyleSheet(vb::BoldTextStyleSheet());
  layout->addWidget(Browser1_);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 0, 8, 0);
  buttons->addStretch(1);
  Command1_ = new vb::CommandButton("Command1", "Close", w);
  Command1_->setFixedSize(88, 28);
  buttons->addWidget(Command1_);
  layout->addLayout(buttons);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { Unload(); });
  SetCancelButton(Command1_);
  QObject::connect(Browser1_, &QTextBrowser::sourceChanged, w, [w, this](const QUrl&) {
    const QString title = Browser1_->documentTitle();
    w->setWindowTitle(title.isEmpty() ? "Strell-DVD Help" : "Strell-DVD Help - " + title);
  });
}

void Help_windowForm::ShowTopic(const std::string& topic) {
  // An empty or rejected topic such as "../x" falls back to index.html.
  const std::string page = (SafeTopic(topic) ? topic : kContents) + std::string(".html");
  const QString path = HelpFolder() + "/" + QString::fromStdString(page);
  if (!QFileInfo::exists(path)) {
    // Browser1() builds the window on first use. The page name needs no HTML escaping, given the
    // characters SafeTopic admits.
    Browser1()->setHtml("<h2>Help</h2><p>The help page " + QString::fromStdString(page) +
                        " is missing from the program folder's help folder.</p>");
  } else {
    Browser1()->setSource(QUrl::fromLocalFile(path));
  }
  Show();
}

void ShowHelpTopics() { Help_window().ShowTopic(kContents); }

void ShowHelpPage(const std::string& topic) { Help_window().ShowTopic(topic); }
