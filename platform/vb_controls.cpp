/*
 * Adapts Qt widgets to the program's calls, with Latin-1 std::string text and integer colour
 * parts. Text crosses into Qt through Q and comes back through S, and each constructor stores its
 * name as the object name, which the style sheets built here use as their selector. Check boxes
 * and option buttons run OnClick both from Qt's clicked signal and from SetValue, after the new
 * state is in place. The status bar keeps the whole simple text itself and works out what its
 * label shows whenever the text, the elide mode or, while eliding, the label's size changes.
 */
#include "platform/vb_controls.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPalette>

#include "platform/vb_error.h"

namespace vb {

// The length is passed along, so a zero byte inside the text does not cut it short.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
// Characters outside Latin-1 do not survive this direction.
std::string S(const QString& s) { return s.toLatin1().toStdString(); }

namespace {
void Name(QWidget* w, const char* name) { w->setObjectName(QString::fromLatin1(name)); }
// The mask keeps each part in 0 to 255, where QColor is valid: 256 wraps to 0 and -1 to 255.
QColor Rgb(int r, int g, int b) { return QColor(r & 255, g & 255, b & 255); }
}  // namespace

Label::Label(const char* name, const std::string& caption, QWidget* parent) : QLabel(Q(caption), parent) {
  Name(this, name);
  // Captions carry file and folder names: one with a tag in it is shown as
  // written, never as formatted text.
  setTextFormat(Qt::PlainText);
}

namespace {
// Only the width is replaced, so an empty label keeps its line height. With margin 0 and frame
// width 1 it asks for 2 pixels.
QSize WithoutEmptyWidth(const QLabel* l, QSize s) {
  if (l->text().isEmpty() && l->pixmap().isNull()) s.setWidth(2 * l->margin() + l->frameWidth() * 2);
  return s;
}
}  // namespace

QSize Label::sizeHint() const { return WithoutEmptyWidth(this, QLabel::sizeHint()); }
QSize Label::minimumSizeHint() const { return WithoutEmptyWidth(this, QLabel::minimumSizeHint()); }

void Label::SetForeColor(int r, int g, int b) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Rgb(r, g, b));
  setPalette(p);
}

void Label::SetBackColor(int r, int g, int b) {
  QPalette p = palette();
  p.setColor(QPalette::Window, Rgb(r, g, b));
  setPalette(p);
  // A label does not paint its own background, so without this the Window colour would not show.
  setAutoFillBackground(true);
}

CommandButton::CommandButton(const char* name, const std::string& caption, QWidget* parent)
    : QPushButton(Q(caption), parent) {
  Name(this, name);
}

void CommandButton::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  // FormKeys sets this attribute on window activation, so the frame shows before any key is
  // pressed.
  if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
  // A one-pixel pen draws one pixel past the rectangle's width and height, hence -5 against 4. An
  // 80-pixel-wide button gets its lines at x = 4 and x = 75, four pixels clear on both sides.
  p.drawRect(rect().adjusted(4, 4, -5, -5));
}

// A style sheet rather than the palette: most styles ignore a button's palette.
void CommandButton::SetBackColor(int r, int g, int b) {
  setStyleSheet(QString("QPushButton#%1 { background-color: rgb(%2,%3,%4); border: 1px solid gray; }"
                        "QPushButton#%1:disabled { color: gray; }")
                    .arg(objectName())
                    .arg(r & 255)
                    .arg(g & 255)
                    .arg(b & 255));
}

ComboBox::ComboBox(const char* name, QWidget* parent) : QComboBox(parent) {
  Name(this, name);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // the list changes only from code
}

std::string ComboBox::Text() const { return S(currentText()); }

void ComboBox::SetText(const std::string& t) {
  if (isEditable()) {
    setEditText(Q(t));
  } else {
    // Text that matches no row gives -1, which clears the selection.
    setCurrentIndex(findText(Q(t)));
  }
}

std::string ComboBox::List(int row) const {
  if (row < 0 || row >= count()) return {};
  return S(itemText(row));
}

void ComboBox::SetList(int row, const std::string& t) {
  if (row < 0) throw RuntimeError(ErrSubscript, "Subscript out of range");
  // Both the first row added and a change to the current row's text would overwrite the edit text,
  // so it is saved here and put back at the end.
  QString keep = currentText();
  while (count() <= row) addItem(QString());
  setItemText(row, Q(t));
  if (isEditable()) setEditText(keep);
}

void ComboBox::AddItem(const std::string& t) {
  // Adding the first row would otherwise make it the text.
  QString keep = currentText();
  addItem(Q(t));
  if (isEditable()) setEditText(keep);
}

TextBox::TextBox(const char* name, QWidget* parent) : QLineEdit(parent) { Name(this, name); }

CheckBox::CheckBox(const char* name, const std::string& caption, QWidget* parent) : QCheckBox(Q(caption), parent) {
  Name(this, name);
  // Qt emits clicked for a click but not for setChecked, so SetValue does not run the handler
  // twice. Clicking a greyed box, which Qt holds as checked, gives value 0 and drops the grey
  // style.
  connect(this, &QCheckBox::clicked, this, [this](bool checked) {
    value_ = checked ? 1 : 0;
    setStyleSheet(QString());
    if (OnClick) OnClick();
  });
}

