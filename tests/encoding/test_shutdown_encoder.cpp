// The shutdown's side of the encoder program: told "Exit", or ended by its
// process id when "Exit" cannot be sent, so it never outlives the station.
#include <QCoreApplication>
#include <chrono>

#include "console/DVD_KEL_main.h"
#include "console/encoder_start.h"
#include "console/shutdown.h"
#include "encoding_fixture.h"
#include "platform/dde_link.h"

namespace {

bool EndsWithin(int realMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (EncoderProgramRunning()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

class ShutdownEncoder : public EncodingTest {};

TEST_F(ShutdownEncoder, ExitEndsTheProgramAndAClosedLinkEndsItByItsId) {
  for (bool linkOpen : {true, false}) {
    SCOPED_TRACE(linkOpen ? "Exit sent" : "no link");
    StartEncoder();
    ASSERT_TRUE(EncoderProgramRunning());
    ASSERT_GT(DVD_KEL_main().mShell, 0);
    if (!linkOpen) dde::Link::Of(DVD_KEL_main().Label1()).SetMode(dde::vbLinkNone);
    ShutDownMainWindow();
    ASSERT_TRUE(Strell_Exit().Visible());
    Strell_Exit().Timer1()->SetEnabled(false);  // the test ends the process, not the notice
    EXPECT_TRUE(EndsWithin(10000));
    Strell_Exit().Unload();
    ForgetEncoderProgramForTests();
  }
}

}  // namespace
