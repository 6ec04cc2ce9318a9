/*
 * Runs the tabbed dialog in which the operator sets the encoding, logo, copy and disc options of a
 * job. Build creates the controls and attaches their handlers; a load then fills them from the
 * settings file or, after an OK, from the temp_ members. Setting a control can run its handler,
 * which may change other controls and write job state at once, so the order of the assignments
 * matters. ApplyProperties stores the remaining choices, plans the video bit rate and patches the
 * encoder's project file. While a job runs the inputs are locked, at load and by a timer.
 */
#include "settings/Advanced_table.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "common/job_activity.h"
#include "common/job_members.h"
#include "common/keeper_file.h"
#include "common/main_window_state.h"
#include "common/stage_report.h"
#include "formats/val.h"
#include "platform/vb_app.h"
#include "platform/vb_msgbox.h"
#include "settings/Logo_choice.h"
#include "settings/bitrate_planner.h"
#include "settings/dialog_rows.h"
#include "settings/project_patch.h"

namespace {

const char kZeroTimeMessage[] = "Encoding time can not be 00:00:00, please change!";
const char kCopiesMessage[] = "Please enter 1 to 1000 disc copies!";
constexpr int kMaxCopies = 1000;

// Marks wrong_letter for every character typed into a time field (backspace
// too). A non-digit empties the field, as the field's change handling would:
// done here, since a full field would not change at all.
class DigitKeyWatch : public QObject {
public:
  explicit DigitKeyWatch(QObject* parent) : QObject(parent) {}

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const QString t = k->text();
      // Backspace is recognised by its key, since its text is a control character that the
      // printable test below would pass over.
      bool typed = k->key() == Qt::Key_Backspace;
      bool digit = false;
      if (!typed && !t.isEmpty() && t[0].isPrint()) {
        typed = true;
        digit = t[0].unicode() >= u'0' && t[0].unicode() <= u'9';
      }
      if (typed) {
        // The change handlers of the time fields read this flag and empty their field while it is
        // set; a typed digit clears it again.
        Advanced_table().wrong_letter = ToFlag(!digit);
        // Backspace counts as a non-digit, so it clears the whole field and not one character.
        // Returning true swallows the key before the field sees it.
        if (!digit) {
          // The cast holds because the filter is installed on the three time fields only, which
          // are all vb::TextBox.
          static_cast<vb::TextBox*>(o)->SetText("");
          return true;
        }
      }
    }
    return QObject::eventFilter(o, e);
  }
};

// The numeric value of a field's first two characters (an empty field is 0).
int FieldValue(const vb::TextBox* box) { return static_cast<int>(Val(box->Text().substr(0, 2))); }

// 7 becomes "07" and 12 stays "12"; the time text is later cut at fixed places and needs this
// width.
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// CLng of a copies text: nearest whole number, a half to the even neighbour;
// a text that is no number, or a number beyond 32 bits, counts as 0.
int32_t CopiesCount(const std::string& text) {
  // "2.5" gives 2 and "3.5" gives 4.
  const double v = std::nearbyint(Val(text));
  // Written as a negated range test so that a NaN fails it too; casting a value outside the range
  // would be undefined.
  if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(v);
}

// What the dialog's load and its box and option handlers write into the job:
// the members that Cancel leaves as they are.
struct HandlerEffects {
  double audioFormat;
  Flag preview, logoMenu, startReady, writeOnly, writeFlag, loop;
  std::string tvSetting, setTime, playMode, discSize, audioMode;

  // Reads the members in the order in which the struct declares its fields. The braces fill by
  // position, so two flags swapped here would still compile and Restore would write each into the
  // other's place.
  static HandlerEffects Take() {
    const DVD_KEL_mainState& m = DVD_KEL_main_state();
    const Advanced_tableState& a = Advanced_table_state();
    const Confirm_messageState& c = Confirm_message_state();
    return {m.AudioFormat,       m.Preview_flag,       m.DVD_Menu_activity, m.Start_ready,
            m.write_only_flag,   a.DVD_write_flag_M,   a.DVD_LOOP_Value,    a.TV_setting,
            a.Advanced_Set_time, c.Play_mode_message,  c.Disc_size_message, c.Audio_mode_message};
  }
  // Writes the members directly and touches no control, so no handler runs: the dialog keeps
  // showing the loaded values while the job keeps its own.
  void Restore() const {
    DVD_KEL_mainState& m = DVD_KEL_main_state();
    Advanced_tableState& a = Advanced_table_state();
    Confirm_messageState& c = Confirm_message_state();
    m.AudioFormat = audioFormat;
    m.Preview_flag = preview;
    m.DVD_Menu_activity = logoMenu;
    m.Start_ready = startReady;
    m.write_only_flag = writeOnly;
    a.DVD_write_flag_M = writeFlag;
    a.DVD_LOOP_Value = loop;
    a.TV_setting = tvSetting;
    a.Advanced_Set_time = setTime;
    c.Play_mode_message = playMode;
    c.Disc_size_message = discSize;
    c.Audio_mode_message = audioMode;
  }
};

}  // namespace

