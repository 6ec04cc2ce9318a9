/*
 * Runs the station's windows from a step list in $STRELL_AUTOMATION, with no operator at the
 * screen. The text is parsed into steps, and one Runner takes them in order from single-shot
 * timers, so the program's own events are handled between steps. Clicks, sets and waits act on
 * live controls found by objectName. Answers for boxes and file dialogs are only queued in
 * g_unattended, which the dialog script hands out later, so such a step belongs before the click
 * that raises the dialog.
 */
#include "console/automation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/vb_app.h"
#include "platform/vb_controls.h"
#include "platform/vb_msgbox.h"
#include "platform/win_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
// Past this limit an "until" step ends the process.
constexpr auto kUntilLimit = std::chrono::minutes(10);
// Past this limit a "click" step is tried anyway, and Click then reports a control it cannot find.
constexpr auto kShownLimit = std::chrono::minutes(1);
constexpr int kPollMs = 50;

// The dialog script is installed by pointer, so this object must last for the whole run.
vb::DialogScript g_unattended;
// Set when a dialog found no queued answer; the report of that same dialog reads it and clears it,
// so the remark does not carry over to the next one.
bool g_unscripted = false;

void Say(const std::string& text) {
  std::fprintf(stderr, "automation: %s\n", text.c_str());
  std::fflush(stderr);
}

// The window of a form by its name; a shown one first, as there may be a
// hidden copy being disposed of.
QWidget* FormWindow(const std::string& form) {
  // Null when no window has this name; of several hidden ones the last listed is returned.
  QWidget* hidden = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName().toStdString() != form) continue;
    if (top->isVisible()) return top;
    hidden = top;
  }
  return hidden;
}

// The control NAME in FORM, or in any window (shown ones first) without FORM.
QObject* Find(const std::string& form, const std::string& name, QWidget** window = nullptr) {
  // Within a window, menu actions are looked up before widgets. With a form name, `window` is set
  // even when the control is missing; without one, it is set only on a hit.
  const QString n = QString::fromStdString(name);
  auto in = [&](QWidget* top) -> QObject* {
    if (QObject* a = top->findChild<QAction*>(n)) return a;
    return top->findChild<QWidget*>(n);
  };
  if (!form.empty()) {
    QWidget* top = FormWindow(form);
    if (window) *window = top;
    return top ? in(top) : nullptr;
  }
  for (bool shown : {true, false})
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() != shown) continue;
      if (QObject* o = in(top)) {
        if (window) *window = top;
        return o;
      }
    }
  return nullptr;
}

std::string Named(const AutomationStep& s) { return s.form.empty() ? s.control : s.form + "." + s.control; }

// What a control shows, as an operator reads it.
std::optional<std::string> Shown(QObject* o) {
  // Check boxes and option buttons are tested ahead of the general button case, so they read as a
  // number and not as their caption.
  if (auto* c = dynamic_cast<vb::CheckBox*>(o)) return std::to_string(c->Value());
  if (auto* r = dynamic_cast<vb::OptionButton*>(o)) return r->Value() ? "1" : "0";
  if (auto* l = dynamic_cast<QLabel*>(o)) return vb::S(l->text());
  if (auto* b = dynamic_cast<QAbstractButton*>(o)) return vb::S(b->text());
  if (auto* bar = dynamic_cast<vb::StatusBar*>(o)) return bar->SimpleText();
  if (auto* e = dynamic_cast<QLineEdit*>(o)) return vb::S(e->text());
  if (auto* c = dynamic_cast<vb::ComboBox*>(o)) return c->Text();
  if (auto* c = dynamic_cast<QComboBox*>(o)) return vb::S(c->currentText());
  // No value equals no text, not even an empty one, so an "until" on such a control runs to its
  // limit.
  return std::nullopt;
}

// Returns false for a kind of control that cannot be set. Text that is not a number sets a check
// box to 0.
bool Set(QObject* o, const std::string& v) {
  if (auto* c = dynamic_cast<vb::CheckBox*>(o)) {
    c->SetValue(std::atoi(v.c_str()));
    return true;
  }
  if (auto* r = dynamic_cast<vb::OptionButton*>(o)) {
    r->SetValue(v != "0" && v != "False" && v != "false");
    return true;
  }
  if (auto* c = dynamic_cast<vb::ComboBox*>(o)) {
    c->SetText(v);
    return true;
  }
  if (auto* e = dynamic_cast<QLineEdit*>(o)) {
    e->setText(vb::Q(v));
    return true;
  }
  return false;
}

