// The form runtime: one instance, members that outlive unload, implicit hidden
// load, refused unload, failed load, modal show.
#include <QTimer>
#include <stdexcept>

#include "platform/vb_controls.h"
#include "platform/vb_events.h"
#include "platform/vb_forms.h"
#include "strell_test.h"

namespace {

class ProbeForm : public vb::Form {
public:
  ProbeForm() : vb::Form("ProbeForm") {}
  int kept = 0;            // a public member: plain data
  int loads = 0, unloads = 0;
  bool refuseUnload = false;
  bool failLoad = false;
  vb::Label* Label1() { EnsureLoaded(); return Label1_; }

protected:
  void Build(QWidget* w) override { Label1_ = new vb::Label("Label1", "design", w); }
  void OnLoad() override {
    ++loads;
    if (failLoad) throw std::runtime_error("load failed");
  }
  bool QueryUnload() override { return !refuseUnload; }
  void OnUnload() override { ++unloads; }

private:
  vb::Label* Label1_{};
};

ProbeForm& Probe() { return vb::Instance<ProbeForm>(); }

class FormRuntime : public StrellTest {
protected:
  void SetUp() override {
    StrellTest::SetUp();
    Probe().refuseUnload = false;
    Probe().failLoad = false;
    Probe().loads = Probe().unloads = 0;
  }
};

TEST_F(FormRuntime, MembersSurviveUnloadAndControlsComeBackFromDesign) {
  EXPECT_EQ(&Probe(), &vb::Instance<ProbeForm>());
  Probe().kept = 42;  // members alone do not load the form
  EXPECT_FALSE(Probe().IsLoaded());

  Probe().Label1()->SetCaption("changed");
  ASSERT_TRUE(Probe().Unload());
  EXPECT_FALSE(Probe().IsLoaded());
  EXPECT_EQ(Probe().unloads, 1);
  EXPECT_EQ(Probe().kept, 42);

  EXPECT_EQ(Probe().Label1()->Caption(), "design");  // a reload builds the controls anew
  EXPECT_EQ(Probe().loads, 2);
  EXPECT_EQ(Probe().kept, 42);
}

TEST_F(FormRuntime, TouchingAControlLoadsHiddenOnce) {
  Probe().Label1();
  Probe().Label1();
  EXPECT_TRUE(Probe().IsLoaded());
  EXPECT_FALSE(Probe().Visible());
  EXPECT_EQ(Probe().loads, 1);
  EXPECT_EQ(Probe().Window()->objectName(), "ProbeForm");
  EXPECT_EQ(Probe().Label1()->objectName(), "Label1");
  Probe().Show();
  EXPECT_TRUE(Probe().Visible());
  EXPECT_EQ(Probe().loads, 1);
}

TEST_F(FormRuntime, RefusedUnloadKeepsTheForm) {
  Probe().Load();
  Probe().refuseUnload = true;
  EXPECT_FALSE(Probe().Unload());
  EXPECT_TRUE(Probe().IsLoaded());
  EXPECT_EQ(Probe().unloads, 0);
  Probe().refuseUnload = false;
  EXPECT_TRUE(Probe().Unload());
  EXPECT_TRUE(Probe().Unload());  // unloading an unloaded form is fine
  EXPECT_EQ(Probe().unloads, 1);
}

TEST_F(FormRuntime, FailedLoadReachesTheCallerAndLeavesItUnloaded) {
  Probe().failLoad = true;
  EXPECT_THROW(Probe().Label1(), std::runtime_error);
  EXPECT_FALSE(Probe().IsLoaded());
  Probe().failLoad = false;
  EXPECT_EQ(Probe().Label1()->Caption(), "design");
}

TEST_F(FormRuntime, ModalShowReturnsWhenHiddenOrUnloaded) {
  for (bool unload : {false, true}) {
    bool ranInside = false;
    QTimer::singleShot(5, [&] {
      ranInside = Probe().Visible();
      if (unload) Probe().Unload();
      else Probe().Hide();
    });
    Probe().Show(true);
    EXPECT_TRUE(ranInside);
    EXPECT_FALSE(Probe().Visible());
    EXPECT_EQ(Probe().IsLoaded(), !unload);
  }
}

TEST_F(FormRuntime, CloseFromCaptionBarUnloadsUnlessRefused) {
  Probe().Show();
  Probe().refuseUnload = true;
  Probe().Window()->close();
  EXPECT_TRUE(Probe().IsLoaded());
  Probe().refuseUnload = false;
  Probe().Window()->close();
  EXPECT_FALSE(Probe().IsLoaded());
}

TEST_F(FormRuntime, UnloadStopsTheFormsTimers) {
  int ticks = 0;
  vb::Timer* t = nullptr;
  Probe().Load();
  t = new vb::Timer(10, true, Probe().Window());
  t->OnTick = [&] { ++ticks; };
  Probe().Unload();
  vb::WaitWithEvents(200);
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(Probe().IsLoaded());  // no tick reloaded it either
}

}  // namespace