// The three states of a check box: 0 clear, 1 ticked, 2 greyed. Any other number, such as -1 or
// 1.5, becomes 0.
int CheckValue(double v) { return v == 0 || v == 1 || v == 2 ? static_cast<int>(v) : 0; }

std::string JobSummaryText(const std::string& setTime, const std::string& audioMode, int32_t videoBitRate,
                           const std::string& discSize) {
  return " Encoding time: " + setTime + "      Audio mode: " + audioMode + "      Bit rate: " +
         BitRateText(videoBitRate) + " MPBS" + "      Disc size: " + discSize + "GB";
}

bool PropertiesLocked() { return JobUnderWay(); }

void Advanced_tableForm::Build(QWidget* w) {
  w->setWindowTitle("Properties");
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* outer = new QVBoxLayout(w);
  SSTab1_ = new QTabWidget(w);
  SSTab1_->setObjectName("SSTab1");
  outer->addWidget(SSTab1_);

  // --- "Encoder Parameter" ---------------------------------------------------------
  auto* encoder = new QWidget;
  auto* eg = new QGridLayout(encoder);
  auto* video = new QGroupBox("Video", encoder);
  video->setObjectName("Frame1");
  auto* vg = new QGridLayout(video);
  vg->addWidget(new vb::Label("Label1", "Video Setting: ", video), 0, 0);
  Option_[1] = new vb::OptionButton("Option1", "NTSC", video);
  Option_[2] = new vb::OptionButton("Option2", "PAL", video);
  vg->addWidget(Option_[1], 0, 1);
  vg->addWidget(Option_[2], 0, 2);
  vg->addWidget(new vb::Label("Label3", "Resolution:", video), 1, 0);
  Label4_ = new vb::Label("Label4", "720 x 480", video);
  vg->addWidget(Label4_, 1, 1, 1, 2);
  vg->addWidget(new vb::Label("Label5", "Bit Rate:", video), 2, 0);
  Label6_ = new vb::Label("Label6", "", video);
  vg->addWidget(Label6_, 2, 1, 1, 2);
  eg->addWidget(video, 0, 0);

  auto* audio = new QGroupBox("Audio", encoder);
  audio->setObjectName("Frame2");
  auto* ag = new QGridLayout(audio);
  ag->addWidget(new vb::Label("Label2", "Format: ", audio), 0, 0);
  Option_[3] = new vb::OptionButton("Option3", "PCM", audio);
  Option_[4] = new vb::OptionButton("Option4", "Dolby Digital", audio);
  ag->addWidget(Option_[3], 0, 1);
  ag->addWidget(Option_[4], 1, 1);
  ag->setRowStretch(2, 1);
  eg->addWidget(audio, 0, 1);

  auto* time = new QGroupBox("Encoding Time", encoder);
  time->setObjectName("Frame3");
  auto* tg = new QGridLayout(time);
  const char* textIds[] = {"", "Text1", "Text2", "Text3"};
  const char* upIds[] = {"", "", "UpDown2", "UpDown3", "UpDown4"};
  const char* legend[] = {"", "H", "M", "S"};
  // One watch serves all three time fields and is deleted with the window.
  auto* keys = new DigitKeyWatch(w);
  for (int n = 1; n <= 3; ++n) {
    Text_[n] = new vb::TextBox(textIds[n], time);
    Text_[n]->setMaxLength(2);
    Text_[n]->setFixedWidth(Text_[n]->fontMetrics().horizontalAdvance("000") + 12);
    Text_[n]->SetText(n == 1 ? "02" : "00");
    Text_[n]->installEventFilter(keys);
    // The up-down numbers run one ahead of the text fields, because UpDown1 belongs to the disc
    // copies: Text1 pairs with UpDown2. Hours go from 0 to 2, minutes and seconds from 0 to 59.
    UpDown_[n + 1] = new UpDown(upIds[n + 1], 0, n == 1 ? 2 : 59, 0, time);
    auto* cell = new QHBoxLayout;
    cell->setSpacing(1);
    cell->addWidget(Text_[n]);
    cell->addWidget(UpDown_[n + 1]);
    tg->addLayout(cell, 0, 2 * n - 2);
    if (n < 3) tg->addWidget(new QLabel(":", time), 0, 2 * n - 1);
    auto* l = new QLabel(legend[n], time);
    l->setAlignment(Qt::AlignHCenter);
    tg->addWidget(l, 1, 2 * n - 2);
  }
  tg->setColumnStretch(6, 1);
  eg->addWidget(time, 1, 0);

  auto* board = new QGroupBox("Encoder Board Type", encoder);
  board->setObjectName("Frame4");
  auto* bl = new QVBoxLayout(board);
  Label11_ = new vb::Label("Label11", "", board);
  Label11_->setFont(vb::BoldFont(Label11_->font().pointSizeF()));
  Label11_->setAlignment(Qt::AlignCenter);
  bl->addWidget(Label11_);
  eg->addWidget(board, 1, 1);
  SSTab1_->addTab(encoder, "Encoder Parameter");

  // --- "DVD Parameter" -----------------------------------------------------------
  auto* dvd = new QWidget;
  auto* dg = new QGridLayout(dvd);
  auto* logo = new QGroupBox(dvd);
  logo->setObjectName("Frame5");
  auto* lg = new QHBoxLayout(logo);
  Check_[5] = new vb::CheckBox("Check5", "Add Logo", logo);
  Command3_ = new vb::CommandButton("Command3", "Logo", logo);
  lg->addWidget(Check_[5]);
  lg->addStretch(1);
  lg->addWidget(Command3_);
  dg->addWidget(logo, 0, 0);

  auto* region = new QGroupBox(dvd);
  region->setObjectName("Frame6");
  auto* rg = new QHBoxLayout(region);
  rg->addWidget(new vb::Label("Label8", "Region Code:", region));
  Combo3_ = new vb::ComboBox("Combo3", region);
  Combo3_->setEditable(false);
  rg->addWidget(Combo3_);
  rg->addStretch(1);
  dg->addWidget(region, 0, 1);

  auto* copies = new QGroupBox(dvd);
  copies->setObjectName("Frame7");
  auto* cg = new QGridLayout(copies);
  cg->addWidget(new vb::Label("Label7", "Disc copies:", copies), 0, 0);
  Text_[4] = new vb::TextBox("Text4", copies);
  Text_[4]->SetText("1");
  Text_[4]->setFixedWidth(Text_[4]->fontMetrics().horizontalAdvance("00000") + 12);
  UpDown_[1] = new UpDown("UpDown1", 1, kMaxCopies, 1, copies);
  auto* copyCell = new QHBoxLayout;
  copyCell->setSpacing(1);
  copyCell->addWidget(Text_[4]);
  copyCell->addWidget(UpDown_[1]);
  copyCell->addStretch(1);
  cg->addLayout(copyCell, 0, 1, 1, 3);
  Check_[4] = new vb::CheckBox("Check4", "Preview before writing", copies);
  cg->addWidget(Check_[4], 1, 0, 1, 4);
  cg->addWidget(new vb::Label("Label9", "DVD-R disc options:", copies), 2, 0);
  Check_[1] = new vb::CheckBox("Check1", "Test", copies);
  Check_[2] = new vb::CheckBox("Check2", "Write", copies);
  Check_[3] = new vb::CheckBox("Check3", "Verify", copies);
  for (int n = 1; n <= 3; ++n) cg->addWidget(Check_[n], 2, n);
  dg->addWidget(copies, 1, 0, 1, 2);

  dg->addWidget(OptionPair(dvd, "Frame8", "Label10", "Play Mode:", &Option_[5], "Option5", "Single play",
                           &Option_[6], "Option6", "Loop"),
                2, 0);
  dg->addWidget(OptionPair(dvd, "Frame9", "Label12", "DVD-R Media:", &Option_[7], "Option7", "3.9GB",
                           &Option_[8], "Option8", "4.7GB"),
                2, 1);
  SSTab1_->addTab(dvd, "DVD Parameter");

  outer->addLayout(OkCancelRow(w, &Command1_, &Command2_));

  // Design state: NTSC, PCM, Loop and 4.7GB; Verify greyed, Preview ticked.
  Option_[2]->setEnabled(false);
  // Done before the handlers are attached below, so these starting values write nothing into the
  // job state.
  for (int n : {1, 3, 6, 8}) Option_[n]->setChecked(true);
  Check_[3]->SetValue(2);
  Check_[4]->SetValue(1);
  Check_[5]->setEnabled(false);
  ShowBitRate();

  // Handlers, also run when code changes a value.
  Option_[1]->OnClick = [this] { SelectNtsc(); };
  Option_[2]->OnClick = [this] { SelectPal(); };
  Option_[3]->OnClick = [this] { SelectPcmAudio(); };
  Option_[4]->OnClick = [this] { SelectDolbyDigitalAudio(); };
  Check_[1]->OnClick = [this] { ApplyTestOption(); };
  Check_[2]->OnClick = [this] { ApplyWriteOption(); };
  Check_[3]->OnClick = [this] { ApplyVerifyOption(); };
  Check_[4]->OnClick = [this] { ApplyPreviewOption(); };
  Check_[5]->OnClick = [this] { ApplyAddLogoOption(); };
  QObject::connect(Text_[1], &QLineEdit::textChanged, w, [this] { ClampEncodingHours(); });
  QObject::connect(Text_[2], &QLineEdit::textChanged, w, [this] { NormalizeEncodingMinutes(); });
  QObject::connect(Text_[3], &QLineEdit::textChanged, w, [this] { NormalizeEncodingSeconds(); });
  UpDown_[1]->OnChange = [this] { CopyDiscCopiesSpin(); };
  // n is captured by value, so each button keeps its own number after the loop ends.
  for (int n = 2; n <= 4; ++n) UpDown_[n]->OnChange = [this, n] { CopyTimeSpin(n); };
  QObject::connect(Command1_, &QPushButton::clicked, w, [this] { ApplyProperties(); });
  QObject::connect(Command2_, &QPushButton::clicked, w, [this] { CancelProperties(); });
  QObject::connect(Command3_, &QPushButton::clicked, w, [this] { ShowLogoDialog(); });

  // A job that starts while the dialog is open locks it at once.
  lockWatch_ = new vb::Timer(100, false, w);
  lockWatch_->OnTick = [this] { FollowMainButton(); };
  // Fixed, and as large as the captions need (the board name comes at load).
  outer->setSizeConstraint(QLayout::SetFixedSize);
}

