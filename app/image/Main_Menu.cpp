#include "image/Main_Menu.h"

#include <QVBoxLayout>

#include "ifo/IFO_main.h"
#include "image/UDF_Start.h"
#include "image/folder_intake.h"

void Main_MenuForm::Build(QWidget* w) {
  w->setWindowTitle("Create DVD image file");
  auto* layout = new QVBoxLayout(w);
  List1_ = new QListWidget(w);
  List1_->setObjectName("List1");
  StatusBar1_ = new vb::StatusBar("StatusBar1", 0, w);
  layout->addWidget(List1_);
  layout->addWidget(StatusBar1_);
}

void Main_MenuForm::OnLoad() {
  // Only a loaded job form holds a job's folder; reading it must not load one.
  if (IFO_main().IsLoaded()) {
    std::string out = IFO_main().Combo2()->Text();
    if (!out.empty()) Drop_dir_name = out.substr(0, out.size() - 1);
  }
  LoadVideoTsFolder();
}

bool Main_MenuForm::QueryUnload() { return !ImageBuildRunning(); }

int Main_MenuForm::ListCount() { return List1()->count(); }

std::string Main_MenuForm::ListLine(int pos) {
  QListWidgetItem* item = List1()->item(pos);
  return item ? vb::S(item->text()) : std::string();
}

void Main_MenuForm::SetListLine(int pos, const std::string& text) {
  QListWidget* list = List1();
  while (list->count() < pos) list->addItem(QString());
  if (QListWidgetItem* item = list->item(pos))
    item->setText(vb::Q(text));
  else
    list->addItem(vb::Q(text));
}
