/*
 * Checks that the build's parameter set is 1 or 2, and 1 in release builds.
 */
#include <gtest/gtest.h>

#include "system/build_config.h"

TEST(BuildConfig, MatchesTheProgram) {
  EXPECT_TRUE(kBuild.param_set == 1 || kBuild.param_set == 2);
  if (kBuild.release) {
    EXPECT_EQ(kBuild.param_set, 1);
  }
}