void Advanced_tableForm::OnLoad() {
  LoadPropertiesDialog();
  // Started after the load, which has set locked_ by then, so the first tick compares with a state
  // that was really applied.
  lockWatch_->SetEnabled(true);
}

// The one place that enables or greys the inputs. Command2 is left out, so the dialog can still be
// cancelled while a job runs.
void Advanced_tableForm::ApplyInputLock(bool locked) {
  locked_ = locked;
  Command1_->setEnabled(!locked);
  Command3_->setEnabled(!locked);
  // Option 2, PAL, stays greyed in both states, although a load may still select it.
  for (int n = 1; n <= 8; ++n) Option_[n]->setEnabled(!locked && n != 2);
  for (int n = 1; n <= 4; ++n) Check_[n]->setEnabled(!locked);
  // "Add Logo" only while a logo sample exists.
  Check_[5]->setEnabled(!locked && temp_check5_Enable);
  for (int n = 1; n <= 4; ++n) {
    Text_[n]->setEnabled(!locked);
    UpDown_[n]->setEnabled(!locked);
  }
  Combo3_->setEnabled(!locked);
}

// Locks the open dialog when a job starts and frees it when the job is over.
void Advanced_tableForm::FollowMainButton() {
  const bool locked = PropertiesLocked();
  // Acts on a change only, so the ticks in between leave the controls alone.
  if (locked != locked_) ApplyInputLock(locked);
}

