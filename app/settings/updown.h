// An up-down button beside a text field: a counter with Min, Max and a step of
// 1, stepped by its two arrows; every change of Value runs OnChange.
#pragma once
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

class UpDown : public QWidget {
public:
  UpDown(const char* name, int min, int max, int value, QWidget* parent) : QWidget(parent), min_(min), max_(max) {
    setObjectName(QString::fromLatin1(name));
    value_ = Clamp(value);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto arrow = [this, lay](Qt::ArrowType a, const char* suffix, int step) {
      auto* b = new QToolButton(this);
      b->setObjectName(objectName() + suffix);
      b->setArrowType(a);
      b->setAutoRepeat(true);
      b->setFixedSize(16, 11);
      QObject::connect(b, &QToolButton::clicked, this, [this, step] { SetValue(value_ + step); });
      lay->addWidget(b);
    };
    arrow(Qt::UpArrow, "_up", 1);
    arrow(Qt::DownArrow, "_down", -1);
  }
  int Value() const { return value_; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetValue(int v) {
    v = Clamp(v);
    if (v == value_) return;
    value_ = v;
    if (OnChange) OnChange();
  }
  // Follows a value typed into the buddy field without running OnChange.
  void Follow(int v) { value_ = Clamp(v); }
  std::function<void()> OnChange;

private:
  int Clamp(int v) const { return v < min_ ? min_ : (v > max_ ? max_ : v); }
  int min_, max_, value_;
};
