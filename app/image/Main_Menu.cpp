#include "image/Main_Menu.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>

#include "common/job_form_state.h"
#include "common/stage_report.h"
#include "image/UDF_Start.h"
#include "image/folder_intake.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

// Places are given in twips, as the window was designed.
int Px(int twips) { return twips / 15; }

// The file list takes folders dropped on it.
class DropList : public QListWidget {
public:
  explicit DropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
  }
  std::function<void(const std::vector<std::string>&)> onDrop;

protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    std::vector<std::string> paths;
    for (const QUrl& u : e->mimeData()->urls())
      if (u.isLocalFile()) paths.push_back(win::FromHost(u.toLocalFile().toStdString()));
    e->acceptProposedAction();
    if (onDrop) onDrop(paths);
  }
};

// The Save dialog's name always ends in ".dvi".
std::string WithDviExtension(std::string path) {
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".dvi") == 0) return path;
  if (path.size() >= 4 && path[path.size() - 4] == '.') return path.substr(0, path.size() - 4) + ".dvi";
  return path + ".dvi";
}

bool animating = false;

}  // namespace

void Main_MenuForm::Build(QWidget* w) {
  w->setWindowTitle("Create DVD image file");
  w->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
  w->setFixedSize(Px(5385), Px(2970));
  SetStartUpPosition(StartUp::CenterScreen);

  auto* l1 = new vb::Label("Label1", "File Name", w);
  l1->setGeometry(Px(60), Px(120), Px(855), Px(195));
  auto* l2 = new vb::Label("Label2", "Directory on disc", w);
  l2->setGeometry(Px(1845), Px(105), Px(1275), Px(240));
  auto* l3 = new vb::Label("Label3", "File size", w);
  l3->setGeometry(Px(4275), Px(105), Px(630), Px(210));

  auto* list = new DropList(w);
  list->setObjectName("List1");
  list->setGeometry(Px(-30), Px(300), Px(5385), Px(1230));
  list->onDrop = [this](const std::vector<std::string>& paths) { DropVideoTsFolder(paths); };
  List1_ = list;

  Command1_ = new vb::CommandButton("Command1", "Create DVD Image File ", w);
  Command1_->setGeometry(Px(2640), Px(1680), Px(2625), Px(330));
  QObject::connect(Command1_, &QPushButton::clicked, [this] { CreateImageFromWindow(); });

  auto* frame = new QGroupBox("Work Status", w);
  frame->setGeometry(0, Px(2160), Px(5340), Px(765));
  StatusBar1_ = new vb::StatusBar("StatusBar1", 0, w);
  StatusBar1_->setSizeGripEnabled(false);
  StatusBar1_->SetElideMiddle(true);  // the image path of a build can be long
  StatusBar1_->setGeometry(Px(135), Px(2415), Px(5115), Px(345));

  Timer11_ = new vb::Timer(20, false, w);
  Timer11_->setObjectName("Timer11");
  Timer11_->OnTick = [this] { AnimateImageProgress(); };
  Timer12_ = new vb::Timer(60000, false, w);
  Timer12_->setObjectName("Timer12");
  Timer12_->OnTick = [this] { CountDownImageTime(); };
}

// InitImageWindow
void Main_MenuForm::OnLoad() {
  Timer11_->SetEnabled(false);
  Timer12_->SetEnabled(true);
  // Reaching the job form loads it when it is not loaded; its drop mode is
  // armed once per process, so this never starts a second drop run.
  std::string out = Job_form_output().OutputFolderText();
  if (!out.empty()) Drop_dir_name = out.substr(0, out.size() - 1);
  LoadVideoTsFolder();
}

// CloseImageWindow
void Main_MenuForm::OnUnload() { CloseImageFiles(); }

// A build in progress keeps the window (and with it the image files) open.
bool Main_MenuForm::QueryUnload() { return !ImageBuildRunning(); }

void Main_MenuForm::DropVideoTsFolder(const std::vector<std::string>& winPaths) {
  // The running build keeps the folder it started with.
  if (winPaths.empty() || ImageBuildRunning()) return;
  Drop_dir_name = winPaths.front();
  if (Drop_dir_name.size() > 3 && Drop_dir_name.back() == '\\') Drop_dir_name.pop_back();
  LoadVideoTsFolder();
}

void Main_MenuForm::CreateImageFromWindow() {
  if (ImageBuildRunning()) return;
  vb::StatusBar* status = StatusBar1();
  // A blank list, or one left by a refused intake, has nothing to build from.
  std::string first = ListLine(0);
  if (first.find_first_not_of(' ') == std::string::npos || !LastIntakeValid()) {
    status->SetSimpleText(" It is empty in your box, Please put your files into the box!");
    return;
  }
  status->SetSimpleText(" ");

  vb::FileDialogRequest req;
  req.save = true;
  req.title = " Save your Image file !";
  req.filter = "Image Files (*.dvi)|*.dvi";
  req.initialDir = "C:\\";
  req.owner = Window();
  std::optional<std::string> chosen = vb::GetSaveFileNameA(req);
  if (!chosen) return;
  status->SetSimpleText(*chosen);
  Save_UDF_File_Name = WithDviExtension(*chosen);
  status->SetSimpleText(Save_UDF_File_Name);

  // A build of this image by another station keeps its old image.
  std::optional<win::NameLock> held = HoldImageName(Save_UDF_File_Name);
  if (!held) return;
  // Only a file that holds something is worth the question; no empty file is
  // made under the image's name for the test.
  if (win::FileExists(Save_UDF_File_Name)) {
    if (win::FileLen(Save_UDF_File_Name) != 0) {
      int answer = vb::MsgBoxWithHelp(Save_UDF_File_Name + " already exists,do you want to replace it?",
                                      vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2, "MsgBox Demonstration",
                                      "image_window");
      if (answer != vb::vbYes) return;
    }
    win::DeleteFileA(Save_UDF_File_Name);
  }
  status->SetSimpleText("Your image file: " + Save_UDF_File_Name);
  BuildImageFromFolder(Save_UDF_File_Name);
}

// AnimateImageProgress
void Main_MenuForm::AnimateImageProgress() {
  if (animating) return;  // a tick inside this tick's event pump
  animating = true;
  StageReport& bar = Stages();
  if (processing_stop == vbFalse) {
    if (Counter < Processing_Stop_value) {
      ++Counter;
      bar.SetProgressValue(Counter);
    } else {
      bar.SetProgressValue(bar.ProgressMin());
      Counter = 1;
    }
    animating = false;
    return;
  }
  Timer11()->SetEnabled(false);
  if (Counter < Processing_Stop_value) {
    while (bar.ProgressValue() != bar.ProgressMax() && Counter < Processing_Stop_value) {
      ++Counter;
      bar.SetProgressValue(Counter);
    }
    StatusBar1()->SetSimpleText("  Finished !!!");
  } else {
    StatusBar1()->SetSimpleText("  Finished !!!");
    vb::MsgBox(" DVD Image file has been created !!!", vb::vbExclamation, "Message");
  }
  animating = false;
  Unload();
}

// CountDownImageTime
void Main_MenuForm::CountDownImageTime() {
  remain_play_time = std::abs(remain_play_time - 1);
  StageReport& label = Stages();
  if (remain_play_time == 0) {
    label.SetRemainingTime("Time remaining: 1 Min");
    Timer12()->SetEnabled(false);
    return;
  }
  label.SetRemainingTime("Time remaining: " + std::to_string(remain_play_time) + "  Min");
  if (Opertion_Stop != vbFalse) Unload();
}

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
