#include "production/UDF_COPY.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <cmath>
#include <cstring>
#include <cstdint>

#include "common/job_activity.h"
#include "common/keeper_file.h"
#include "common/main_window_state.h"
#include "common/production_console.h"
#include "common/settings_state.h"
#include "platform/vb_msgbox.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"

namespace {

constexpr int kMaxCopies = 1000;

// Fixed dialog border, no minimise or maximise button, not in the taskbar.
class CopyWindow : public QWidget {
public:
  explicit CopyWindow(vb::Form* form)
      : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
        form_(form) {}

protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    form_->Unload();
  }

private:
  vb::Form* form_;
};

std::string FileName(const std::string& path) { return win::FileNamePart(path); }
std::string FolderOf(const std::string& path) { return win::FolderPart(path); }

}  // namespace

double CopyCount(const std::string& text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  std::string num;
  if (text[i] == '+' || text[i] == '-') num += text[i++];
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') digits = true;
    else if (c == '.' && !point) point = true;
    else break;
    num += c;
  }
  if (!digits) return 0;
  return std::nearbyint(std::strtod(num.c_str(), nullptr));  // the current mode rounds halves to even
}

std::string ImageSizeText(const std::string& winPath) {
  if (winPath.empty() || !win::FileExists(winPath)) return {};
  try {
    return " " + std::to_string(win::FileLen(winPath) / 1000000) + " MB";
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// The image's folder goes into "parameter_keeper", whose lines cannot carry a
// double quote or a line break: such a folder would make the close save nothing.
bool FolderFitsSettings(const std::string& folder) {
  if (keeper::ValueAllowed(folder)) return true;
  vb::MsgBox("The folder name of this image holds a double quote or a line break, please rename the folder!",
             vb::vbExclamation, "Message");
  return false;
}

// The Open dialog for an image: the chosen path up to its NUL, or nothing when
// cancelled.
std::optional<std::string> ChooseImage() {
  auto& copies = UDF_COPY_state();
  vb::FileDialogRequest req;
  if (copies.Copy_file_open_flag == vbTrue) {
    req.initialDir = copies.Copy_temp_text_name;
  } else {
    try {
      auto lines = keeper::ReadFirstFields(keeper::ParameterKeeperPath(), 1);
      if (!lines.empty()) req.initialDir = lines[0];
    } catch (const std::exception&) {
      // No settings file: the dialog opens where the system chooses.
    }
  }
  req.title = " Select your dvi file !";
  req.filter = "DVD Image Files (*.dvi)|*.dvi";
  std::optional<std::string> chosen = vb::GetOpenFileNameA(req);
  if (!chosen) return std::nullopt;
  return chosen->substr(0, chosen->find('\0'));
}

}  // namespace

bool IsDiscImageFile(const std::string& winPath) {
  // A regular file only: a folder, a device or a pipe is never opened.
  if (winPath.empty() || !win::FileExists(winPath)) return false;
  try {
    win::File f = win::File::OpenRead(winPath);
    uint8_t s[16] = {};
    // The ISO 9660 primary volume descriptor at sector 16.
    if (f.ReadAt(int64_t(16) * 2048, s, 7) == 7 && s[0] == 1 && std::memcmp(s + 1, "CD001", 5) == 0 && s[6] == 1)
      return true;
    // The UDF anchor volume descriptor pointer at sector 256: tag 2, naming its own sector.
    if (f.ReadAt(int64_t(256) * 2048, s, 16) == 16 && s[0] == 2 && s[1] == 0 &&
        (uint32_t(s[12]) | uint32_t(s[13]) << 8 | uint32_t(s[14]) << 16 | uint32_t(s[15]) << 24) == 256)
      return true;
  } catch (const std::exception&) {
    // Unreadable: no image.
  }
  return false;
}

void SelectImageToCopy() {
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  std::optional<std::string> chosen = ChooseImage();
  if (!chosen) {
    session.DVD_copy_flag = vbFalse;
    return;
  }
  if (!IsDiscImageFile(*chosen)) {
    vb::MsgBox("Please choose an existing DVD image file!", vb::vbExclamation, "Message");
    session.DVD_copy_flag = vbFalse;
    return;
  }
  const std::string& path = *chosen;
  std::optional<std::string> stored = win::FindStoredName(path);
  std::string name = stored && win::FileExists(*stored) ? FileName(*stored) : std::string();
  std::string folder = path.substr(0, path.size() - std::min(path.size(), name.size()));
  if (!FolderFitsSettings(folder)) {
    session.DVD_copy_flag = vbFalse;
    return;
  }
  Production_console().ShowSessionImage(path);
  session.DVD_copy_file_name = path;
  session.DVD_copy_flag = vbTrue;
  copies.Copy_temp_text_name = folder;
  copies.Copy_file_open_flag = vbTrue;
  copies.Copy_temp_file_name = name;
}

QWidget* UDF_COPYForm::MakeWindow() { return new CopyWindow(this); }

void UDF_COPYForm::Build(QWidget* w) {
  w->setWindowTitle("Copy DVD image file");
  w->setFixedSize(480, 236);
  auto label = [&](int n, const char* caption, QWidget* parent, int x, int y, int width) {
    Label_[n] = new vb::Label(("Label" + std::to_string(n)).c_str(), caption, parent);
    Label_[n]->setGeometry(x, y, width, 22);
  };
  label(7, "Disc copies:", w, 16, 16, 90);
  Text1_ = new vb::TextBox("Text1", w);
  Text1_->setGeometry(110, 14, 60, 24);
  Text1_->SetText("1");
  UpDown1_ = new QScrollBar(Qt::Vertical, w);
  UpDown1_->setObjectName("UpDown1");
  UpDown1_->setGeometry(170, 14, 18, 24);
  // Up raises the count: the bar's value runs the other way.
  UpDown1_->setRange(-kMaxCopies, -1);
  UpDown1_->setValue(-1);
  QObject::connect(UpDown1_, &QScrollBar::valueChanged, [this](int v) { Text1_->SetText(std::to_string(-v)); });

  auto* frame = new QGroupBox("DVD Image information:", w);
  frame->setObjectName("Frame1");
  frame->setGeometry(12, 50, 360, 130);
  label(1, "File name:", frame, 12, 26, 80);
  label(2, "", frame, 96, 26, 256);
  label(3, "File path:", frame, 12, 60, 80);
  label(4, "", frame, 96, 60, 256);
  label(5, "File size:", frame, 12, 94, 80);
  label(6, "", frame, 96, 94, 256);
  for (int n : {2, 4, 6}) Label_[n]->setTextInteractionFlags(Qt::TextSelectableByMouse);

  Command1_ = new vb::CommandButton("Command1", "Browse", w);
  Command1_->setGeometry(384, 58, 84, 28);
  Command2_ = new vb::CommandButton("Command2", "OK", w);
  Command2_->setGeometry(292, 196, 84, 28);
  Command3_ = new vb::CommandButton("Command3", "Cancel", w);
  Command3_->setGeometry(384, 196, 84, 28);
  QObject::connect(Command1_, &QPushButton::clicked, [this] { Browse_Click(); });
  QObject::connect(Command2_, &QPushButton::clicked, [this] { OK_Click(); });
  QObject::connect(Command3_, &QPushButton::clicked, [this] { Cancel_Click(); });
}

void UDF_COPYForm::ShowImage(const std::string& path) {
  Label2()->SetCaption(FileName(path));
  Label4()->SetCaption(FolderOf(path));
}

void UDF_COPYForm::OnLoad() {
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  ProductionConsole& console = Production_console();
  if (copies.Copy_file_open_flag == vbTrue) {
    std::string last = console.LastImageName();
    if (!session.DVD_copy_file_name.empty() || !last.empty()) {
      if (session.DVD_copy_file_name.empty()) session.DVD_copy_file_name = last;
      if (last.empty()) console.SetLastImageName(last = session.DVD_copy_file_name);
      ShowImage(last);
    }
    Label6()->SetCaption(ImageSizeText(session.DVD_copy_file_name));
  } else {
    Label4()->SetCaption(copies.Copy_temp_text_name);
    Label2()->SetCaption(copies.Copy_temp_file_name);
    Label6()->SetCaption(copies.Copy_temp_file_size);
    session.DVD_copy_file_name = copies.Copy_temp_text_name + "\\" + copies.Copy_temp_file_name;
  }
  Text1()->SetText(DVD_KEL_main_state().Copy_number_keeper);
}

// Only OK arms a session: the pick stays in the dialog until then.
void UDF_COPYForm::Browse_Click() {
  std::optional<std::string> chosen = ChooseImage();
  if (!chosen || chosen->empty()) return;
  ShowImage(*chosen);
  Label6()->SetCaption(ImageSizeText(*chosen));
}

void UDF_COPYForm::OK_Click() {
  // OK rewrites the writing options and the main button that the job runs on.
  if (JobUnderWay()) {
    vb::MsgBox("The DVD image file can not be copied while a job is running!", vb::vbExclamation, "Message");
    return;
  }
  auto& copies = UDF_COPY_state();
  auto& session = Keep_copy_info_state();
  auto& props = Advanced_table_state();
  // The session writes the image the dialog shows, and only a disc image that
  // is there, in a sensible number of copies.
  const std::string shown = win::JoinPath(Label4()->Caption(), Label2()->Caption());
  const double n = CopyCount(Text1()->Text());
  if (Label2()->Caption().empty() || !IsDiscImageFile(shown) || n < 1 || n > kMaxCopies) {
    vb::MsgBox("Please choose an existing DVD image file and 1 to 1000 disc copies!", vb::vbExclamation, "Message");
    return;
  }
  if (!FolderFitsSettings(Label4()->Caption())) return;
  props.DVD_write_flag_M = vbFalse;
  props.temp_check1 = 0;
  props.temp_check2 = 0;
  props.temp_check3 = 2;
  Main_window_controls().SetStopEnabled(true);
  Main_window_controls().SetMainButtonCaption("Copy");
  copies.Copy_temp_text_name = Label4()->Caption();
  copies.Copy_temp_file_name = Label2()->Caption();
  copies.Copy_temp_file_size = Label6()->Caption();
  copies.Copy_file_open_flag = vbFalse;
  DVD_KEL_main_state().Copy_number_keeper = Text1()->Text();
  session.DVD_copy_file_name = shown;
  // The image window's empty name takes the chosen image, as a choice did.
  if (Production_console().LastImageName().empty()) Production_console().SetLastImageName(shown);
  copies.Copy_dvd_disc_mum = int32_t(n);
  copies.Copy_dvd_disc_mum_keep = int32_t(n);
  session.DVD_copy_flag = vbTrue;
  copies.real_copy_num = 0;
  Unload();
}

// The station stays as it was: a session armed before stays armed.
void UDF_COPYForm::Cancel_Click() { Unload(); }
