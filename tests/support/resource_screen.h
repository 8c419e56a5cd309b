// Test suites drawn on the board screen with the English resource file loaded (the forms,
// alerts, help viewer and panel tests share them).
#pragma once

#include <gtest/gtest.h>

// The board screen with the resource file of the built data file names, the panels, the
// notation's game links and the engine board linked to the game records.
void StartPanelScreen();
// Unloads the resources and frees every image: the end of such a suite.
void StopResourceScreen();

class ResourceScreenSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
};