void Advanced_tableForm::ShowBitRate() {
  Label6_->SetCaption(BitRateText(DVD_KEL_main_state().VideoBitRate) + " MPBS");
}

void Advanced_tableForm::LoadPropertiesDialog() {
  DVD_KEL_mainState& m = DVD_KEL_main_state();
  wrong_letter = vbFalse;  // a key typed before the last close must not empty the restored fields
  const bool locked = PropertiesLocked();
  ApplyInputLock(locked);
  // The controls take their values through their handlers; a job under way
  // keeps its own (a "Write" box ticked here would send "Start" back to the
  // confirmation).
  const std::optional<HandlerEffects> job = locked ? std::optional(HandlerEffects::Take()) : std::nullopt;

  // The running job's members must be saved before this point, since the assignments from here on
  // can run handlers that overwrite them.
  Text_[4]->SetText(m.Write_number_keeper);
  Label11_->SetCaption(m.Encoder_board_type);

  for (const char* r : {"1", "2", "3", "4", "5", "6", "ALL"}) Combo3_->AddItem(r);
  Combo3_->SetText("ALL");
  // A kept region that is not in the list is passed over, which leaves "ALL" selected.
  if (Combo3_->findText(vb::Q(Set_region_code_state().keep_region_code1)) >= 0)
    Combo3_->SetText(Set_region_code_state().keep_region_code1);

  // ApplyProperties sets this flag. From then on the temp_ members are the source, and they also
  // hold the time and the ticks, which the settings branch does not read from the file.
  if (advanced_ok_flag == vbFalse)
    LoadFromSettingsFile();
  else
    LoadFromMembers();

  // QueryUnload judges this text, so it has to match the fields just loaded. The settings branch
  // sets no time field and so leaves Build's 02:00:00.
  Advanced_Set_time = TimeFromFields();
  ShowBitRate();
  // Comes last because the lines above, the one for Advanced_Set_time included, also write members
  // that a running job must keep.
  if (job) job->Restore();
}

