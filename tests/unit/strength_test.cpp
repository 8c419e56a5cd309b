// Ratings and speeds, the rating scales, the strength derived from a rating, and the speed
// measurement with a counter of our own in place of the clock.
#include "control/strength.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "control/profile_settings.h"
#include "control/speed_benchmark.h"
#include "control/strength_factors.h"
#include "engine/board_setup.h"
#include "engine/engine_data.h"
#include "engine/search.h"
#include "control/time_control.h"
#include "system/game_clock.h"

namespace {

class StrengthTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_control_ui();
    controller_flags = ControllerFlags{};
    full_strength = 0;
    benchmark_speed = 10750;  // the speed of rating 2430
    search_poll_delay = 0;
    strength_factors[0] = strength_factors[1] = 256;
  }
  void TearDown() override {
    controller_flags = ControllerFlags{};
    full_strength = 1;
    benchmark_speed = 0;
    search_poll_delay = 0;
    strength_factors[0] = strength_factors[1] = 256;
    reset_control_ui();
  }
};

TEST(RatingScales, RatingsAndSpeeds) {
  const struct {
    uint32_t speed;
    int32_t rating;
  } at_speed[] = {{10750, 2430}, {21500, 2480}, {5375, 2380}, {100, 2092}, {1, 1760},
                  {50000000, 3039}};
  for (const auto& c : at_speed) EXPECT_EQ(rating_at_speed(c.speed), c.rating) << c.speed;

  const struct {
    int32_t rating;
    uint32_t speed;
  } for_rating[] = {{2430, 10750}, {2480, 21500}, {2380, 5375}, {2200, 443}, {1800, 1},
                    {2900, 7262571}};
  for (const auto& c : for_rating) EXPECT_EQ(speed_for_rating(c.rating), c.speed) << c.rating;
  // Beyond 32 bits the speed saturates instead of wrapping.
  EXPECT_EQ(speed_for_rating(3500), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(speed_for_rating(4000), std::numeric_limits<uint32_t>::max());
}

TEST(RatingScales, FourScalesAndBack) {
  const int32_t expected[4] = {2000, 2080, 185, 2200};
  for (int scale = 0; scale < 4; ++scale) {
    EXPECT_EQ(rating_on_scale(2000, scale), expected[scale]) << scale;
    EXPECT_EQ(rating_from_scale(expected[scale], scale), 2000) << scale;
  }
  EXPECT_EQ(rating_on_scale(1000, 2), 60);
}

TEST_F(StrengthTest, LowRatingsPlayWithoutSearch) {
  const struct {
    int32_t rating;
    int level;
  } cases[] = {{500, 1}, {999, 1}, {1000, 1}, {1049, 1}, {1050, 2}, {1100, 3}, {1499, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rating);
    controller_flags.no_search_level = 0;
    EXPECT_EQ(set_strength_from_rating(c.rating), 1);
    EXPECT_EQ(controller_flags.no_search_level, c.level);
    EXPECT_EQ(strength_factors[0], 256);
    EXPECT_EQ(strength_factors[1], 256);
    // Already at a no-search level: no news.
    EXPECT_EQ(set_strength_from_rating(c.rating), 0);
  }
}

TEST_F(StrengthTest, FullStrengthAtTheTopRatingOrWithTheSwitch) {
  controller_flags.no_search_level = 4;
  search_poll_delay = 40;
  EXPECT_EQ(set_strength_from_rating(2430), 0);
  EXPECT_EQ(full_strength, 1);
  EXPECT_EQ(controller_flags.no_search_level, 0);
  EXPECT_EQ(search_poll_delay, 0u);
  EXPECT_EQ(strength_factors[0], 256);
  EXPECT_EQ(strength_factors[1], 256);

  full_strength = 1;
  EXPECT_EQ(set_strength_from_rating(1200), 0);
  EXPECT_EQ(controller_flags.no_search_level, 0);

  // Not measured: nothing but no delay.
  full_strength = 0;
  benchmark_speed = 0;
  search_poll_delay = 40;
  EXPECT_EQ(set_strength_from_rating(2000), 0);
  EXPECT_EQ(search_poll_delay, 0u);
}

TEST_F(StrengthTest, FactorsAndDelayBetween1500AndTheTop) {
  const struct {
    uint32_t speed;
    int32_t rating;
    int32_t factor1, factor2;
    uint32_t delay;
  } cases[] = {
      {10750, 2200, 256, 81, 53},    // d = 443: the king-danger factor scales
      {10750, 1800, 129, 0, 55},     // d below 100: the positional factor scales, d = 100
      {10750, 1500, 0, 0, 55},
      // Today's speeds: 1000 x d is past 2^32.
      {50000000, 2900, 256, 218, 47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rating);
    benchmark_speed = c.speed;
    controller_flags.no_search_level = 3;
    EXPECT_EQ(set_strength_from_rating(c.rating), 0);
    EXPECT_EQ(controller_flags.no_search_level, 0);
    EXPECT_EQ(strength_factors[0], c.factor1);
    EXPECT_EQ(strength_factors[1], c.factor2);
    EXPECT_EQ(search_poll_delay, c.delay);
    EXPECT_EQ(full_strength, 0);
    EXPECT_EQ(set_strength_from_rating(c.rating), 1);
  }
}

TEST_F(StrengthTest, StrengthDialog) {
  strength_rating = 2000;
  rating_scale = 0;
  full_strength = 0;
  // Cancel.
  control_ui_record().default_form_exit = 10;
  EXPECT_EQ(strength_dialog(), 0);
  // A rating on the BCF scale: 160 is 1800 inside.
  int step = 0;
  control_ui().show_form = [](int form, FormField* fields, int count) -> int {
    static int calls = 0;
    EXPECT_EQ(form, 72);
    EXPECT_GE(count, 2);
    switch (calls++) {
      case 0:
        EXPECT_EQ(fields[0].text, "2000");
        return 3;  // scale 2
      case 1:
        EXPECT_EQ(fields[0].text, " 185");
        EXPECT_EQ(fields[1].text.rfind("(60-", 0), 0u) << fields[1].text;
        fields[0].value = 50;  // 920 inside: refused
        return 9;
      case 2:
        fields[0].value = 160;
        return 9;
      default:
        return 10;
    }
  };
  (void)step;
  EXPECT_EQ(strength_dialog(), 1);
  EXPECT_EQ(strength_rating, 1800);
  EXPECT_EQ(rating_scale, 2);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 233);
  EXPECT_EQ(control_ui_record().alerts[0].kind, 4);

  // The full-strength switch alone.
  control_ui().show_form = [](int, FormField*, int) -> int {
    static int calls = 0;
    return calls++ == 0 ? 8 : 9;
  };
  EXPECT_EQ(strength_dialog(), 1);
  EXPECT_EQ(full_strength, 1);
  EXPECT_EQ(strength_rating, 1800);
  rating_scale = 0;
}

