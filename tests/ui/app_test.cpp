// The command line, the previous-instance lock, the end of the process and
// the bold of the dialog font.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "platform/vb_app.h"
#include "strell_test.h"

namespace {

using AppFacts = StrellTest;

TEST_F(AppFacts, CommandLineBecomesADrivePath) {
  struct Case { std::string arg, expected; };
  const std::string inDriveC = Home() + "/drive_c/User/in.vob";
  for (const Case& c : {Case{"", ""}, Case{"\"\"", ""}, Case{"/tmp/my clip.vob", "Z:\\tmp\\my clip.vob"},
                        Case{"\"/tmp/my clip.vob\"", "Z:\\tmp\\my clip.vob"}, Case{inDriveC, "C:\\User\\in.vob"},
                        Case{"D:\\Movies\\a.vob", "D:\\Movies\\a.vob"}, Case{"/tmp//x.vob", "Z:\\tmp\\x.vob"}}) {
    vb::SetCommandLine(c.arg);
    EXPECT_EQ(vb::CommandLine(), c.expected) << c.arg;
  }
  vb::SetCommandLine("");
}

TEST_F(AppFacts, PrevInstanceIsALockOnTheProgramFolder) {
  const std::string lock = Home() + "/.instance.lock";
  EXPECT_FALSE(vb::PrevInstance());  // first: takes the lock
  EXPECT_FALSE(vb::PrevInstance());
  int fd = ::open(lock.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // another process would be kept out
  vb::ResetInstanceLockForTests();
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);  // now "another process" holds it
  EXPECT_TRUE(vb::PrevInstance());
  ::close(fd);  // that process ends: its lock goes with it
  vb::ResetInstanceLockForTests();
  EXPECT_FALSE(vb::PrevInstance());
}

TEST_F(AppFacts, EndProcessGoesThroughTheTestHook) {
  try {
    vb::EndProcess(3);
    FAIL() << "EndProcess returned";
  } catch (const EndProcessCalled& e) {
    EXPECT_EQ(e.code, 3);
  }
}

// Dark pixels of a text drawn in one line.
int Ink(const std::function<void(QPainter&)>& draw) {
  QImage image(240, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    draw(p);
  }
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

// The dialog font has one regular face: what is meant bold must come out
// with clearly heavier strokes, in a label's font and in rich text alike.
TEST_F(AppFacts, BoldTextsOfTheDialogFontAreDrawnBold) {
  const QString text = "KQ-250 Properties";
  const QFont regular = QApplication::font();
  const int plain = Ink([&](QPainter& p) {
    p.setFont(regular);
    p.drawText(4, 30, text);
  });
  const int label = Ink([&](QPainter& p) {
    p.setFont(vb::BoldFont(regular.pointSizeF()));
    p.drawText(4, 30, text);
  });
  auto page = [&](const QString& html) {
    return Ink([&](QPainter& p) {
      QTextDocument doc;
      doc.setDefaultFont(regular);
      doc.setDefaultStyleSheet(vb::BoldTextStyleSheet());
      doc.setHtml(html);
      doc.drawContents(&p);
    });
  };
  ASSERT_GT(plain, 0);
  EXPECT_GT(label, plain * 5 / 4) << "label";
  EXPECT_GT(page("<p><b>" + text + "</b></p>"), page("<p>" + text + "</p>") * 5 / 4) << "rich text";
}

}  // namespace
