// Controls: code that changes a value runs the click handler as the
// operator's action would; text is single-byte.
#include <QLabel>
#include <QWidget>

#include "platform/vb_controls.h"
#include "platform/vb_error.h"
#include "strell_test.h"

namespace {

using Controls = StrellTest;

// The tests put controls on a plain parent widget, set them from code and read them back through
// their getters. Click handlers count into locals captured by reference, so a count tells whether
// a setter ran the handler. Bad input goes one of two ways: an unknown check value or panel 0
// throws vb::RuntimeError, while a progress value is clamped and a list or panel index past the
// end reads as empty text.
TEST_F(Controls, CheckBoxValueRunsClickOnChangeOnly) {
  QWidget w;
  vb::CheckBox box("Check1", "Verify", &w);
  int clicks = 0;
  box.OnClick = [&] { ++clicks; };
  struct Step { int value; int clicksAfter; bool checked; };
  // clicksAfter is a running total: 0 to 1 makes 1, 1 again adds nothing, 2 makes 2, 0 makes 3.
  // Since 2 also reads as checked, isChecked() alone cannot tell it from 1.
  for (Step s : {Step{1, 1, true}, Step{1, 1, true}, Step{2, 2, true}, Step{0, 3, false}, Step{0, 3, false}}) {
    box.SetValue(s.value);
    EXPECT_EQ(box.Value(), s.value);
    EXPECT_EQ(clicks, s.clicksAfter) << s.value;
    EXPECT_EQ(box.isChecked(), s.checked) << s.value;  // greyed shows checked
  }
  EXPECT_THROW(box.SetValue(3), vb::RuntimeError);
  box.SetValue(2);
  box.click();  // the operator clicks the greyed box
  EXPECT_EQ(box.Value(), 0);
  // Three from the loop, one for 0 to 2 and one for the click; the refused 3 adds none.
  EXPECT_EQ(clicks, 5);
}

TEST_F(Controls, OptionButtonsSelectOneAndCodeMayClearIt) {
  QWidget w;
  vb::OptionButton a("Option1", "Loop", &w), b("Option2", "Single play", &w);
  int clicksA = 0, clicksB = 0;
  a.OnClick = [&] { ++clicksA; };
  b.OnClick = [&] { ++clicksB; };
  a.SetValue(true);
  b.SetValue(true);
  EXPECT_FALSE(a.Value());
  EXPECT_TRUE(b.Value());
  b.SetValue(true);  // already selected: no click
  // Selecting b cleared a without running a's handler, so clicksA keeps the 1 from a's own
  // selection.
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(clicksB, 1);
  b.SetValue(false);
  EXPECT_FALSE(a.Value());
  EXPECT_FALSE(b.Value());
  EXPECT_EQ(clicksB, 1);
}

TEST_F(Controls, ComboBoxTextIsApartFromItsList) {
  QWidget w;
  vb::ComboBox c("Combo1", &w);
  c.SetText("D:\\in.vob");
  c.AddItem(" ");
  // Setting entry 3 of a one-entry list fills 1 and 2 with empty text, which makes the count 4.
  c.SetList(3, "C:\\old.vob");
  EXPECT_EQ(c.Text(), "D:\\in.vob");
  EXPECT_EQ(c.ListCount(), 4);
  EXPECT_EQ(c.List(0), " ");
  EXPECT_EQ(c.List(2), "");
  EXPECT_EQ(c.List(3), "C:\\old.vob");
  EXPECT_EQ(c.List(9), "");
}

TEST_F(Controls, Latin1TextAndStatusBars) {
  const std::string text = "Caf\xe9 \xa9";  // single-byte text, as in the settings files
  // The byte e9 before a space is not valid UTF-8, so a conversion through UTF-8 would not give
  // this text back.
  EXPECT_EQ(vb::S(vb::Q(text)), text);
  QWidget w;
  vb::Label l("Label1", text, &w);
  EXPECT_EQ(l.Caption(), text);

  vb::StatusBar panels("StatusBar1", 4, &w);
  panels.SetPanelText(4, "Disc size:");
  EXPECT_EQ(panels.PanelCount(), 4);
  EXPECT_EQ(panels.PanelText(4), "Disc size:");
  EXPECT_EQ(panels.PanelText(5), "");
  EXPECT_THROW(panels.SetPanelText(0, "x"), vb::RuntimeError);
  panels.SetSimpleText(" Encoding time: 02:00:00");
  EXPECT_EQ(panels.SimpleText(), " Encoding time: 02:00:00");

  vb::ProgressBar bar("ProgressBar1", &w);
  bar.SetMax(500);
  bar.SetValue(900);
  EXPECT_EQ(bar.Value(), 500);
  bar.SetValue(-3);
  EXPECT_EQ(bar.Value(), 0);
}

// Captions and status lines carry file and folder names: one that looks like
// markup is shown as written.
TEST_F(Controls, NamesThatLookLikeMarkupAreShownAsWritten) {
  const std::string name = "D:\\<b>Movies</b>\\<img src=x>\\VIDEO_TS\\";
  QWidget w;
  vb::Label l("Label1", name, &w);
  EXPECT_EQ(l.textFormat(), Qt::PlainText);
  EXPECT_EQ(l.Caption(), name);
  vb::StatusBar line("StatusBar2", 0, &w);
  line.SetSimpleText(name);
  auto* shown = line.findChild<QLabel*>("StatusBar2_simple");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->textFormat(), Qt::PlainText);
  EXPECT_EQ(line.SimpleText(), name);
  vb::StatusBar panels("StatusBar1", 2, &w);
  for (QLabel* panel : panels.findChildren<QLabel*>()) EXPECT_EQ(panel->textFormat(), Qt::PlainText);
}

}  // namespace