void Advanced_tableForm::LoadFromSettingsFile() {
  // Lines 3 to 7, each compared by its value as exact text.
  std::vector<std::string> kept;
  try {
    // A read that throws leaves the list empty, so the size test below fails and the load still
    // goes on.
    kept = keeper::ReadFirstFields(keeper::ParameterKeeperPath(), 7);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "strell-dvd: Properties: %s\n", e.what());
  }
  if (kept.size() == 7) {
    const bool single = kept[3] == "1", disc39 = kept[4] == "1", ntsc = kept[5] == "1", pcm = kept[6] == "1";
    if (Combo3_->findText(vb::Q(kept[2])) >= 0) Combo3_->SetText(kept[2]);
    Option_[single ? 5 : 6]->SetValue(true);
    // Options 5 to 8 have no click handler, so play mode and disc size reach the job state only by
    // explicit assignments like these.
    DVD_LOOP_Value = ToFlag(Option_[5]->Value());
    Confirm_message_state().Play_mode_message = single ? "Single play" : "Loop";
    Option_[disc39 ? 7 : 8]->SetValue(true);
    Confirm_message_state().Disc_size_message = disc39 ? "3.9" : "4.7";
    Option_[ntsc ? 1 : 2]->SetValue(true);
    Label4_->SetCaption(ntsc ? "720 x 480" : "720 x 576");
    // "PAL " carries a blank that makes it as long as "NTSC"; a comparison with this member has to
    // include it.
    TV_setting = ntsc ? "NTSC" : "PAL ";
    Option_[pcm ? 3 : 4]->SetValue(true);
    DVD_KEL_main_state().AudioFormat = pcm ? 0 : 1;
    Confirm_message_state().Audio_mode_message = pcm ? "PCM" : "AC-3";
  }
  // Otherwise the file went missing or short after start-up: the options keep
  // their design state.
  Check_[1]->SetValue(0);
  Check_[2]->SetValue(0);
  Check_[3]->SetValue(2);
  Check_[4]->SetValue(1);
  Check_[5]->SetValue(CheckValue(temp_check5));
}

void Advanced_tableForm::LoadFromMembers() {
  // The kept text has the form HH:MM:SS and is cut at 0, 3 and 6: "01:30:00" gives "01", "30" and
  // "00". The length tests below matter because substr throws when its start lies beyond the end.
  Text_[1]->SetText(temp_set_time.substr(0, 2));
  Text_[2]->SetText(temp_set_time.size() > 3 ? temp_set_time.substr(3, 2) : "");
  Text_[3]->SetText(temp_set_time.size() > 6 ? temp_set_time.substr(6, 2) : "");
  Check_[1]->SetValue(CheckValue(temp_check1));
  // Write and Preview exclude each other; if both were kept, Preview wins and Write is loaded
  // clear.
  Check_[2]->SetValue(temp_check4 == 1 ? 0 : CheckValue(temp_check2));
  // Must follow Write: the handler of Write sets this box itself, and ApplyVerifyOption turns it
  // back to greyed unless Write is ticked.
  Check_[3]->SetValue(CheckValue(temp_check3));
  Check_[4]->SetValue(CheckValue(temp_check4));
  Check_[5]->SetValue(CheckValue(temp_check5));
  // Entry 0 is a filler, so that the index equals the option's number.
  const Flag kept[9] = {0, temp_Option1, temp_Option2, temp_Option3, temp_Option4,
                        temp_Option5, temp_Option6, temp_Option7, temp_Option8};
  for (int n = 1; n <= 8; ++n) Option_[n]->SetValue(kept[n] != vbFalse);
}

std::string Advanced_tableForm::TimeFromFields() {
  // Joins the fields as they stand: "1", "" and "5" give "1::5". Code that cuts the result at
  // fixed places needs NormalizeTimeFieldsForOk to have run first.
  return Text_[1]->Text() + ":" + Text_[2]->Text() + ":" + Text_[3]->Text();
}

bool Advanced_tableForm::QueryUnload() {
  // Tests the time last taken over, not what the fields hold now. Returning false keeps the dialog
  // open, and the main button is disabled along with it.
  if (Advanced_Set_time != "00:00:00") return true;
  vb::MsgBox(kZeroTimeMessage, vb::vbOKOnly);
  Main_window_controls().SetMainButtonEnabled(false);
  return false;
}

