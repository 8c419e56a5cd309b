// Golden images of the set-up palette on the 2D board screens: the palette over the notation
// panel in each view mode, and with a piece and a command highlighted. Compared by framebuffer
// hash (setup_palette_hashes.txt); a mismatch writes the picture as PNG; CHESS_GOLDEN_UPDATE=1
// writes a new table.
#include <gtest/gtest.h>

#include <string>

#include "games/game_record.h"
#include "support/golden_hashes.h"
#include "support/resource_screen.h"
#include "support/ui_harness.h"
#include "ui/board_links.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/setup_palette.h"
#include "ui/ui_services.h"

namespace {

// A position half set up: kings, a few men of each side.
constexpr const char* kPartial = "4k3/pp6/8/3q4/8/2N5/5PPP/R5K1";

void ShowPosition(const char* fen) {
  PieceIndex squares[64];
  FenPlacementSquares(fen, squares);
  SetBoardPosition(squares);
}

bool SetupModeOn() { return true; }

class SetupPaletteGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallUiTestServices();
    saved_services = ui_services();
    StartPanelScreen();
    panel_hooks.setup_mode = SetupModeOn;
    board_links().setup_mode = SetupModeOn;
  }
  static void TearDownTestSuite() {
    panel_hooks.setup_mode = nullptr;
    board_links().setup_mode = nullptr;
    ui_services() = saved_services;
    StopResourceScreen();
    SetBoardPieceSource(nullptr);
    view_mode = 1;
    game_clear();
  }
  // The screen of a view mode in set-up mode: the repaint draws the palette.
  static void Show(int mode) {
    game_clear();
    ShowPosition(kPartial);
    view_mode = int16_t(mode);
    ApplyViewMode(1);
    SetPaletteLevel(current_palette, 64);
  }
  static inline UiServices saved_services{};
};

TEST_F(SetupPaletteGolden, PaletteScreens) {
  GoldenHashes golden("setup_palette_hashes.txt",
                      "# Framebuffer and DAC hashes of the set-up palette (tests/golden/setup_palette_golden_test.cpp).",
                      "chess-golden-setup-");
  for (int mode = 1; mode <= 4; ++mode) {
    Show(mode);
    golden.Check("palette_mode" + std::to_string(mode), ScreenHash());
  }
  Show(1);
  palette_highlight = -1;
  HighlightPaletteItem(10);  // the black queen
  golden.Check("highlight_piece_mode1", ScreenHash());
  HighlightPaletteItem(15);  // the finish command
  golden.Check("highlight_command_mode1", ScreenHash());
  golden.Finish();
}

}  // namespace