// What was typed survives the form's redisplays (the full-strength switch, a scale button), and
// a value left as shown keeps the rating exact even on a scale that cannot show every rating.
TEST_F(StrengthTest, StrengthDialogKeepsTheTypedRatingAcrossRedisplays) {
  strength_rating = 3000;
  rating_scale = 0;
  full_strength = 1;
  // 1499 typed, then Full strength ticked off, then OK: the no-search level, not a search.
  control_ui().show_form = [](int, FormField* fields, int) -> int {
    static int calls = 0;
    switch (calls++) {
      case 0:
        fields[0].value = 1499;
        return 8;
      case 1:
        EXPECT_EQ(fields[0].text, "1499");
        EXPECT_EQ(fields[3].value, 0);
        return 9;
      default:
        return 10;
    }
  };
  EXPECT_EQ(strength_dialog(), 1);
  EXPECT_EQ(strength_rating, 1499);
  EXPECT_EQ(full_strength, 0);
  set_strength_from_rating(strength_rating);
  EXPECT_EQ(controller_flags.no_search_level, 10);
  EXPECT_EQ(full_strength, 0);

  // 2001 shown on the BCF scale as 185, a scale button and OK untouched: still 2001.
  strength_rating = 2001;
  rating_scale = 2;
  control_ui().show_form = [](int, FormField* fields, int) -> int {
    static int calls = 0;
    switch (calls++) {
      case 0:
        EXPECT_EQ(fields[0].text, " 185");
        return 1;  // scale 0
      case 1:
        EXPECT_EQ(fields[0].text, "2001");
        return 3;  // back to scale 2
      case 2:
        return 9;
      default:
        return 10;
    }
  };
  EXPECT_EQ(strength_dialog(), 0);
  EXPECT_EQ(strength_rating, 2001);
  rating_scale = 0;
}

TEST_F(StrengthTest, RatingDialogOffersThePerformance) {
  rated_game_count = 2;
  performance_sum = 2 * 2600;
  strength_rating = 2000;
  control_ui_record().default_form_exit = 1;
  EXPECT_EQ(rating_strength_dialog(), 0);
  EXPECT_EQ(strength_rating, 2000);
  control_ui_record().default_form_exit = 3;
  EXPECT_EQ(rating_strength_dialog(), 1);
  EXPECT_EQ(strength_rating, 2600);
  EXPECT_EQ(full_strength, 1);  // above the top rating of the measured speed
  performance_sum = 2 * 900;
  full_strength = 0;
  EXPECT_EQ(rating_strength_dialog(), 1);
  EXPECT_EQ(strength_rating, 1000);  // never below 1000
  EXPECT_EQ(full_strength, 0);
  rated_game_count = 0;
  performance_sum = 0;
  strength_rating = 3000;
}

TEST_F(StrengthTest, NodesPerSecondOverTheTurnsTicks) {
  node_count = 9000;
  used_ticks[0] = 100;
  used_ticks[1] = 50;
  turn_start_ticks[0] = 60;
  turn_start_ticks[1] = 50;
  EXPECT_EQ(nodes_per_second(), 9000u * 18 / 41);
  used_ticks[0] = 60;  // no tick yet
  EXPECT_EQ(nodes_per_second(), 9000u * 18);
  reset_clocks();
  node_count = 0;
}

uint32_t fake_ticks_calls = 0;
// A tick every fourth reading.
uint32_t fake_ticks() { return fake_ticks_calls++ / 4; }

TEST_F(StrengthTest, MeasureSpeedCountsCyclesOverEighteenTicks) {
  ASSERT_TRUE(setup_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").ok);
  ASSERT_GT(prepare_search_root(0), 0);
  const uint32_t key0 = board_state().position_key[0];
  set_speed_tick_source(fake_ticks);
  fake_ticks_calls = 0;
  benchmark_speed = 0;
  measure_speed(root_ply_record());
  // Readings 0-3 wait for the first tick (1 at reading 4); cycles run while the reading is
  // below 19: readings 5 to 75.
  EXPECT_EQ(benchmark_speed, 71u);
  EXPECT_EQ(board_state().position_key[0], key0) << "every cycle is taken back";
  // Another source, another count: twice as many readings per tick.
  set_speed_tick_source([] { return fake_ticks_calls++ / 8; });
  fake_ticks_calls = 0;
  measure_speed(root_ply_record());
  EXPECT_EQ(benchmark_speed, 8u * 18 - 1);
  set_speed_tick_source(nullptr);
}

}  // namespace
