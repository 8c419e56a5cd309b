// The time budget of each playing mode, the extensions, the bonuses, the forfeit limit, the
// remaining-time text, the status line and the clock form.
#include "control/time_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/control_ui.h"
#include "control/controller_state.h"
#include "engine/engine_data.h"
#include "engine/ply_record.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "games/game_record.h"
#include "games/message_source.h"
#include "system/game_clock.h"

namespace {

class TimeControlTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_control_ui();
    control_ui().beep = [] { ++control_ui_record().beeps; };
    time_control = TimeControl{};
    controller_flags = ControllerFlags{};
    pondering = false;
    engine_interruptible = false;
    controller_flags.playing_mode = kModeTournament;
    reset_clocks();
    clear_ponder_time();
    game_clock_side = 0;
    set_side_to_move(kWhite);  // the exact mode reads the board's side, which earlier tests move
    ply_count = 0;
    edit_clocks_interval = 0;
    edit_clocks_last_move = 0;
    edit_clocks_pending = false;
    iteration_depth = 1;
    root_best_move = nullptr;
    search_root_ply = nullptr;
  }
  void TearDown() override {
    reset_control_ui();
    reset_clocks();
    controller_flags = ControllerFlags{};
    pondering = false;
    engine_interruptible = false;
    ply_count = 0;
    search_root_ply = nullptr;
    root_best_move = nullptr;
  }
  static void set_used(uint32_t white, uint32_t black) {
    used_ticks[0] = white;
    used_ticks[1] = black;
  }
  static TimeBudget budget(PlayingMode mode) {
    controller_flags.playing_mode = mode;
    compute_time_budget();
    return time_budget;
  }
};

void expect_budget(const TimeBudget& b, int hint, int base, int pool1, int pool2) {
  EXPECT_EQ(b.seconds_hint, hint);
  EXPECT_EQ(b.base_target, base);
  EXPECT_EQ(b.current_target, base);
  EXPECT_EQ(b.soft_limit, 2 * base / 3);
  EXPECT_EQ(b.hard_limit, 2 * base);
  EXPECT_EQ(b.long_hard_limit, 5 * base / 2);
  EXPECT_EQ(b.pool1, pool1);
  EXPECT_EQ(b.pool2, pool2);
}

TEST_F(TimeControlTest, WholeGameSharesTheRemainingTimeOverForty) {
  struct Case {
    int game_seconds;
    uint32_t used;
    uint8_t option;
    int base, pool1, pool2;
  };
  const Case cases[] = {
      {600, 0, kClockNoBonus, 270, 540, 270},      // 10800 ticks / 40
      {600, 10800 - 540, kClockNoBonus, 13, 26, 13},  // exactly 540 left
      {600, 10800 - 539, kClockNoBonus, 1, 2, 1},  // less than 540 left: one tick
      {600, 20000, kClockNoBonus, 1, 2, 1},        // overdrawn
      {600, 0, kClockFixedBonus, 270 + 54 * 15 / 4, 540, 270},  // the bonus adds after the pools
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    time_control.game_seconds = c.game_seconds;
    time_control.clock_option = c.option;
    set_used(c.used, 0);
    const TimeBudget b = budget(kModeWholeGame);
    EXPECT_EQ(b.seconds_hint, 15);
    EXPECT_EQ(b.base_target, c.base);
    EXPECT_EQ(b.pool1, c.pool1);
    EXPECT_EQ(b.pool2, c.pool2);
    EXPECT_EQ(b.hard_limit, 2 * c.base);
  }
  // The side to move's own bonus counts toward its remaining time.
  time_control.clock_option = kClockNoBonus;
  set_used(0, 0);
  bonus_ticks[1] = 400;
  game_clock_side = 1;
  EXPECT_EQ(budget(kModeWholeGame).base_target, (10800 + 400) / 40);
}

