// The 3D board screen for tests: a copy of the built game directory whose PIECES also holds the
// marble 3D set with its layout style byte set to each style it can serve (0, 2, 3, 4: its 48
// piece images are four orientation sets of twelve) beside the prescaled wood set (style 1),
// and a position shown in view mode 0.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_game_dir.h"

namespace test_support {

// The 3D set of each layout style 0-4 (a file name in PIECES).
std::string ThreeDSetOfStyle(int style);
// Copies the built home to `home` and writes the style sets into its PIECES.
void MakeThreeDHome(const std::filesystem::path& home);
// Starts graphics on `home` in view mode 0 (orientation 2, the style-3 set).
void StartThreeDScreen(const std::filesystem::path& home);
// Shows a FEN board field in view mode 0 with the set of `style` and an orientation, the palette
// at full level.
void ShowThreeD(const char* board, int style, int orientation);
// Frees the images and puts the view back to mode 1 with the default sets.
void StopThreeDScreen();

// A test suite on the 3D board screen: the 3D home made and the screen started once for the
// suite, stopped after it.
class ThreeDScreenSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static std::unique_ptr<TempDir> home_;
};

}  // namespace test_support