void Advanced_tableForm::ShowLogoDialog() { Logo_choice().Show(); }

// --- Options ------------------------------------------------------------------------

void Advanced_tableForm::SelectNtsc() {
  // The option is read, not assumed to be set, because a load can also run this handler by
  // clearing it.
  const bool ntsc = Option_[1]->Value();
  Label4_->SetCaption(ntsc ? "720 x 480" : "720 x 576");
  TV_setting = ntsc ? "NTSC" : "PAL ";
}

void Advanced_tableForm::SelectPal() {
  const bool pal = Option_[2]->Value();
  Label4_->SetCaption(pal ? "720 x 576" : "720 x 480");
  TV_setting = pal ? "PAL " : "NTSC";
}

void Advanced_tableForm::SelectPcmAudio() {
  // Acts only when the option is set. A cleared option writes nothing, so the result does not
  // depend on which handler of the pair runs last.
  if (Option_[3]->Value()) DVD_KEL_main_state().AudioFormat = 0;
}

void Advanced_tableForm::SelectDolbyDigitalAudio() {
  if (Option_[4]->Value()) DVD_KEL_main_state().AudioFormat = 1;
}

// --- Check boxes ---------------------------------------------------------------------

// Any ticked writing action counts, whichever handler ran last.
void Advanced_tableForm::UpdateWriteFlag() {
  // Compares with 1, so a greyed box, value 2, does not count as ticked. Verify is left out
  // because it needs Write, which is counted already.
  DVD_write_flag_M = ToFlag(Check_[1]->Value() == 1 || Check_[2]->Value() == 1 || Check_[4]->Value() == 1);
}

void Advanced_tableForm::ApplyTestOption() {
  if (Check_[1]->Value() == 1) Check_[4]->SetValue(0);
  UpdateWriteFlag();
}

void Advanced_tableForm::ApplyWriteOption() {
  DVD_KEL_mainState& m = DVD_KEL_main_state();
  if (Check_[2]->Value() == 1) {
    // Clearing Preview runs ApplyPreviewOption, whose clearing branch changes no other box, so the
    // two handlers cannot keep calling each other.
    Check_[4]->SetValue(0);
    UpdateWriteFlag();
    m.Start_ready = vbFalse;
    // Takes Verify from greyed to clear, which makes it a real choice. This holds only because
    // Write is ticked by now; otherwise ApplyVerifyOption would grey it again.
    Check_[3]->SetValue(0);
  } else {
    UpdateWriteFlag();
    Check_[3]->SetValue(2);
    // With Test still ticked the flag keeps its value.
    if (Check_[1]->Value() != 1) m.write_only_flag = vbFalse;
  }
}

// "Verify" only goes with "Write": without it the box falls back to greyed.
void Advanced_tableForm::ApplyVerifyOption() {
  if (Check_[2]->Value() != 1) Check_[3]->SetValue(2);
}

void Advanced_tableForm::ApplyPreviewOption() {
  DVD_KEL_mainState& m = DVD_KEL_main_state();
  if (Check_[4]->Value() == 1) {
    // The handler of Write then greys Verify as well, so ticking Preview resets all three disc
    // boxes.
    Check_[2]->SetValue(0);
    Check_[1]->SetValue(0);
    UpdateWriteFlag();
    m.Preview_flag = vbTrue;
  } else {
    UpdateWriteFlag();
    m.Preview_flag = vbFalse;
  }
}

// A tick kept from an earlier run gives no logo menu once every sample is
// gone: the writers would find no slot files.
void Advanced_tableForm::ApplyAddLogoOption() {
  bool sample = false;
  for (int n = 1; n <= 10 && !sample; ++n) sample = LogoSlotPresent(n);
  DVD_KEL_main_state().DVD_Menu_activity = ToFlag(Check_[5]->Value() == 1 && sample);
}

// --- Time fields and up-down buttons ---------------------------------------------------

void Advanced_tableForm::ClampEncodingHours() {
  // Changing the text here runs this handler again from within itself. That ends by itself,
  // because a QLineEdit sends no textChanged for a text that stays the same.
  if (wrong_letter) Text_[1]->SetText("");
  const int v = FieldValue(Text_[1]);
  // Anything from 3 to 99 becomes the upper limit, so "7" turns into "02".
  if (v > 2) Text_[1]->SetText("02");
  // Brings the up-down to the typed value, so that its next step starts from there.
  UpDown_[2]->Follow(FieldValue(Text_[1]));
}

