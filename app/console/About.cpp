/*
 * Paints the program's disc picture and shows it in a small fixed box. The icon and the large
 * picture share one disc routine that scales with its radius: the icon sets it on a transparent
 * ground, the picture on a blue gradient beside the texts. The form supplies a window that refuses
 * close events, then fills the widget it is handed with the picture and a button that unloads it.
 */
#include "console/About.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "platform/vb_app.h"

namespace {

// Paints from the outside in, each circle covering the middle of the last: the disc, a white hub,
// a dark hole. The painter keeps the last pen and brush, so callers set their own afterwards.
void DrawDisc(QPainter& p, QPointF c, double r) {
  QRadialGradient g(c, r);
  g.setColorAt(0.0, QColor(250, 250, 255));
  g.setColorAt(0.45, QColor(190, 210, 240));
  g.setColorAt(0.7, QColor(235, 200, 250));
  g.setColorAt(1.0, QColor(160, 180, 220));
  p.setPen(QPen(QColor(90, 100, 140), r / 40 + 0.5));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(c, r * 0.28, r * 0.28);
  p.setBrush(QColor(60, 60, 90));
  p.drawEllipse(c, r * 0.09, r * 0.09);
}

// The box holds no caption bar buttons; it closes through "OK" only.
class AboutWindow : public QWidget {
public:
  AboutWindow()
      : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

QIcon StationIcon() {
  QPixmap pm(64, 64);
  // A new pixmap's content is undefined; this clears the corners around the disc.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  DrawDisc(p, QPointF(32, 32), 30);
  return QIcon(pm);
}

QPixmap AboutPicture(int width, int height, bool textsAtTop) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, height);
  bg.setColorAt(0, QColor(20, 30, 90));
  bg.setColorAt(1, QColor(70, 110, 190));
  p.fillRect(pm.rect(), bg);
  double r = height * 0.32;
  DrawDisc(p, QPointF(r + 24, height * 0.42), r);
  p.setPen(Qt::white);
  // The dialog font has neither a bold face nor this size: the general one.
  QFont f = vb::BoldFont(20);
  p.setFont(f);
  // At 420 by 220, r is 70.4: the disc spans x 24 to 164.8, the texts start at 188 and are 220
  // wide, ending 12 pixels before the right edge.
  const int left = static_cast<int>(2 * r + 48), textWidth = width - static_cast<int>(2 * r + 60);
  if (textsAtTop) {
    // One line each, close under the top edge, where no page reaches.
    QRect title(left, 10, textWidth, QFontMetrics(f).height());
    p.drawText(title, Qt::AlignLeft | Qt::AlignTop, "Strell-DVD 1.04");
    f = QGuiApplication::font();
    f.setPointSizeF(9.75);
    p.setFont(f);
    // bottom() is the title's last pixel row, so + 2 leaves one row free between the lines.
    p.drawText(QRect(left, title.bottom() + 2, textWidth, QFontMetrics(f).height()), Qt::AlignLeft | Qt::AlignTop,
               "DVD-Video production station");
    return pm;
  }
  QRect text(left, 24, textWidth, height / 2);
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, "Strell-DVD\n1.04");
  f = QGuiApplication::font();
  f.setPointSizeF(9.75);
  p.setFont(f);
  p.drawText(QRect(text.left(), height / 2 + 10, text.width(), 40), Qt::AlignLeft | Qt::AlignTop,
             "DVD-Video production station");
  return pm;
}

QWidget* AboutForm::MakeWindow() { return new AboutWindow(); }

void AboutForm::Build(QWidget* w) {
  const int W = 420, H = 220;
  w->setWindowTitle("About");
  w->setWindowIcon(StationIcon());
  w->setFixedSize(W, H);
  // Made before the button, because later siblings stack on top and the picture fills the window.
  auto* picture = new QLabel(w);
  picture->setObjectName("Image1");
  picture->setGeometry(0, 0, W, H);
  picture->setPixmap(AboutPicture(W, H));
  Command1_ = new vb::CommandButton("Command1", "OK", w);
  Command1_->setGeometry(W - 100, H - 44, 84, 28);
  Command1_->setDefault(true);
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { Unload(); });
  SetCancelButton(Command1_);
}