TEST_F(TimeControlTest, InfiniteAverageMatchAndExact) {
  expect_budget(budget(kModeInfinite), 100000, 0x8000000, 0x70000000, 0x70000000);
  time_control.average_seconds = 30;
  expect_budget(budget(kModeAverage), 30, 540, 1620, 1080);

  // Match mode: 180 ticks before the opponent has moved, then the opponent's average.
  set_used(0, 0);
  expect_budget(budget(kModeMatch), 3, 180, 540, 360);
  game_clock_side = 1;
  ply_count = 1;
  set_used(0, 0);  // the opponent moved at once
  EXPECT_EQ(budget(kModeMatch).base_target, 180);
  set_used(90, 0);
  expect_budget(budget(kModeMatch), 3, 90, 270, 180);
  ply_count = 9;
  set_used(1000, 0);
  EXPECT_EQ(budget(kModeMatch).base_target, 1000 / 5);

  // Exact mode: every limit the same, no pools.
  time_control.exact_seconds = 7;
  const TimeBudget b = budget(kModeExact);
  EXPECT_EQ(b.seconds_hint, 2);
  for (int32_t v : {b.base_target, b.soft_limit, b.current_target, b.hard_limit, b.long_hard_limit})
    EXPECT_EQ(v, 126);
  EXPECT_EQ(b.pool1, 0);
  EXPECT_EQ(b.pool2, 0);
}

TEST_F(TimeControlTest, TournamentControls) {
  // 40 moves in 2400 s, 20 in 1200 s, then 20 in 1200 s each.
  struct Case {
    uint16_t plies;
    uint32_t used;
    int base, pool1, pool2;
  };
  // Move 1: a = 43200/40 = 1080; capacity = 43200 / (40*119/100=47) = 919; 110 % = 1010 < a:
  // a = capacity with no pools (40 moves left).
  // Move 41 (plies 80) with 2400 s used: a = 21600/20 = 1080, capacity = 64800-43200 over
  // 20*119/100 = 23 -> 939.
  const Case cases[] = {
      {0, 0, 919, 0, 0},
      {80, 43200, 939, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plies);
    ply_count = c.plies;
    set_used(c.used, 0);
    expect_budget(budget(kModeTournament), 60, c.base, c.pool1, c.pool2);
  }

  // Plenty of time left in the control: the pools take the surplus. Move 1 with T1 = 4800 s:
  // a = 2160, capacity = 86400 / 47 = 1838, 110 % = 2021 < a: no pools, a = capacity.
  // With M1 = 10 moves of 2400 s: a = 4320, capacity = 43200 / 11 = 3927 (110 %: 4319) -> a.
  // Generous: T1 = 2400 s for 40 moves with 20000 ticks already banked as bonus.
  bonus_ticks[0] = 20000;
  ply_count = 0;
  set_used(0, 0);
  const TimeBudget b = budget(kModeTournament);
  // capacity = (43200 + 20000) / 47 = 1344; 110 % = 1478; l = (1478 - 1080) x 39 = 15522;
  // 6a = 6480 < l and f > 4: a = 1080 + (1344 - 1080) / 4 = 1146; pool 1 = 5157;
  // pool 2 = (15522 - 5157) x 6 / 10 = 6219.
  expect_budget(b, 60, 1146, 5157, 6219);

  // 6a not below l: pools 3/4 and 1/4 of l.
  bonus_ticks[0] = 3000;
  const TimeBudget c = budget(kModeTournament);
  // capacity = 46200 / 47 = 982; 110 % = 1080 -> not below: a = capacity.
  EXPECT_EQ(c.base_target, 982);
  bonus_ticks[0] = 6000;
  // capacity = 49200 / 47 = 1046; 110 % = 1150; l = 70 x 39 = 2730; 6a = 6480 >= l.
  expect_budget(budget(kModeTournament), 60, 1080, 2047, 682);
}

TEST_F(TimeControlTest, TournamentEdgeCases) {
  // Capacity of 17 ticks or less: a fixed 90 ticks and no pools.
  ply_count = 0;
  set_used(43200 - 17 * 47, 0);
  expect_budget(budget(kModeTournament), 60, 90, 0, 0);
  set_used(43200 - 18 * 47, 0);
  EXPECT_EQ(budget(kModeTournament).base_target, 18);

  // Fewer than four moves left in the control: every limit is the capacity, the long hard
  // limit keeps its old value.
  ply_count = 76;  // move 39: f = 2
  set_used(43200 - 200, 0);
  time_budget.long_hard_limit = 4321;
  const TimeBudget b = budget(kModeTournament);
  const int capacity = 200 / (2 * 119 / 100);
  for (int32_t v : {b.base_target, b.soft_limit, b.current_target, b.hard_limit})
    EXPECT_EQ(v, capacity);
  EXPECT_EQ(b.long_hard_limit, 4321);
  EXPECT_EQ(b.pool1, 0);

  // Past the second control the third repeats: move 61 and move 81 use T3 / M3.
  ply_count = 120;  // move 61
  set_used(64800, 0);
  EXPECT_EQ(budget(kModeTournament).base_target, 21600 / 23);
  ply_count = 160;  // move 81
  set_used(86400, 0);
  EXPECT_EQ(budget(kModeTournament).base_target, 21600 / 23);
}

