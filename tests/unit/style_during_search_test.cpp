// A style confirmed while the computer thinks (the style form runs from the search's input
// poll) takes effect in that search and is kept after it; without such a change the search's
// own changes of the weights are undone.
#include <gtest/gtest.h>

#include "control/playing_style.h"
#include "control/strength_factors.h"
#include "engine/eval_weights.h"
#include "support/search_fixture.h"

namespace {

constexpr const char* kMiddleGame = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5";

int g_polls = 0;
int32_t g_development_seen = 0;

// The user confirms a style with half the development weight at the first poll.
int poll_with_style_change() {
  if (g_polls++ == 0) {
    style_weights.weights[43] = 128;
    apply_style_scaling();
  }
  g_development_seen = eval_weights.development;
  return 0;
}

TEST(StyleDuringSearch, ConfirmedStyleTakesEffectAndIsKept) {
  ASSERT_GT(search_fixture::prepare(kMiddleGame), 0);
  const int32_t neutral = eval_weights.development;
  g_polls = 0;
  search_interfaces.tick_pending = [] { return true; };
  search_interfaces.input_poll = poll_with_style_change;
  search_fixture::search_prepared(3);
  ASSERT_GT(g_polls, 1) << "the search polled its input";
  const int32_t expected = 128 * strength_factors[0] / 256;
  EXPECT_NE(expected, neutral);
  EXPECT_EQ(g_development_seen, expected) << "in effect while the search went on";
  EXPECT_EQ(eval_weights.development, expected) << "kept after the search";
  EXPECT_EQ(style_weights.weights[43], 128);
  reset_style_to_defaults();
  apply_style_scaling();
}

}  // namespace
