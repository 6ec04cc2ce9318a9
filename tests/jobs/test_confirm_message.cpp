// The job confirmation shows the job's parameters and reports Yes or No.
#include "common/job_members.h"
#include "common/main_window_state.h"
#include "common/settings_state.h"
#include "console/Confirm_message.h"
#include "strell_test.h"

namespace {

class ConfirmMessage : public StrellTest {};

TEST_F(ConfirmMessage, ShowsTheParametersAndReportsTheAnswer) {
  struct Case {
    Flag menu;
    int button;
    const char* logoLine;
  } cases[] = {{vbTrue, 1, "Add logo:  Yes"}, {vbFalse, 2, "Add logo:  No"}};
  // The form is shown afresh for each case, as the click at the end unloads it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logoLine);
    auto& state = Confirm_message_state();
    state.Audio_mode_message = "PCM";
    state.Disc_size_message = "3.9";
    state.Play_mode_message = "Single play";
    state.region_code_message = "2";
    // Neither button reports 0, so the answer left by the previous case can't pass for this one's.
    state.Confirm_Yes = 0;
    Advanced_table_state().Advanced_Set_time = "01:30:00";
    // This flag decides the "Add logo" line, in spite of its name.
    DVD_KEL_main_state().DVD_Menu_activity = c.menu;
    auto& f = Confirm_message();
    // The state is filled before Show, and the captions are read straight after it.
    f.Show();
    EXPECT_EQ(f.Window()->windowTitle(), "Strell-VOZ1.04");
    EXPECT_EQ(f.Label3()->Caption(), "Encoding time:  01:30:00");
    EXPECT_EQ(f.Label4()->Caption(), "Audio mode:  PCM");
    // The form adds the unit itself: the state holds "3.9" and the label shows "3.9 GB".
    EXPECT_EQ(f.Label5()->Caption(), "Disc size:  3.9 GB");
    EXPECT_EQ(f.Label6()->Caption(), "Play mode:  Single play");
    EXPECT_EQ(f.Label7()->Caption(), c.logoLine);
    // The region shown never follows the Properties choice.
    EXPECT_EQ(f.Label8()->Caption(), "Region code:  All");
    (c.button == 1 ? f.Command1() : f.Command2())->click();
    EXPECT_FALSE(f.IsLoaded());
    // No is reported as 2, which keeps it apart from the unanswered 0.
    EXPECT_EQ(state.Confirm_Yes, c.button);
  }
}

}  // namespace
