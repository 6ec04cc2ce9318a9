// The video bit-rate planner: its worked figures, the boundary durations of
// every combination and the refusal texts.
#include <gtest/gtest.h>

#include "settings/bitrate_planner.h"

namespace {

// Checks the planner's rates, limits, size estimates and texts against fixed figures, without any
// dialog. Combination numbers 0 to 3 index this table of audio mode and disc size, and the rate
// columns of the first test follow the same order. Planned folds rate and refusal into one signed
// number, while the other tests look at the plan itself.
const char* const kCombos[4][2] = {{"PCM", "3.9"}, {"PCM", "4.7"}, {"AC-3", "3.9"}, {"AC-3", "4.7"}};

// A rate, or -rate when the planner refuses it.
int64_t Planned(double seconds, int combo) {
  BitRatePlan p = PlanVideoBitRate(seconds, "NTSC", kCombos[combo][0], kCombos[combo][1]);
  EXPECT_TRUE(p.planned);
  // The planner reports a rate even when it refuses: 5400 s of PCM on 3.9 plans 3475902 with a
  // refusal, listed as -3475902.
  return p.refusal ? -int64_t{p.videoBitRate} : p.videoBitRate;
}

TEST(BitRatePlanner, WorkedRatesPerDurationAndCombination) {
  struct Row { double seconds; int64_t rate[4]; };
  const Row rows[] = {
      {0, {8000000, 8000000, 9000000, 9000000}},
      {30, {8000000, 8000000, 9000000, 9000000}},
      {60, {8000000, 8000000, 9000000, 9000000}},
      {1800, {8000000, 8000000, 9000000, 9000000}},
      {3600, {6002757, 7650707, 7357363, 9000000}},
      {4860, {4037425, 5258129, 5392032, 6612735}},
      {5400, {-3475902, 4574535, 4830508, 5929141}},
      {7200, {-2212474, 3036448, -3567081, 4391055}},
  };
  for (const Row& r : rows)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Planned(r.seconds, c), r.rate[c]) << r.seconds << " s, " << kCombos[c][0] << " " << kCombos[c][1];
}

TEST(BitRatePlanner, LongestAcceptedDurationsAndTheirRefusals) {
  // `longest` is the last accepted second, and one more must be refused. The message names the
  // whole minutes below it: 4892 s are 81 min 32 s.
  struct Edge { int combo; double longest; const char* message; };
  const Edge edges[] = {
      {0, 4892, "It can not exceed the maximum encoding time(81 Min) for 3.95GB disc, Audio mode:PCM"},
      {1, 7257, "It can not exceed the maximum encoding time(120 Min) for 4.7GB disc, Audio mode: PCM"},
      {2, 6461, "It can not exceed the maximum encoding time(107 Min) for 3.95GB disc, Audio mode: AC-3"},
      {3, 7866, "It can not exceed the maximum encoding time(131 Min) for 4.7GB disc, Audio mode: AC-3"},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.message);
    BitRatePlan ok = PlanVideoBitRate(e.longest, "NTSC", kCombos[e.combo][0], kCombos[e.combo][1]);
    EXPECT_TRUE(ok.accepted());
    BitRatePlan no = PlanVideoBitRate(e.longest + 1, "NTSC", kCombos[e.combo][0], kCombos[e.combo][1]);
    ASSERT_NE(no.refusal, nullptr);
    EXPECT_STREQ(no.refusal->message, e.message);
    EXPECT_EQ(no.estimatedSize, 0);
    // The time a refusal puts into the fields is always accepted.
    const double put = std::stoi(no.refusal->hours) * 3600 + std::stoi(no.refusal->minutes) * 60;
    // For combination 0 the refusal puts in 01:21, that is 3600 + 21 * 60 = 4860 s, below the
    // longest 4892.
    EXPECT_TRUE(PlanVideoBitRate(put, "NTSC", kCombos[e.combo][0], kCombos[e.combo][1]).accepted());
  }
  EXPECT_EQ(PlanVideoBitRate(7866, "NTSC", "AC-3", "4.7").videoBitRate, 4000374);
  EXPECT_EQ(PlanVideoBitRate(7867, "NTSC", "AC-3", "4.7").videoBitRate, 3999837);
}

TEST(BitRatePlanner, EstimatedSizesCountTheVideoTwice) {
  // The size is rate * seconds * 2 / 8 / 1000000, with at least 60 s counted: 10 s at 8000000
  // gives 120 and 0 s at 9000000 gives 135.
  struct Case { double seconds; int combo; double mb; };
  const Case cases[] = {
      {3600, 0, 5402.481}, {3600, 1, 6885.636}, {3600, 2, 6621.627}, {3600, 3, 8100},
      {7200, 1, 5465.606}, {7200, 3, 7903.899}, {4860, 0, 4905.471375}, {10, 1, 120}, {0, 3, 135},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PlanVideoBitRate(c.seconds, "NTSC", kCombos[c.combo][0], kCombos[c.combo][1]).estimatedSize, c.mb,
                0.0005)
        << c.seconds << " s, combination " << c.combo;
}

TEST(BitRatePlanner, OtherTvSystemsPlanNothing) {
  BitRatePlan p = PlanVideoBitRate(7200, "PAL ", "PCM", "4.7");
  EXPECT_FALSE(p.planned);
  EXPECT_EQ(p.refusal, nullptr);
}

TEST(BitRatePlanner, RateTextIsCutNotRounded) {
  // 4391055 becomes 4.3 where rounding would give 4.4. An exact 8000000 has no decimal, yet
  // 4037425 keeps its 4.0; the leading blank is part of the text.
  struct Case { int32_t rate; const char* text; };
  for (Case c : {Case{3036448, " 3.0"}, Case{4391055, " 4.3"}, Case{8000000, " 8"}, Case{6000000, " 6"},
                 Case{4037425, " 4.0"}, Case{9000000, " 9"}, Case{0, " 0"}})
    EXPECT_EQ(BitRateText(c.rate), c.text) << c.rate;
}

}  // namespace
