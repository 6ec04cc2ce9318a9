// The About box: a fixed picture that fills the box, and "OK".
#pragma once
#include <QIcon>
#include <QPixmap>

#include "platform/vb_controls.h"
#include "platform/vb_forms.h"

class AboutForm : public vb::Form {
public:
  AboutForm() : vb::Form("About") {}
  vb::CommandButton* Command1() { EnsureLoaded(); return Command1_; }  // "OK"

protected:
  void Build(QWidget* w) override;
  QWidget* MakeWindow() override;

private:
  vb::CommandButton* Command1_{};
};
inline AboutForm& About() { return vb::Instance<AboutForm>(); }

// The program's icon and the About picture, drawn rather than shipped.
QIcon StationIcon();
// The splash takes its texts at the top, above the start-up pages that stand
// in front of it, so that no page edge cuts through them.
QPixmap AboutPicture(int width, int height, bool textsAtTop = false);