TEST_F(TimeControlTest, PonderBudgetIsTheOpponentsAndRestoresTheFlags) {
  controller_flags.playing_mode = kModeWholeGame;
  set_used(10800 - 1000, 0);
  game_clock_side = 1;
  compute_ponder_budget();
  EXPECT_EQ(time_budget.base_target, 25);  // White's 1000 ticks / 40
  EXPECT_EQ(game_clock_side.load(), 1);
  EXPECT_FALSE(pondering);
}

TEST_F(TimeControlTest, TimeIsUpPastTheSoftLimitWithCarriedPonderTime) {
  controller_flags.playing_mode = kModeAverage;
  time_control.average_seconds = 10;  // a = 180, soft 120
  set_used(1000, 0);
  compute_time_budget();
  set_used(1120, 0);
  EXPECT_EQ(time_is_up(), 0);
  set_used(1121, 0);
  EXPECT_EQ(time_is_up(), 1);
  pondering = true;
  EXPECT_EQ(time_is_up(), 0);
  pondering = false;

  // A ponder hit carries the opponent's thinking time into this turn.
  set_used(1000, 0);
  compute_time_budget();
  game_clock_side = 1;
  used_ticks[1] = used_ticks[1] + 100;
  carry_ponder_time();
  EXPECT_EQ(carried_ponder_ticks, 100u);
  game_clock_side = 0;
  set_used(1021, 100);
  EXPECT_EQ(time_is_up(), 1);
  clear_ponder_time();
  EXPECT_EQ(time_is_up(), 0);
}

class ExtensionTest : public TimeControlTest {
 protected:
  void SetUp() override {
    TimeControlTest::SetUp();
    std::memset(static_cast<void*>(records), 0, sizeof records);
    search_root_ply = &records[0];
    iteration_depth = 3;
    root_best_move = &best;
    controller_flags.playing_mode = kModeAverage;
  }
  PlyRecord records[4];
  Move best = 0x0A400940;
};

TEST_F(ExtensionTest, GoesOnBelowTheLimitAndBeforeTheFirstIteration) {
  time_control.average_seconds = 10;  // hard 360, long 450
  compute_time_budget();
  set_used(359, 0);
  EXPECT_EQ(extend_time_budget(), 0);
  iteration_depth = 1;
  set_used(5000, 0);
  EXPECT_EQ(extend_time_budget(), 0);
  iteration_depth = 3;
  pondering = true;
  EXPECT_EQ(extend_time_budget(), 0);
  pondering = false;
  // Without a best move of the iteration the long hard limit applies.
  root_best_move = nullptr;
  time_budget.pool1 = time_budget.pool2 = 0;
  set_used(449, 0);
  EXPECT_EQ(extend_time_budget(), 0);
  set_used(450, 0);
  EXPECT_EQ(extend_time_budget(), 1);
}

TEST_F(ExtensionTest, AnEighthOfAPoolBetween37And180Ticks) {
  struct Case {
    int32_t pool;
    int granted;  // 0: none
  };
  const Case cases[] = {{8 * 36, 0}, {8 * 36 + 7, 0}, {8 * 37, 37}, {800, 100}, {8 * 180, 180},
                        {100000, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pool);
    time_control.average_seconds = 10;
    set_used(0, 0);
    compute_time_budget();
    time_budget.pool1 = c.pool;
    time_budget.pool2 = 0;
    set_used(360, 0);
    const int before = control_ui_record().beeps;
    const int stop = extend_time_budget();
    EXPECT_EQ(stop, c.granted ? 0 : 1);
    EXPECT_EQ(time_budget.hard_limit, 360 + c.granted);
    EXPECT_EQ(time_budget.long_hard_limit, 450 + c.granted);
    EXPECT_EQ(time_budget.current_target, 180 + c.granted);
    EXPECT_EQ(time_budget.pool1, c.pool - c.granted);
    EXPECT_EQ(control_ui_record().beeps - before, c.granted ? 1 : 0);
  }
  // A child still on its first move draws on pool 2.
  set_used(0, 0);
  compute_time_budget();
  time_budget.pool1 = 0;
  time_budget.pool2 = 800;
  records[2].flag_word = 0x0002;
  set_used(360, 0);
  EXPECT_EQ(extend_time_budget(), 0);
  EXPECT_EQ(time_budget.pool2, 700);
}