// Each step schedules its successor exactly once, which keeps a single chain of steps; the timers
// hold `this`, so the object must outlive them.
class Runner {
public:
  explicit Runner(std::vector<AutomationStep> steps) : steps_(std::move(steps)) {}
  void Start() { Schedule(0); }

private:
  void Schedule(int ms) {
    QTimer::singleShot(ms, QCoreApplication::instance(), [this] { Run(); });
  }
  // Polls `done` until it holds, then runs `then`; past `until` runs `late`.
  void Poll(std::function<bool()> done, Clock::time_point until, std::function<void()> then,
            std::function<void()> late) {
    // The condition is tested before the clock, so one that comes true right at the limit still
    // counts.
    if (done()) return then();
    if (Clock::now() > until) return late();
    QTimer::singleShot(kPollMs, QCoreApplication::instance(),
                       [this, done, until, then, late] { Poll(done, until, then, late); });
  }

  void Run() {
    if (next_ >= steps_.size()) return;
    // The index moves on before the step acts: a click can open a nested event loop in which Run
    // is entered again for the next step.
    const AutomationStep s = steps_[next_++];
    if (s.verb == "wait") {
      Schedule(std::atoi(s.value.c_str()));
    } else if (s.verb == "answer") {
      g_unattended.answers.push_back(std::atoi(s.value.c_str()));
      Say("answer " + s.value + " to the next box");
      Schedule(0);
    } else if (s.verb == "file") {
      std::optional<std::string> path;
      // An empty value stays nullopt, which cancels the dialog; a leading "/" marks a host path to
      // be converted.
      if (!s.value.empty()) path = s.value[0] == '/' ? win::FromHost(s.value) : s.value;
      g_unattended.fileAnswers.push_back(path);
      Say("file \"" + path.value_or("") + "\" for the next file dialog" + (path ? "" : " (Cancel)"));
      Schedule(0);
    } else if (s.verb == "click") {
      // An operator clicks into a window once it is on screen.
      Poll(
          [s] {
            // It is the window that must be visible; a disabled control is not waited for.
            QWidget* w = nullptr;
            return Find(s.form, s.control, &w) && w && w->isVisible();
          },
          Clock::now() + kShownLimit, [this, s] { Click(s); }, [this, s] { Click(s); });
    } else if (s.verb == "set") {
      // Unlike a click, this does not wait: a missing control is reported and the run goes on.
      QObject* o = Find(s.form, s.control);
      if (!o)
        Say("no control named " + Named(s));
      else if (!Set(o, s.value))
        Say(Named(s) + " takes no value");
      else
        Say("set " + Named(s) + " to \"" + s.value + "\"");
      Schedule(0);
    } else if (s.verb == "until") {
      Say("until " + Named(s) + " reads \"" + s.value + "\"");
      Poll(
          [s] {
            QObject* o = Find(s.form, s.control);
            // A control that does not exist yet counts as not matching, and the text must match
            // exactly, blanks included.
            return o && Shown(o) == s.value;
          },
          Clock::now() + kUntilLimit, [this] { Schedule(0); },
          [s] {
            QObject* o = Find(s.form, s.control);
            Say("gave up waiting: " + Named(s) + " reads \"" + (o ? Shown(o).value_or("") : "(no control)") +
                "\", not \"" + s.value + "\"");
            vb::EndProcess(3);
          });
    }
  }

  // The step after a click runs in whatever event loop the click opens (a
  // modal dialog, a job that lets events run), so it is scheduled first.
  void Click(const AutomationStep& s) {
    Schedule(0);
    QObject* o = Find(s.form, s.control);
    if (auto* a = dynamic_cast<QAction*>(o)) {
      // Logged before the trigger, which may return only after a modal dialog has closed.
      Say("click " + Named(s) + (a->isEnabled() ? "" : " (disabled)"));
      a->trigger();
    } else if (auto* b = dynamic_cast<QAbstractButton*>(o)) {
      Say("click " + Named(s) + (b->isEnabled() ? "" : " (disabled)"));
      // Qt ignores a click on a disabled button, so the line above is then its only trace.
      b->click();
    } else {
      Say("no control named " + Named(s));
    }
  }

