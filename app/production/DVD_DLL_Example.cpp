/*
 * Loading the form asks the recorder library for its recorders and turns each one that answers
 * into a list row, whose hidden key holds the library's index. SelectedKey reads that key from the
 * chosen row or, failing that, the first, and SelectedDriveIndex turns it back into the number.
 * NO_drive_flag tells the rest of the program whether any row was made.
 */
#include "production/DVD_DLL_Example.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QStyle>
#include <cstdlib>

#include "common/main_window_state.h"
#include "platform/vb_controls.h"
#include "platform/vb_error.h"
#include "platform/vb_msgbox.h"
#include "production/recorder_link.h"

namespace {

constexpr int kNameBuffer = 128;
constexpr int kKeyRole = Qt::UserRole;
constexpr int kErrObjectNotSet = 91;

}  // namespace

void DVD_DLL_ExampleForm::Build(QWidget* w) {
  w->setWindowTitle("DVD DLL Example");
  w->setFixedSize(420, 240);
  auto* frame = new QGroupBox("Drives:", w);
  frame->setObjectName("Frame1");
  frame->setGeometry(8, 8, 404, 224);
  DriveList_ = new QTreeWidget(frame);
  DriveList_->setObjectName("DriveList");
  DriveList_->setGeometry(8, 22, 388, 194);
  DriveList_->setColumnCount(1);
  DriveList_->setHeaderLabels({"Drive"});
  DriveList_->setRootIsDecorated(false);
}

void DVD_DLL_ExampleForm::OnLoad() {
  auto& main = DVD_KEL_main_state();
  DriveList()->setColumnWidth(0, DriveList()->width() - 5);
  RecorderApi& rec = Recorder();
  const int32_t n = rec.GetNumRecorders();
  if (n > 0) {
    const QIcon icon = DriveList()->style()->standardIcon(QStyle::SP_DriveCDIcon);
    for (int32_t i = 0; i < n; ++i) {
      // One byte more than the blanks filled in below, so the text stays terminated even if the
      // library writes no terminator of its own.
      char vendor[kNameBuffer + 1], product[kNameBuffer + 1];
      std::fill(vendor, vendor + kNameBuffer, ' ');
      std::fill(product, product + kNameBuffer, ' ');
      vendor[kNameBuffer] = product[kNameBuffer] = '\0';
      int32_t bus = 0, id = 0;
      if (rec.GetRecorderInfo(i, vendor, sizeof vendor, product, sizeof product, &bus, &id) != 1) continue;
      std::string text = "[" + std::to_string(bus) + ":" + std::to_string(id) + "] " +
                         RecorderText(vendor, sizeof vendor) + " " + RecorderText(product, sizeof product);
      auto* item = new QTreeWidgetItem(DriveList(), {vb::Q(text)});
      // The key keeps the library index, not the row number: if recorder 0 cannot be queried, the
      // first row carries "K1".
      item->setData(0, kKeyRole, vb::Q("K" + std::to_string(i)));
      item->setIcon(0, icon);
    }
  }
  // Recorders counted but none that could be queried are none found.
  if (n <= 0 || DriveList()->topLevelItemCount() == 0) {
    vb::MsgBox("No Drives were detected!", vb::vbOKOnly);
    main.NO_drive_flag = vbTrue;
    return;
  }
  main.NO_drive_flag = vbFalse;
}

std::string DVD_DLL_ExampleForm::SelectedKey() {
  QTreeWidgetItem* item = DriveList()->currentItem();
  if (!item) item = DriveList()->topLevelItem(0);
  // Reached with an empty list, so a caller must be ready for the exception.
  if (!item) throw vb::RuntimeError(kErrObjectNotSet, "Object variable or With block variable not set");
  return vb::S(item->data(0, kKeyRole).toString());
}

int32_t SelectedDriveIndex() {
  std::string key = DVD_DLL_Example().SelectedKey();
  // A key without digits gives recorder 0; otherwise parsing starts after the letter.
  if (key.size() < 2) return 0;
  return int32_t(std::strtol(key.c_str() + 1, nullptr, 10));
}
