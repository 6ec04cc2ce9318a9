/*
 * Turns a recording time into a video bit rate by sharing the disc's bits over the seconds and
 * taking off audio, navigation and pack overhead. PlanVideoBitRate does the arithmetic without
 * touching program state, and AdjustVideoBitRate applies its result to the main window and, on a
 * refusal, writes the table's longest time into the dialog fields. It does not plan again itself:
 * EncodingTimeClamped tells the caller to do so.
 */
#include "settings/bitrate_planner.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/main_window_state.h"
#include "common/stage_report.h"
#include "platform/vb_msgbox.h"
#include "settings/Advanced_table.h"

const BitRateLimit kBitRateLimits[4] = {
    {"PCM", "3.9", 4000000, "01", "21", "00",
     "It can not exceed the maximum encoding time(81 Min) for 3.95GB disc, Audio mode:PCM"},
    {"PCM", "4.7", 3000000, "02", "00", "00",
     "It can not exceed the maximum encoding time(120 Min) for 4.7GB disc, Audio mode: PCM"},
    {"AC-3", "3.9", 4000000, "01", "47", "00",
     "It can not exceed the maximum encoding time(107 Min) for 3.95GB disc, Audio mode: AC-3"},
    {"AC-3", "4.7", 4000000, "02", "11", "00",
     "It can not exceed the maximum encoding time(131 Min) for 4.7GB disc, Audio mode: AC-3"},
};

Flag EncodingTimeClamped = vbFalse;

namespace {

constexpr double kShortestDuration = 60;
constexpr double kNavigationAllowance = 16384.0 / 1600.0 * 2997.0;
constexpr double kVideoPackFactor = 1.0 + 23.0 / 2025.0;
constexpr int32_t kPcmCeiling = 8000000, kCeiling = 9000000;

// Audio stream with its pack overhead, bit/s.
double AudioAllowance(std::string_view audio) {
  if (audio == "PCM") return 1536000.0 + 58368000.0 / 2010.0;
  if (audio == "AC-3") return 192000.0 + 6144000.0 / 2016.0;
  return 0;  // callers pass only the two texts
}

}  // namespace

BitRatePlan PlanVideoBitRate(double duration, std::string_view tvSystem, std::string_view audioMode,
                             std::string_view discSize) {
  BitRatePlan plan;
  const double capacity = discSize == "3.9" ? 3450000000.0 : 4200000000.0;
  double t = duration;
  // The lower bound keeps the division from zero and the later int32_t cast in range; the negated
  // test also catches NaN.
  if (!(t > kShortestDuration)) t = kShortestDuration;
  const double total = std::floor(capacity * 8 / t);
  if (tvSystem != "NTSC") return plan;
  plan.planned = true;

  // For 7200 s, AC-3 and "4.7", total is 4666666, x is 4440929 and the rate becomes 4391055, above
  // the 4000000 floor.
  const double x = std::floor(total - AudioAllowance(audioMode) - kNavigationAllowance);
  int32_t rate = static_cast<int32_t>(std::floor(x / kVideoPackFactor));
  if (rate >= kPcmCeiling && audioMode == "PCM") rate = kPcmCeiling;
  for (const BitRateLimit& row : kBitRateLimits) {
    if (audioMode != row.audio || discSize != row.disc) continue;
    if (rate >= kCeiling) rate = kCeiling;
    if (rate <= row.floor) plan.refusal = &row;
    break;
  }
  plan.videoBitRate = rate;
  // The video stream counted twice; audio and navigation are left out.
  if (!plan.refusal) plan.estimatedSize = 2 * (rate / 8.0 * t / 1000000.0);
  return plan;
}

void AdjustVideoBitRate(double duration, const std::string& tvSystem, const std::string& audioMode,
                        const std::string& discSize) {
  DVD_KEL_mainState& m = DVD_KEL_main_state();
  MainWindowControls& w = Main_window_controls();
  const BitRatePlan plan = PlanVideoBitRate(duration, tvSystem, audioMode, discSize);
  // Stored even when the plan is refused, whereas the size estimate and status text then keep
  // their earlier values.
  if (plan.planned) m.VideoBitRate = plan.videoBitRate;
  if (plan.refusal) {
    // No job may start from the main window while the operator reads this.
    w.SetMainButtonEnabled(false);
    vb::MsgBox(plan.refusal->message, vb::vbOKOnly);
    EncodingTimeClamped = vbTrue;
    Advanced_tableForm& a = Advanced_table();
    a.Text1()->SetText(plan.refusal->hours);
    a.Text2()->SetText(plan.refusal->minutes);
    a.Text3()->SetText(plan.refusal->seconds);
    w.SetMainButtonEnabled(true);
    return;
  }
  if (plan.planned) m.Estimated_UDF_size = plan.estimatedSize;
  Stages().SetWorkStatus(" ");
  w.SetMainButtonEnabled(true);
}

std::string BitRateText(int32_t videoBitRate) {
  const double mbps = videoBitRate / 1000000.0;
  char buf[64];
  // Without a precision, to_chars writes the shortest exact form, so the cut below truncates
  // instead of rounding: 4391055 gives " 4.3", and 9000000 just " 9".
  auto r = std::to_chars(buf, buf + sizeof buf, mbps);
  std::string t(buf, r.ptr);
  if (mbps >= 0) t = " " + t;
  return t.substr(0, 4);
}