  std::vector<AutomationStep> steps_;
  size_t next_ = 0;
};

}  // namespace

// Steps are cut at every ";", so a value cannot contain one. `error` is left untouched on success.
std::vector<AutomationStep> ParseAutomation(const std::string& text, std::string* error) {
  std::vector<AutomationStep> steps;
  size_t at = 0;
  // For "wait:5;" the last pass starts at 7, the text's size, finds an empty piece and skips it;
  // `at` becomes 8 and the loop ends.
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string step = text.substr(at, end - at);
    at = end + 1;
    if (step.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    const size_t colon = step.find(':');
    AutomationStep s;
    auto trim = [](std::string t) {
      const size_t b = t.find_first_not_of(" \t\r\n");
      const size_t e = t.find_last_not_of(" \t\r\n");
      return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    };
    s.verb = trim(step.substr(0, colon));
    // Only the first colon divides, so "file:D:\a.vob" keeps "D:\a.vob" whole.
    const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    bool ok = colon != std::string::npos;
    if (s.verb == "click") {
      const std::string name = trim(arg);
      const size_t dot = name.find('.');
      if (dot != std::string::npos) {
        s.form = name.substr(0, dot);
        s.control = name.substr(dot + 1);
      } else {
        s.control = name;
      }
      ok = ok && !s.control.empty();
    } else if (s.verb == "wait") {
      s.value = trim(arg);
      // Digits only, so a sign or a fraction is refused.
      ok = ok && !s.value.empty() && s.value.find_first_not_of("0123456789") == std::string::npos;
    } else if (s.verb == "answer") {
      s.value = trim(arg);
      ok = ok && (s.value == "1" || s.value == "2" || s.value == "6" || s.value == "7");
    } else if (s.verb == "file") {
      s.value = trim(arg);
    } else if (s.verb == "set" || s.verb == "until") {
      // The value is taken as written: leading blanks are part of many texts.
      const size_t eq = arg.find('=');
      const std::string name = trim(arg.substr(0, eq));
      const size_t dot = name.find('.');
      // Both names must be non-empty: "until:Main.Label1= 5" gives form "Main", control "Label1"
      // and value " 5".
      ok = ok && eq != std::string::npos && dot != std::string::npos && dot > 0 && dot + 1 < name.size();
      if (ok) {
        s.form = name.substr(0, dot);
        s.control = name.substr(dot + 1);
        s.value = arg.substr(eq + 1);
      }
    } else {
      ok = false;
    }
    // Parsing stops here, as later steps may depend on the one that failed.
    if (!ok) {
      if (error) *error = "unknown step \"" + step + "\"";
      break;
    }
    steps.push_back(s);
  }
  return steps;
}

bool StartAutomation() {
  const char* text = std::getenv("STRELL_AUTOMATION");
  if (!text) return false;
  g_unattended.onUnscripted = [](const std::string&) { g_unscripted = true; };
  g_unattended.onBoxAnswered = [](const vb::ShownBox& b, int answer) {
    std::fprintf(stderr, "dialog: box \"%s\" (style %d, title \"%s\") answered %d%s\n", b.text.c_str(), b.style,
                 b.title.c_str(), answer, g_unscripted ? " (no answer given)" : "");
    std::fflush(stderr);
    g_unscripted = false;
  };
  g_unattended.onFileAnswered = [](const vb::FileDialogRequest& r, const std::optional<std::string>& answer) {
    std::fprintf(stderr, "dialog: %s dialog \"%s\" answered %s%s\n", r.save ? "save" : "open", r.title.c_str(),
                 answer ? ("\"" + *answer + "\"").c_str() : "Cancel", g_unscripted ? " (no answer given)" : "");
    std::fflush(stderr);
    g_unscripted = false;
  };
  vb::SetDialogScript(&g_unattended);
  std::string error;
  std::vector<AutomationStep> steps = ParseAutomation(text, &error);
  if (!error.empty()) Say(error + "; the steps before it run");
  // Never deleted, because pending timers still point to it.
  static Runner* runner = new Runner(std::move(steps));
  runner->Start();
  return true;
}
