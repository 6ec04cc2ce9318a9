// The DDE stand-in: links held by labels against a server in a thread of its own
// (the client waits for its answers without running events, as a real client
// blocks in its transaction).
#include <QMetaObject>
#include <QThread>
#include <filesystem>

#include "platform/dde/dde_server.h"
#include "platform/dde/dde_wire.h"
#include "platform/dde_link.h"
#include "platform/vb_controls.h"
#include "platform/vb_error.h"
#include "platform/vb_events.h"
#include "strell_test.h"

namespace {

// The server lives on thread_: it is made, used and deleted there, and the test reaches server_
// and executed_ only through Run, so neither needs a lock.
class ServerThread {
public:
  explicit ServerThread(const std::string& folder) {
    thread_.start();
    Run([this, folder] {
      server_ = new dde::Server("HvVencCtrl", "MainControl", folder);
      server_->SetItem("CommandIF", "");
      server_->SetItem("ProductID", "3");
      // Each command is logged before it is answered, so a refused one still shows in Executed().
      // "Push" changes CommandIF before the return, which puts the new value ahead of the answer.
      // Returning false refuses the command.
      server_->OnExecute = [this](const std::string& c) {
        executed_.push_back(c);
        if (c == "Push") server_->SetItem("CommandIF", "pushed before the answer");
        return c != "Refuse";
      };
      std::string error;
      if (!server_->Listen(&error)) ADD_FAILURE() << error;
    });
  }
  // The server is deleted while the thread's event loop still runs. After quit() nothing would
  // take the queued call, and the blocking Run would wait forever.
  ~ServerThread() {
    Run([this] { delete server_; });
    thread_.quit();
    thread_.wait();
  }
  // Moving ctx to thread_ makes the call queue there, and the blocking connection holds the caller
  // until f has returned. That is why callers may capture locals by reference. Calling it from
  // thread_ itself would deadlock.
  void Run(std::function<void()> f) {
    QObject ctx;
    ctx.moveToThread(&thread_);
    QMetaObject::invokeMethod(&ctx, std::move(f), Qt::BlockingQueuedConnection);
  }
  void Set(const std::string& item, const std::string& value) { Run([=, this] { server_->SetItem(item, value); }); }
  void Close() { Run([this] { server_->Close(); }); }
  std::vector<std::string> Executed() {
    std::vector<std::string> v;
    Run([&] { v = executed_; });
    return v;
  }

private:
  QThread thread_;
  dde::Server* server_ = nullptr;
  std::vector<std::string> executed_;
};

class DdeTest : public StrellTest {
protected:
  // The application folder must be the one given to the server, because the client finds the
  // server by it.
  void SetUp() override {
    StrellTest::SetUp();
    folder_ = Tmp() + "/encoder";
    std::filesystem::create_directories(folder_);
    dde::SetApplicationFolder("HvVencCtrl", folder_);
    server_ = std::make_unique<ServerThread>(folder_);
    label_ = std::make_unique<vb::Label>("Label1");
  }
  void TearDown() override {
    label_.reset();
    server_.reset();
    StrellTest::TearDown();
  }
  // Topic and item come before the mode, since setting the mode is what opens the link and raises
  // its errors.
  dde::Link& Hot(const std::string& item) {
    dde::Link& l = dde::Link::Of(label_.get());
    l.SetTopic("HvVencCtrl|MainControl");
    l.SetItem(item);
    l.SetMode(dde::vbLinkAutomatic);
    return l;
  }
  // Lets the advised values in.
  void Settle() { vb::WaitWithEvents(50000); }
  // Returns 0 when nothing is thrown, so a call that wrongly succeeds fails the comparison with an
  // error number. Other exception types pass through.
  static int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const vb::RuntimeError& e) {
      return e.Number();
    }
    return 0;
  }
  std::string folder_;
  std::unique_ptr<ServerThread> server_;
  std::unique_ptr<vb::Label> label_;
};

TEST_F(DdeTest, HotLinkShowsChangesOnlyAndOutsideTextPlain) {
  Hot("CommandIF");
  server_->Set("CommandIF", "Stdby_Enc_B");
  Settle();
  EXPECT_EQ(label_->Caption(), "Stdby_Enc_B");
  // The program writes its own text; the same value again is no change.
  label_->SetCaption("mine");
  server_->Set("CommandIF", "Stdby_Enc_B");
  Settle();
  EXPECT_EQ(label_->Caption(), "mine");
  // Markup and mixed line ends must arrive byte for byte; a label left to detect rich text would
  // show the tags as formatting.
  const std::string odd = "<b>two</b>\nlines\r\n";
  server_->Set("CommandIF", odd);
  Settle();
  EXPECT_EQ(label_->Caption(), odd);
  EXPECT_EQ(label_->textFormat(), Qt::PlainText);
}