void Advanced_tableForm::NormalizeEncodingMinutes() {
  if (wrong_letter) Text_[2]->SetText("");
  const int v = FieldValue(Text_[2]);
  if (v > 59) {
    // The excess goes into the hours: 01 with 75 minutes becomes 02 with 15. Two characters give
    // 99 at most, so one subtraction is enough. A sum above 2 hours is cut back by
    // ClampEncodingHours when the hour field changes.
    Text_[2]->SetText(TwoDigits(v - 60));
    const int hours = static_cast<int>(Val(Text_[1]->Text())) + 1;
    Text_[1]->SetText("0" + std::to_string(hours % 10));
  }
  UpDown_[3]->Follow(FieldValue(Text_[2]));
}

void Advanced_tableForm::NormalizeEncodingSeconds() {
  if (wrong_letter) Text_[3]->SetText("");
  const int v = FieldValue(Text_[3]);
  if (v > 59) {
    Text_[3]->SetText(TwoDigits(v - 60));
    // May carry on through the minutes: with 00:59 and 80 seconds the seconds become "20" and the
    // minutes "60", whose own handler makes them "00" and raises the hours to "01".
    Text_[2]->SetText(TwoDigits(FieldValue(Text_[2]) + 1));
  }
  UpDown_[4]->Follow(FieldValue(Text_[3]));
}

void Advanced_tableForm::CopyTimeSpin(int n) {
  // Up-down n belongs to text field n - 1, and its range keeps the value to two digits.
  Text_[n - 1]->SetText(TwoDigits(UpDown_[n]->Value()));
}

void Advanced_tableForm::CopyDiscCopiesSpin() { Text_[4]->SetText(std::to_string(UpDown_[1]->Value())); }

// Each field becomes two digits within its range, whatever was typed or
// pasted: one digit gets a "0" in front, a field without a leading digit
// takes the default (hours "02", minutes and seconds "00").
void Advanced_tableForm::NormalizeTimeFieldsForOk() {
  // Cleared first, since the change handlers would otherwise empty every field that is filled
  // below.
  wrong_letter = vbFalse;
  const int limits[] = {0, 2, 59, 59};
  for (int n = 1; n <= 3; ++n) {
    const std::string t = Text_[n]->Text();
    if (t.empty() || t[0] < '0' || t[0] > '9') {
      Text_[n]->SetText(n == 1 ? "02" : "00");
      continue;
    }
    // A second character that is no digit is ignored, so "5x" counts as 5. The limit then applies:
    // 5 gives "05" in the minutes but "02" in the hours.
    int v = t.size() > 1 && t[1] >= '0' && t[1] <= '9' ? (t[0] - '0') * 10 + (t[1] - '0') : t[0] - '0';
    if (v > limits[n]) v = limits[n];
    Text_[n]->SetText(TwoDigits(v));
  }
}

// --- OK ------------------------------------------------------------------------------

