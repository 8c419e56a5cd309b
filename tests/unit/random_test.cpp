/*
 * Checks RandomGenerator against its expected first outputs for seed 1, and checks that reseeding
 * reproduces a sequence within 0..kRandMax.
 */
#include <gtest/gtest.h>

#include "system/random.h"

TEST(RandomGenerator, FollowsTheClassicSequence) {
  // The first values of the classic generator seeded with 1.
  RandomGenerator r(1);
  EXPECT_EQ(r.next(), 16838);
  EXPECT_EQ(r.next(), 5758);
  EXPECT_EQ(r.next(), 10113);
  EXPECT_EQ(r.next(), 17515);
}

TEST(RandomGenerator, ReseedingRepeatsAndStaysInRange) {
  // b starts from seed 0, so matching a shows that seed() resets all of its state.
  RandomGenerator a(12345), b(0);
  b.seed(12345);
  for (int i = 0; i < 1000; ++i) {
    int v = a.next();
    EXPECT_EQ(v, b.next());
    EXPECT_GE(v, 0);
    EXPECT_LE(v, kRandMax);
  }
}
