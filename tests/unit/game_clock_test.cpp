/*
 * Tests the tick interrupt handler, which charges interrupts to the side whose clock runs and
 * leaves out every 92nd interrupt per side. It also covers pausing, which a rated game refuses,
 * and ignoring the break key. Each test starts with both countdowns at kClockDownCounterStart and
 * White's clock running in a game in progress.
 */
#include "system/game_clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "control/controller_state.h"

namespace {

class GameClockTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int side = 0; side < 2; ++side) {
      used_ticks[side] = 0;
      clock_down_counter[side] = kClockDownCounterStart;
    }
    game_clock_side = 0;
    tick_flag = 0;
    game_clock_running = 1;
    game_state = kGamePlaying;
    rated_game = 0;
  }
  void TearDown() override {
    game_clock_running = 0;
    rated_game = 0;
    game_state = kGamePlaying;
  }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) game_clock_tick_handler();
  }
};

}  // namespace

TEST_F(GameClockTest, EveryNinetySecondTickIsLeftOut) {
  struct Case {
    int interrupts;
    uint32_t counted;
  };
  // Every 92nd interrupt per side is skipped: 92 interrupts give 91 counts, 93 give 92, 184 give
  // 182 and 185 give 183.
  const Case cases[] = {{1, 1}, {91, 91}, {92, 91}, {93, 92}, {184, 182}, {185, 183}};
  for (const Case& c : cases) {
    SetUp();
    ticks(c.interrupts);
    EXPECT_EQ(used_ticks[0].load(), c.counted) << c.interrupts << " interrupts";
    EXPECT_EQ(used_ticks[1].load(), 0u);
  }
  // 100 seconds of 18.2 interrupts make 1800 counted ticks, 18 to the second.
  SetUp();
  ticks(1820);
  // 1820 interrupts lose 1820 / 92 = 19, leaving 1801; (1801 + 50) / 100 rounds that to 18.
  EXPECT_EQ(used_ticks[0].load(), 1820u - 1820u / 92u);
  EXPECT_EQ((used_ticks[0].load() + 50) / 100, 18u);
}

TEST_F(GameClockTest, EachSideHasItsOwnClockAndCountdown) {
  ticks(50);
  game_clock_side = 1;
  ticks(91);
  game_clock_side = 0;
  // White already had 50, so these 42 make 92, and the 92nd is skipped.
  ticks(42);  // white's 92nd tick is left out
  EXPECT_EQ(used_ticks[0].load(), 91u);
  EXPECT_EQ(used_ticks[1].load(), 91u);
  game_clock_side = 1;
  ticks(1);  // black's 92nd
  EXPECT_EQ(used_ticks[1].load(), 91u);
}

TEST_F(GameClockTest, TickFlagIsSetOnEveryInterrupt) {
  // The flag is set even with the clock stopped or the game over.
  game_clock_running = 0;
  ticks(1);
  EXPECT_EQ(tick_flag.load(), 1);
  tick_flag = 0;
  game_state = kGameCheckmate;
  game_clock_running = 1;
  ticks(1);
  EXPECT_EQ(tick_flag.load(), 1);
}

TEST_F(GameClockTest, PauseStopsTheClockExceptInARatedGame) {
  ticks(10);
  pause_game_clock();
  ticks(10);
  EXPECT_EQ(used_ticks[0].load(), 10u);
  resume_game_clock();
  ticks(10);
  EXPECT_EQ(used_ticks[0].load(), 20u);

  // In a rated game neither pause nor resume changes game_clock_running.
  rated_game = 1;
  pause_game_clock();
  EXPECT_EQ(game_clock_running.load(), 1);
  ticks(10);
  EXPECT_EQ(used_ticks[0].load(), 30u);
  resume_game_clock();
  EXPECT_EQ(game_clock_running.load(), 1);

  // Cleared flags make the clocks pausable again.
  controller_flags = ControllerFlags{};
  pause_game_clock();
  EXPECT_EQ(game_clock_running.load(), 0);
}

TEST_F(GameClockTest, NothingIsCountedAfterTheGameEnds) {
  ticks(5);
  // Each finished state stops counting while still setting tick_flag.
  for (uint8_t state : {kGameCheckmate, kGameStalemate, kGameDrawClaimable, kGameLostOnTime,
                        kGameRecordFull}) {
    game_state = state;
    ticks(100);
    EXPECT_EQ(used_ticks[0].load(), 5u) << int(state);
  }
  game_state = kGamePlaying;
  ticks(1);
  EXPECT_EQ(used_ticks[0].load(), 6u);
}

// The child exits with code 0 after raising SIGINT, so the signal did not end it.
TEST(BreakKeysDeathTest, CtrlCHasNoEffect) {
  EXPECT_EXIT(
      {
        ignore_break_keys();
        std::raise(SIGINT);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}
