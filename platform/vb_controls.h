// Controls with the properties the program uses, in std::string terms (the
// program's text is single-byte; Latin-1 in, Latin-1 out).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

namespace vb {

QString Q(const std::string& s);        // Latin-1 text to QString
std::string S(const QString& s);        // and back

class Label : public QLabel {
public:
  explicit Label(const char* name, const std::string& caption = {}, QWidget* parent = nullptr);
  std::string Caption() const { return S(text()); }
  void SetCaption(const std::string& c) { setText(Q(c)); }
  void SetForeColor(int r, int g, int b);
  void SetBackColor(int r, int g, int b);
  // An empty label asks for no width (the toolkit would ask for one average
  // character, which the dialog font reports far too wide).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

class CommandButton : public QPushButton {
public:
  explicit CommandButton(const char* name, const std::string& caption = {}, QWidget* parent = nullptr);
  std::string Caption() const { return S(text()); }
  void SetCaption(const std::string& c) { setText(Q(c)); }
  void SetBackColor(int r, int g, int b);

protected:
  // The focus as a dotted frame inside the button: the style marks the default
  // button and the focused one alike.
  void paintEvent(QPaintEvent* e) override;
};

// Combo box whose Text and list rows are separate, as on Windows.
class ComboBox : public QComboBox {
public:
  explicit ComboBox(const char* name, QWidget* parent = nullptr);
  std::string Text() const;
  void SetText(const std::string& t);
  int ListCount() const { return count(); }
  std::string List(int row) const;          // "" beyond the end
  void SetList(int row, const std::string& t);  // adds rows up to `row` when needed
  void AddItem(const std::string& t);       // keeps Text as it is
};

class TextBox : public QLineEdit {
public:
  explicit TextBox(const char* name, QWidget* parent = nullptr);
  std::string Text() const { return S(text()); }
  void SetText(const std::string& t) { setText(Q(t)); }
};

// Check box with values 0 unchecked, 1 checked, 2 greyed.
class CheckBox : public QCheckBox {
public:
  explicit CheckBox(const char* name, const std::string& caption = {}, QWidget* parent = nullptr);
  int Value() const;
  void SetValue(int v);   // runs the click handler as an operator's click would
  // The click handler: runs on an operator's click and when SetValue changes
  // the value.
  std::function<void()> OnClick;

private:
  int value_ = 0;
};

class OptionButton : public QRadioButton {
public:
  explicit OptionButton(const char* name, const std::string& caption = {}, QWidget* parent = nullptr);
  bool Value() const { return isChecked(); }
  void SetValue(bool v);  // runs the click handler when it becomes selected
  std::string Caption() const { return S(text()); }
  void SetCaption(const std::string& c) { setText(Q(c)); }
  // The click handler: runs on an operator's click and when SetValue selects it.
  std::function<void()> OnClick;
};

// Progress bar with Min, Max, Value and Visible.
class ProgressBar : public QProgressBar {
public:
  explicit ProgressBar(const char* name, QWidget* parent = nullptr);
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  int Value() const { return value(); }
  void SetMin(int v) { setMinimum(v); }
  void SetMax(int v) { setMaximum(v); }
  void SetValue(int v);   // clamped into Min..Max
  bool Visible() const { return isVisibleTo(parentWidget()); }
  void SetVisible(bool v) { setVisible(v); }
};

// Status bar: a simple text (SimpleText) or panels. A bar built with panels
// shows the simple text instead of them once one is set.
class StatusBar : public QStatusBar {
public:
  explicit StatusBar(const char* name, int panels = 0, QWidget* parent = nullptr);
  std::string SimpleText() const { return simple_; }
  void SetSimpleText(const std::string& t);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  std::string PanelText(int i) const;        // 1-based, as on Windows
  void SetPanelText(int i, const std::string& t);
  // A long simple text (a path) is shown cut in the middle to the bar's width,
  // the whole text as its tooltip; SimpleText() stays the whole text.
  void SetElideMiddle(bool on);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void ShowSimple();
  bool elide_ = false;
  std::string simple_;
  Label* simpleLabel_ = nullptr;
  std::vector<Label*> panels_;
};

}  // namespace vb
