// Score text and node budgets, which differ by parameter set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/search.h"
#include "engine/search_report.h"
#include "system/build_config.h"

namespace {

// Formats the score into a 32-byte buffer with format_score and returns it as a string.
std::string text(uint16_t score) {
  char out[32];
  format_score(score, out);
  return out;
}

TEST(SearchScoreText, PawnsAndMates) {
  struct Case {
    uint16_t score;
    const char* std_text;
    const char* black_text;  // pawn of 896 units
  };
  // Scores sit around 0x8000: 0x8300 is 768 units up, giving +1.00, or 768/896 = +0.85 with the
  // 896-unit pawn. 0x7FFF, one unit below, shows as -0.00. At 0x17FF and below, or 0xE801 and
  // above, the text is ±99.
  const Case cases[] = {
      {0x8000, "+0.00", "+0.00"},   {0x7FFF, "-0.00", "-0.00"},
      {0x8300, "+1.00", "+0.85"},   {0x1800, "-34.66", "-29.71"},
      {0xE800, "+34.66", "+29.71"}, {0x17FF, "-99", "-99"},
      {0xE801, "+99", "+99"},       {0x0002, "-99", "-99"},
  };
  for (const Case& c : cases) {
    // Parameter set 2 reads the black_text column.
    const char* want = kBuild.param_set == 2 ? c.black_text : c.std_text;
    EXPECT_EQ(text(c.score), want) << std::hex << c.score;
  }
}

TEST(SearchBudgets, PowersOfFourHeldAtTheTopInsteadOfWrapping) {
  EXPECT_EQ(iteration_budget_1(1), 4u);
  EXPECT_EQ(iteration_budget_1(4), 16u);
  EXPECT_EQ(iteration_budget_2(4), 0u);
  EXPECT_EQ(iteration_budget_2(5), 4u);
  EXPECT_EQ(iteration_budget_1(29), 1u << 30);
  // Budgets must never fall as the iteration grows, and from iteration 31 the first budget is held
  // at all ones.
  uint32_t previous = 0;
  for (int it = 1; it <= kMaxIterations; ++it) {
    const uint32_t b = iteration_budget_1(it);
    EXPECT_GE(b, previous) << "iteration " << it;
    previous = b;
    if (it >= 31) {
      EXPECT_EQ(b, 0xFFFFFFFFu) << "iteration " << it;
    }
    if (it >= 35) {
      EXPECT_EQ(iteration_budget_2(it), 0xFFFFFFFFu) << "iteration " << it;
    }
  }
  EXPECT_EQ(budget_multiply(0xFFFFFFFFu, 16), 0xFFFFFFFFu);
  // 2^16 × 2^16 overflows 32 bits and is held at all ones, while 2^15 × 2^16 = 2^31 still fits.
  EXPECT_EQ(budget_multiply(1u << 16, 1u << 16), 0xFFFFFFFFu);
  EXPECT_EQ(budget_multiply(1u << 15, 1u << 16), 1u << 31);
}

}  // namespace