void Advanced_tableForm::ApplyProperties() {
  // Never while a job runs: the planner would free the main button.
  if (PropertiesLocked()) {
    // A job may have started since the last tick of the timer; the lock is applied here without
    // waiting for the next one.
    ApplyInputLock(true);
    return;
  }
  // Before anything changes: the job would ask for "Disc:1 of 0" and go on
  // writing at every "Yes".
  if (const int32_t n = CopiesCount(Text_[4]->Text()); n < 1 || n > kMaxCopies) {
    vb::MsgBox(kCopiesMessage, vb::vbExclamation, "Message");
    // The copies field is on the second tab, which must be in front before the field can take the
    // focus.
    SSTab1_->setCurrentIndex(1);
    Text_[4]->setFocus();
    Text_[4]->selectAll();
    return;
  }
  DVD_KEL_mainState& m = DVD_KEL_main_state();
  MainWindowControls& w = Main_window_controls();
  if (w.MainButtonCaption() == "Record") {
    // Asked before OK stores anything, so "No" leaves the dialog open with its entries as they
    // are.
    if (vb::MsgBox("Do you want to start new job?", vb::vbYesNo) != vb::vbYes) return;
    m.New_job_begin = vbFalse;
    m.Start_ready = vbFalse;
    w.SetStopEnabled(false);
    m.write_only_flag = vbFalse;
    w.SetMainButtonCaption("New job");
  }
  if (w.MainButtonCaption() == "Copy") {
    m.Start_ready = vbFalse;
    m.New_job_begin = vbFalse;
    w.SetStopEnabled(false);
    w.SetMainButtonCaption("New job");
    Keep_copy_info_state().DVD_copy_flag = vbFalse;
  }
  // Drops an armed image copy whatever the main button says.
  Keep_copy_info_state().DVD_copy_flag = vbFalse;

  m.Write_number_keeper = Text_[4]->Text();
  // Cannot be 0 here, since the same text passed the range test above. The text is kept as typed,
  // so "2.5" stays in the field's keeper while the count is 2.
  UDF_COPY_state().Copy_dvd_disc_mum_new = CopiesCount(m.Write_number_keeper);
  UDF_COPY_state().Copy_dvd_disc_mum_keep_new = UDF_COPY_state().Copy_dvd_disc_mum_new;
  UDF_COPY_state().real_copy_num_new = 0;
  Set_region_code_state().keep_region_code1 = Combo3_->Text();

  // Has to come before the time is joined: the cuts at 0, 3 and 6 in the plan below and at the
  // next load rely on two digits per field.
  NormalizeTimeFieldsForOk();
  Advanced_Set_time = TimeFromFields();
  temp_set_time = Advanced_Set_time;
  // Makes the next load read the temp_ members, which are all filled in this procedure.
  advanced_ok_flag = vbTrue;

  temp_check1 = static_cast<int16_t>(Check_[1]->Value());
  temp_check2 = static_cast<int16_t>(Check_[2]->Value());
  temp_check3 = static_cast<int16_t>(Check_[3]->Value());
  temp_check4 = static_cast<int16_t>(Check_[4]->Value());
  temp_check5 = Check_[5]->Value();

  const bool single = Option_[5]->Value();
  DVD_LOOP_Value = ToFlag(single);
  Confirm_message_state().Play_mode_message = single ? "Single play" : "Loop";
  const std::string disc = Option_[7]->Value() ? "3.9" : "4.7";
  Confirm_message_state().Disc_size_message = disc;
  Flag* kept[9] = {nullptr, &temp_Option1, &temp_Option2, &temp_Option3, &temp_Option4,
                   &temp_Option5, &temp_Option6, &temp_Option7, &temp_Option8};
  for (int n = 1; n <= 8; ++n) *kept[n] = ToFlag(Option_[n]->Value());

  // Stores the durations in the job and returns their sum in seconds: "01:30:05" gives 3600 + 1800
  // + 5 = 5405. It reads Advanced_Set_time at each call, so it has to run again whenever that text
  // changes.
  auto plan = [this, &m] {
    m.VideoPreference = 4;
    m.Duration_H = static_cast<int32_t>(Val(Advanced_Set_time.substr(0, 2)) * 3600);
    m.Duration_M = static_cast<int32_t>(Val(Advanced_Set_time.substr(3, 2)) * 60);
    m.Duration_S = static_cast<int32_t>(Val(Advanced_Set_time.substr(6, 2)));
    return static_cast<double>(m.Duration_H) + m.Duration_M + m.Duration_S;
  };
  const std::string audio = m.AudioFormat == 0 ? "PCM" : "AC-3";
  Confirm_message_state().Audio_mode_message = audio;
  AdjustVideoBitRate(plan(), "NTSC", audio, disc);
  // When the planner leaves this flag set, the time is read from the fields again and planned a
  // second time, so that the durations and the bit rate match what the dialog shows. The flag is
  // cleared before that second pass.
  if (EncodingTimeClamped) {
    EncodingTimeClamped = vbFalse;
    Advanced_Set_time = TimeFromFields();
    temp_set_time = Advanced_Set_time;
    AdjustVideoBitRate(plan(), "NTSC", audio, disc);
  }

  // The encoder would record with the old settings: say so on the work-status line.
  try {
    const int32_t rc = PatchProjectFile(ProjectFilePath(), {.audioFormat = static_cast<int32_t>(m.AudioFormat),
                                                            .videoBitrate = m.VideoBitRate,
                                                            .videoPreference = static_cast<int32_t>(m.VideoPreference)});
    // A failed patch, told by a code or by an exception, is only reported; the properties stay
    // stored and the dialog goes on to close.
    if (rc != 0) Stages().SetWorkStatus("Error: " + ProjectFilePath() + " was not patched (" + std::to_string(rc) + ")");
  } catch (const std::exception& e) {
    Stages().SetWorkStatus(std::string("Error: ") + e.what());
  }

  ShowBitRate();
  // The next load passes this to ApplyInputLock, which decides from it whether "Add Logo" can be
  // used.
  temp_check5_Enable = Check_[5]->isEnabled();
  w.SetJobSummary(JobSummaryText(Advanced_Set_time, audio, m.VideoBitRate, disc));

  // The same test as in QueryUnload, made first so that the message appears once. With a zero time
  // the choices are already stored, but the dialog stays open and the main button is disabled
  // until the time is changed.
  if (Advanced_Set_time != "00:00:00") {
    Unload();
    return;
  }
  vb::MsgBox(kZeroTimeMessage, vb::vbOKOnly);
  w.SetMainButtonEnabled(false);
}
