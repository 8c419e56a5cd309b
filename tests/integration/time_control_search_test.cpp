// The search on the headless virtual clock (every two engine nodes advance it a millisecond) stops where the time
// budget says: the game clock counts the ticks, the time control's interfaces decide.
#include <gtest/gtest.h>

#include "control/controller_state.h"
#include "control/time_control.h"
#include "engine/search_interfaces.h"
#include "games/game_record.h"
#include "platform/platform.h"
#include "support/search_fixture.h"
#include "system/game_clock.h"

namespace {

constexpr const char* kMiddlegame =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";

class BudgetedSearch : public testing::Test {
 protected:
  void SetUp() override {
    platform::shutdown();
    ASSERT_TRUE(platform::init(platform::Backend::Headless)) << platform::last_error();
    platform::headless::set_nodes_per_ms(2);
    controller_flags = ControllerFlags{};
    time_control = TimeControl{};
    game_state = kGamePlaying;
    game_clock_side = 0;
    ply_count = 0;
    reset_clocks();
    clear_ponder_time();
    hook_clock_interrupt();
    resume_game_clock();
  }
  void TearDown() override {
    pause_game_clock();
    unhook_clock_interrupt();
    search_interfaces = headless_search_interfaces();
    platform::headless::set_nodes_per_ms(0);
    platform::shutdown();
    controller_flags = ControllerFlags{};
    reset_clocks();
  }
  // The budget for White, then one search of the position with the time interfaces.
  static uint32_t think_ticks(PlayingMode mode) {
    EXPECT_GT(search_fixture::prepare(kMiddlegame), 0);
    controller_flags.playing_mode = mode;
    compute_time_budget();
    install_time_interfaces();
    const uint32_t before = used_ticks[0].load();
    Move* best = think(root_ply_record());
    EXPECT_NE(best, nullptr);
    EXPECT_LT(iteration_depth, kMaxIterations) << "the clock ended the search, not the depth";
    return used_ticks[0].load() - before;
  }
};

TEST_F(BudgetedSearch, ExactModeStopsAtItsSeconds) {
  time_control.exact_seconds = 2;
  const uint32_t ticks = think_ticks(kModeExact);
  EXPECT_GE(ticks, 36u);
  EXPECT_LE(ticks, 38u);
}

TEST_F(BudgetedSearch, AlmostNoTimeLeftStopsAtOnce) {
  time_control.game_seconds = 30;  // 540 ticks
  used_ticks[0] = 10;              // less than 540 left: a target of one tick
  const uint32_t ticks = think_ticks(kModeWholeGame);
  EXPECT_LE(ticks, 3u);
}

TEST_F(BudgetedSearch, AverageModeStaysWithinItsHardLimit) {
  time_control.average_seconds = 3;  // target 54, hard 108, pool extensions up to 180 each
  const uint32_t ticks = think_ticks(kModeAverage);
  EXPECT_GE(ticks, 36u) << "not before the soft limit";
  EXPECT_LE(ticks, static_cast<uint32_t>(time_budget.hard_limit) + 1);
}

}  // namespace