int CheckBox::Value() const { return value_; }

void CheckBox::SetValue(int v) {
  if (v < 0 || v > 2) throw RuntimeError(380, "Invalid property value");
  // Compared on value_, not on Qt's checked state: going from 1 to 2 leaves the box checked yet
  // still counts as a change.
  bool changed = v != value_;
  value_ = v;
  setChecked(v != 0);
  // Greyed: shown checked but dimmed.
  setStyleSheet(v == 2 ? QString("QCheckBox#%1 { color: gray; }").arg(objectName()) : QString());
  if (changed && OnClick) OnClick();
}

OptionButton::OptionButton(const char* name, const std::string& caption, QWidget* parent)
    : QRadioButton(Q(caption), parent) {
  Name(this, name);
  connect(this, &QRadioButton::clicked, this, [this] {
    if (OnClick) OnClick();
  });
}

void OptionButton::SetValue(bool v) {
  if (v) {
    if (isChecked()) return;
    setChecked(true);
    if (OnClick) OnClick();
    return;
  }
  // Qt refuses to clear the checked button of an exclusive group; Windows lets
  // code clear it and leaves no option selected.
  bool excl = autoExclusive();
  // The exclusive flag is lifted just for the clearing and then restored, so later selections
  // still exclude each other. Clearing runs no handler.
  setAutoExclusive(false);
  setChecked(false);
  setAutoExclusive(excl);
}

ProgressBar::ProgressBar(const char* name, QWidget* parent) : QProgressBar(parent) {
  Name(this, name);
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
}

void ProgressBar::SetValue(int v) {
  if (v < minimum()) v = minimum();
  // QProgressBar ignores a value outside its range, so without the clamp 120 in a range of 0 to
  // 100 would leave the old position showing.
  if (v > maximum()) v = maximum();
  setValue(v);
}

StatusBar::StatusBar(const char* name, int panels, QWidget* parent) : QStatusBar(parent) {
  Name(this, name);
  setSizeGripEnabled(false);
  simpleLabel_ = new Label(name, {}, this);
  // The Label constructor gave it the bar's own name; the suffix keeps the two apart.
  simpleLabel_->setObjectName(QString::fromLatin1(name) + "_simple");
  simpleLabel_->installEventFilter(this);
  addWidget(simpleLabel_, 1);
  for (int i = 0; i < panels; ++i) {
    auto* l = new Label(name, {}, this);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setObjectName(QString("%1_panel%2").arg(QString::fromLatin1(name)).arg(i + 1));
    addWidget(l, 1);
    panels_.push_back(l);
  }
  simpleLabel_->setVisible(panels == 0);
}

void StatusBar::SetSimpleText(const std::string& t) {
  // Stored first, because ShowSimple reads it. In a bar with panels, an empty text brings the
  // panels back.
  simple_ = t;
  ShowSimple();
  if (!panels_.empty()) {
    bool simple = !t.empty();
    simpleLabel_->setVisible(simple);
    for (auto* l : panels_) l->setVisible(!simple);
  }
}

void StatusBar::SetElideMiddle(bool on) {
  elide_ = on;
  // The label must not ask for the whole text's width, or the window grows.
  const QSizePolicy::Policy across = on ? QSizePolicy::Ignored : QSizePolicy::Preferred;
  simpleLabel_->setSizePolicy(across, QSizePolicy::Preferred);
  setSizePolicy(across, sizePolicy().verticalPolicy());
  ShowSimple();
}

bool StatusBar::eventFilter(QObject* o, QEvent* e) {
  // The cut depends on the label's width, so it is redone from the whole text after each resize.
  // The event still goes on to the base class.
  if (elide_ && o == simpleLabel_ && e->type() == QEvent::Resize) ShowSimple();
  return QStatusBar::eventFilter(o, e);
}

void StatusBar::ShowSimple() {
  const QString whole = Q(simple_);
  if (!elide_) {
    simpleLabel_->setText(whole);
    return;
  }
  // The margin lies on both sides inside the contents rectangle. Before layout the room may be
  // zero or less, so at least 1 pixel is passed on.
  const int room = simpleLabel_->contentsRect().width() - 2 * simpleLabel_->margin();
  const QString shown = simpleLabel_->fontMetrics().elidedText(whole, Qt::ElideMiddle, room > 0 ? room : 1);
  simpleLabel_->setText(shown);
  simpleLabel_->setToolTip(whole);
}

std::string StatusBar::PanelText(int i) const {
  if (i < 1 || i > PanelCount()) return {};
  // Panel 1 is element 0.
  return S(panels_[i - 1]->text());
}

void StatusBar::SetPanelText(int i, const std::string& t) {
  if (i < 1 || i > PanelCount()) throw RuntimeError(ErrSubscript, "Index out of bounds");
  panels_[i - 1]->setText(Q(t));
}

}  // namespace vb
