// A test suite drawn on the board screen with the English resource file loaded (the forms,
// alerts and help viewer tests share it).
#pragma once

#include <gtest/gtest.h>

class ResourceScreenSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
};