TEST_F(DdeTest, ManualLinkRequestsAndCommandsAreAnswered) {
  dde::Link& l = dde::Link::Of(label_.get());
  l.SetTopic("HvVencCtrl|MainControl");
  l.SetItem("ProductID");
  l.SetMode(dde::vbLinkManual);
  // Opening a manual link brings no value; "3" arrives only with Request.
  EXPECT_EQ(label_->Caption(), "");
  l.Request();
  EXPECT_EQ(label_->Caption(), "3");

  l.SetItem("CommandIF");
  l.SetMode(dde::vbLinkAutomatic);
  l.Execute("EncodeEx:C:\\Encoder.halv");
  l.Execute("Push");
  // There is no Settle before this check: the pushed value must already be in the label when
  // Execute returns.
  EXPECT_EQ(label_->Caption(), "pushed before the answer");
  EXPECT_EQ(ErrorOf([&] { l.Execute("Refuse"); }), dde::ErrForeignRefused);
  EXPECT_EQ(server_->Executed(), (std::vector<std::string>{"EncodeEx:C:\\Encoder.halv", "Push", "Refuse"}));
  l.SetMode(dde::vbLinkManual);
  l.SetItem("NoSuchItem");
  EXPECT_EQ(ErrorOf([&] { l.Request(); }), dde::ErrForeignRefused);
}

TEST_F(DdeTest, LinkErrorsReachTheCaller) {
  dde::Link& l = dde::Link::Of(label_.get());
  EXPECT_EQ(ErrorOf([&] { l.Execute("Exit"); }), dde::ErrNoChannel);
  // The server runs, but a wrong topic gives the same error as an application that is absent.
  l.SetTopic("HvVencCtrl|OtherTopic");
  l.SetItem("CommandIF");
  EXPECT_EQ(ErrorOf([&] { l.SetMode(dde::vbLinkAutomatic); }), dde::ErrNoForeignApplication);
  l.SetTopic("Nobody|MainControl");
  EXPECT_EQ(ErrorOf([&] { l.SetMode(dde::vbLinkAutomatic); }), dde::ErrNoForeignApplication);
  // A failed SetMode leaves the link at none, not at the mode asked for.
  EXPECT_EQ(l.Mode(), dde::vbLinkNone);

  Hot("CommandIF");
  ASSERT_TRUE(l.IsOpen());
  bool told = false;
  l.OnClose = [&] { told = true; };
  server_->Close();
  Settle();
  EXPECT_TRUE(told);
  EXPECT_FALSE(l.IsOpen());
  EXPECT_EQ(l.Mode(), dde::vbLinkNone);
  EXPECT_EQ(ErrorOf([&] { l.Execute("Exit"); }), dde::ErrNoChannel);
}

TEST_F(DdeTest, ServersOfOtherFoldersNeverMeet) {
  EXPECT_NE(dde::ServerName("HvVencCtrl", folder_), dde::ServerName("HvVencCtrl", Tmp() + "/other"));
  EXPECT_EQ(dde::ServerName("HvVencCtrl", folder_), dde::ServerName("HvVencCtrl", folder_ + "/"));
  EXPECT_TRUE(dde::ServerAccepts("HvVencCtrl", 100));
  // The server for folder_ still listens, but the client now looks for one of another folder.
  dde::SetApplicationFolder("HvVencCtrl", Tmp() + "/other");
  EXPECT_FALSE(dde::ServerAccepts("HvVencCtrl", 10));
  // A second server for the same folder is refused while the first runs.
  dde::Server twin("HvVencCtrl", "MainControl", folder_);
  std::string error;
  EXPECT_FALSE(twin.Listen(&error));
}

TEST(DdeWire, FramesCarryAnyBytesAndRefuseOversize) {
  dde::FrameReader r;
  // The explicit length keeps the embedded NUL; from the bare literal the string would be just
  // "a".
  const std::string value("a\0b\nc", 5);
  QByteArray bytes = dde::Encode({dde::Op::Value, "ErrorMes", value});
  // Item and value alone take 8 + 5 = 13 bytes, so 7 bytes cannot be a whole frame. The reader
  // must keep them until the rest comes.
  r.Append(bytes.left(7));
  EXPECT_FALSE(r.Next());
  r.Append(bytes.mid(7));
  auto m = r.Next();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->item, "ErrorMes");
  EXPECT_EQ(m->value, value);
  dde::FrameReader bad;
  bad.Append(QByteArray("\x7f\xff\xff\xff", 4));
  // An unfinished frame also yields nothing, so Broken() is what tells a refused length from one
  // still waiting for its body.
  EXPECT_FALSE(bad.Next());
  EXPECT_TRUE(bad.Broken());
}

}  // namespace
