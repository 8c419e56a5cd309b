// Golden images of the set-up palette popped up over the 3D board: the 3D set's images in each
// layout style 0-4, a palette moved onto the screen from a corner, and a piece and a command
// highlighted. Compared by framebuffer hash (setup_palette_3d_hashes.txt); a mismatch writes the
// picture as PNG; CHESS_GOLDEN_UPDATE=1 writes a new table.
#include <gtest/gtest.h>

#include <string>

#include "support/board_3d_screen.h"
#include "support/golden_hashes.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/setup_board_3d.h"
#include "ui/setup_links.h"
#include "ui/setup_palette.h"

namespace {

// A position half set up: kings, a few men of each side.
constexpr const char* kPartial = "4k3/pp6/8/3q4/8/2N5/5PPP/R5K1";

class SetupPalette3DGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new test_support::TempDir;
    test_support::MakeThreeDHome(home_->path());
    test_support::StartThreeDScreen(home_->path());
    ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
    saved_links_ = setup_links();
    setup_links().palette_images_3d = PaletteImages3D;
  }
  static void TearDownTestSuite() {
    setup_links() = saved_links_;
    unload_resources();
    test_support::StopThreeDScreen();
    delete home_;
  }
  static test_support::TempDir* home_;
  static inline SetupLinks saved_links_{};
};

test_support::TempDir* SetupPalette3DGolden::home_ = nullptr;

TEST_F(SetupPalette3DGolden, PalettesOverThe3DBoard) {
  GoldenHashes golden("setup_palette_3d_hashes.txt",
                      "# Framebuffer and DAC hashes of the set-up palette in the 3D view "
                      "(tests/golden/setup_palette_3d_golden_test.cpp).",
                      "chess-golden-setup3d-");
  for (int style = 0; style <= 4; ++style) {
    test_support::ShowThreeD(kPartial, style, 2);
    const uint64_t board = ScreenHash();
    OpenSetupPalette(320, 240);
    golden.Check("palette_style" + std::to_string(style), ScreenHash());
    restore_screen();
    EXPECT_EQ(ScreenHash(), board) << "style " << style << ": the board under the palette comes back";
  }
  test_support::ShowThreeD(kPartial, 3, 0);
  OpenSetupPalette(630, 470);
  golden.Check("corner_style3_orient0", ScreenHash());
  restore_screen();
  test_support::ShowThreeD(kPartial, 1, 2);
  OpenSetupPalette(200, 300);
  palette_highlight = -1;
  HighlightPaletteItem(10);  // the black queen
  golden.Check("highlight_piece_style1", ScreenHash());
  HighlightPaletteItem(14);  // the initial position command
  golden.Check("highlight_command_style1", ScreenHash());
  restore_screen();
  golden.Finish();
}

}  // namespace
