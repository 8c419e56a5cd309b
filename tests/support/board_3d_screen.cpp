/*
 * Prepares and drives a headless 3D board screen for tests. MakeThreeDHome copies the built home
 * and writes copies of the marble 3D set under the names ThreeDSetOfStyle gives, each with its
 * layout style byte set to 0, 2 or 4. StartThreeDScreen sets the view globals and starts graphics.
 * ShowThreeD then reloads piece sets only when the requested style's file differs from the current
 * one and shows a FEN board, and StopThreeDScreen frees the images and restores the globals.
 * ThreeDScreenSuite makes the home and starts the screen once before a suite and stops it
 * afterwards, so the tests in between share this state.
 */
#include "support/board_3d_screen.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/ui_harness.h"
#include "ui/board_position.h"
#include "ui/board_view.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace test_support {

namespace {

constexpr const char* kMarble3D = "staunt.3ds";
constexpr const char* kWood3D = "wood.3ds";

}  // namespace

// Style 1 maps to the wood set and style 3 to the marble set; any other style maps to
// "style<N>.3ds", for example 2 to "style2.3ds", which are the names MakeThreeDHome writes.
std::string ThreeDSetOfStyle(int style) {
  if (style == 1) return kWood3D;
  if (style == 3) return kMarble3D;
  return "style" + std::to_string(style) + ".3ds";
}

void MakeThreeDHome(const fs::path& home) {
  // The copy is recursive and overwrites existing files, so it fills the already existing home
  // directory in place.
  fs::copy(BuiltHome(), home, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ifstream in(BuiltHome() / "PIECES" / kMarble3D, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (int style : {0, 2, 4}) {
    // The written copies differ from the marble file only in the byte at kHeaderLayoutStyle.
    bytes[kHeaderLayoutStyle] = char(style);
    std::ofstream(home / "PIECES" / ThreeDSetOfStyle(style), std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }
}

void StartThreeDScreen(const fs::path& home) {
  UseHeadlessScreen(home);
  view_mode = 0;
  board_orientation = 2;
  plain_board = 0;
  // Set names are stored in the game's own path form, with a backslash after PIECES.
  std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  std::snprintf(piece_set_3d_name, kPieceSetNameSize, "PIECES\\%s", kMarble3D);
  StartGraphics();
}

void ShowThreeD(const char* board, int style, int orientation) {
  const std::string name = "PIECES\\" + ThreeDSetOfStyle(style);
  // Piece sets reload only when the style's file changes, so shows in a row with one style reuse
  // the images already loaded.
  if (name != piece_set_3d_name) {
    std::snprintf(piece_set_3d_name, kPieceSetNameSize, "%s", name.c_str());
    LoadPieceSets();
  }
  PieceIndex squares[64];
  FenPlacementSquares(board, squares);
  SetBoardPosition(squares);
  view_mode = 0;
  board_orientation = uint8_t(orientation);
  ClearSquareMarks(0);
  ApplyViewMode(1);
  SetPaletteLevel(current_palette, 64);
}

void StopThreeDScreen() {
  FreeSpriteImages();
  FreeAllImages();
  FreeMonoImages();
  SetBoardPieceSource(nullptr);
  // View mode 1 and the default set names are restored, so later tests start from the same
  // settings.
  view_mode = 1, board_orientation = 2, plain_board = 0;
  applied_view_mode = 0;
  std::snprintf(piece_set_2d_name, kPieceSetNameSize, "PIECES\\marb.2ds");
  std::snprintf(piece_set_3d_name, kPieceSetNameSize, "PIECES\\%s", kMarble3D);
}

std::unique_ptr<TempDir> ThreeDScreenSuite::home_;

void ThreeDScreenSuite::SetUpTestSuite() {
  home_ = std::make_unique<TempDir>();
  MakeThreeDHome(home_->path());
  StartThreeDScreen(home_->path());
}

void ThreeDScreenSuite::TearDownTestSuite() {
  StopThreeDScreen();
  home_.reset();
}

}  // namespace test_support