TEST_F(ExtensionTest, ExactModeIsNeverExtended) {
  time_control.exact_seconds = 5;
  controller_flags.playing_mode = kModeExact;
  compute_time_budget();
  set_used(90, 0);
  EXPECT_EQ(extend_time_budget(), 1);
  EXPECT_EQ(time_budget.hard_limit, 90);
  EXPECT_EQ(control_ui_record().beeps, 0);
}

TEST_F(ExtensionTest, AFallingScoreDrawsABaseTargetFromPool1) {
  time_control.average_seconds = 5;
  compute_time_budget();  // base 90, hard 180, long 225
  install_time_interfaces();
  ASSERT_TRUE(search_interfaces.root_score);
  search_interfaces.root_score(0x7000, 1);
  time_budget.pool1 = 270;  // an eighth is 33: no pool extension
  time_budget.pool2 = 0;
  set_used(180, 0);
  EXPECT_EQ(extend_time_budget(), 0);
  EXPECT_EQ(time_budget.hard_limit, 270);
  EXPECT_EQ(time_budget.long_hard_limit, 315);
  EXPECT_EQ(time_budget.current_target, 180);
  EXPECT_EQ(time_budget.pool1, 180);
  set_used(270, 0);
  EXPECT_EQ(extend_time_budget(), 0);
  EXPECT_EQ(time_budget.pool1, 90);
  set_used(360, 0);
  EXPECT_EQ(extend_time_budget(), 0);  // all that is left: hard limit 450
  EXPECT_EQ(time_budget.hard_limit, 450);
  EXPECT_EQ(time_budget.current_target, 270);
  EXPECT_EQ(time_budget.pool1, 0);
  set_used(450, 0);
  EXPECT_EQ(extend_time_budget(), 1);
  search_interfaces.root_score(0x7000, 0);
  search_interfaces = headless_search_interfaces();
}

TEST_F(TimeControlTest, FailLowDoublesTheBudgetFromThePools) {
  controller_flags.playing_mode = kModeAverage;
  time_control.average_seconds = 10;  // base 180, pools 540 and 360
  compute_time_budget();
  extend_budget_on_fail_low();
  EXPECT_EQ(time_budget.base_target, 360);
  EXPECT_EQ(time_budget.current_target, 360);
  EXPECT_EQ(time_budget.hard_limit, 720);
  EXPECT_EQ(time_budget.long_hard_limit, 900);
  EXPECT_EQ(time_budget.pool2, 180);
  EXPECT_EQ(time_budget.pool1, 540);
  // Once more, from pool 1 now that pool 2 is not larger than the base.
  extend_budget_on_fail_low();
  EXPECT_EQ(time_budget.base_target, 720);
  EXPECT_EQ(time_budget.pool1, 180);
  EXPECT_EQ(time_budget.pool2, 180);
  // The base target is already at least 8/10 of the pools: nothing.
  time_budget.pool1 = 100;
  time_budget.pool2 = 50;
  extend_budget_on_fail_low();
  EXPECT_EQ(time_budget.base_target, 720);
  // Neither pool larger than the base: both merged less the base.
  time_budget = TimeBudget{};
  time_budget.base_target = 100;
  time_budget.pool1 = 90;
  time_budget.pool2 = 80;
  extend_budget_on_fail_low();
  EXPECT_EQ(time_budget.pool1, 70);
  EXPECT_EQ(time_budget.pool2, 0);
  EXPECT_EQ(time_budget.base_target, 200);
}

TEST_F(TimeControlTest, MoveBonuses) {
  struct Case {
    uint8_t mode, option;
    int32_t move_ticks;
    uint32_t added;
  };
  const Case cases[] = {
      {kModeWholeGame, kClockFixedBonus, 5, 270},
      {kModeTournament, kClockFixedBonus, 1000, 270},
      {kModeWholeGame, kClockGiveBack, 100, 100},
      {kModeWholeGame, kClockGiveBack, 1000, 270},  // never more than the bonus
      {kModeTournament, kClockGiveBack, -5, 0},
      {kModeWholeGame, kClockNoBonus, 100, 0},
      {kModeAverage, kClockFixedBonus, 100, 0},
      {kModeExact, kClockGiveBack, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << int(c.option) << " " << c.move_ticks);
    reset_clocks();
    controller_flags.playing_mode = c.mode;
    time_control.clock_option = c.option;
    add_move_time_bonus(c.move_ticks, 1);
    EXPECT_EQ(bonus_ticks[1], c.added);
    EXPECT_EQ(bonus_ticks[0], 0u);
  }
}

TEST_F(TimeControlTest, ForfeitLimits) {
  bonus_ticks[0] = 36;
  controller_flags.playing_mode = kModeWholeGame;
  EXPECT_EQ(compute_forfeit_limit(), 10800u + 36);
  controller_flags.playing_mode = kModeTournament;
  ply_count = 80;  // move 41: the first two controls
  EXPECT_EQ(compute_forfeit_limit(), 3600u * 18 + 36);
  controller_flags.playing_mode = kModeExact;
  set_used(500, 0);
  EXPECT_EQ(compute_forfeit_limit(), 500u + 360);
  // No allowance, no forfeit: a rated game in these modes must not be lost at once.
  for (uint8_t mode : {kModeInfinite, kModeAverage, kModeMatch}) {
    controller_flags.playing_mode = mode;
    EXPECT_EQ(compute_forfeit_limit(), kNoForfeitLimit);
  }
}

TEST_F(TimeControlTest, RemainingTimeText) {
  char text[32];
  controller_flags.playing_mode = kModeWholeGame;
  format_time_left(text, sizeof text, 0);
  EXPECT_STREQ(text, "000:10:01");
  format_time_left(text, sizeof text, 10800 - 18 * 65);
  EXPECT_STREQ(text, "000:01:06");
  format_time_left(text, sizeof text, 10818);
  EXPECT_STREQ(text, message_text(204));
  controller_flags.playing_mode = kModeAverage;
  format_time_left(text, sizeof text, 18 * 3725);
  EXPECT_STREQ(text, "001:02:05");
}

TEST_F(TimeControlTest, StatusLineGoesToNotification7) {
  controller_flags.playing_mode = kModeAverage;
  time_control.average_seconds = 10;
  compute_time_budget();
  show_time_control_status(0, 0);
  ASSERT_FALSE(control_ui_record().notifications.empty());
  EXPECT_EQ(control_ui_record().notifications.back().first, 7);
  const std::string line = time_control_status_text;
  EXPECT_NE(line.find(",20s"), std::string::npos) << line;  // pool 2 in seconds
  controller_flags.playing_mode = kModeInfinite;
  show_time_control_status(0, 0);
  EXPECT_EQ(std::string(time_control_status_text).find(",20s"), std::string::npos);
}

TEST_F(TimeControlTest, ClockFormEveryIntervalAndOnRequest) {
  control_ui_record().form_exits = {{6, 4}};
  check_clock_edit();
  EXPECT_TRUE(control_ui_record().forms.empty());

  edit_clocks_interval = 5;
  ply_count = 8;  // move 4
  check_clock_edit();
  EXPECT_TRUE(control_ui_record().forms.empty());
  ply_count = 10;  // move 5
  set_used(111, 222);
  check_clock_edit();
  ASSERT_EQ(control_ui_record().forms.size(), 1u);
  EXPECT_EQ(control_ui_record().forms[0].form, 6);
  EXPECT_EQ(used_ticks[0].load(), 111u);  // the headless form keeps what it was given
  EXPECT_EQ(edit_clocks_last_move, 5);
  check_clock_edit();  // not twice for the same move
  EXPECT_EQ(control_ui_record().forms.size(), 1u);

  controller_flags.edit_clocks_pending = 1;
  check_clock_edit();
  EXPECT_EQ(control_ui_record().forms.size(), 2u);
  EXPECT_EQ(controller_flags.edit_clocks_pending, 0);
  edit_clocks_pending = true;  // asked for from inside the search
  check_clock_edit();
  EXPECT_EQ(control_ui_record().forms.size(), 3u);
  EXPECT_FALSE(edit_clocks_pending);
}

TEST_F(TimeControlTest, ClockFormStoresWhatTheUserEntered) {
  control_ui().show_form = [](int form, FormField* fields, int count) {
    EXPECT_EQ(form, 6);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(fields[2].text, "07");
    fields[0].value = 1800;
    fields[1].value = 900;
    fields[2].value = 10;
    return 4;
  };
  edit_clocks_interval = 7;
  controller_flags.edit_clocks_pending = 1;
  check_clock_edit();
  EXPECT_EQ(used_ticks[0].load(), 1800u);
  EXPECT_EQ(used_ticks[1].load(), 900u);
  EXPECT_EQ(edit_clocks_interval, 10);
  EXPECT_EQ(game_clock_running.load(), 1);
}

}  // namespace
