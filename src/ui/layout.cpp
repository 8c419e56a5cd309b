#include "ui/layout.h"

#include "system/build_config.h"
#include "ui/board_3d.h"
#include "ui/board_paint.h"
#include "ui/board_view.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/piece_set.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

// clang-format off
const ScreenLayout screen_layouts[kViewModeCount] = {
  // 0: the 3D board over the whole screen
  {{}, 0x001},
  // 1: large 2D board (the game information ends on the last screen row, 479)
  {{{264, 16, 584, 336}, {16, 16, 232, 144}, {16, 180, 232, 352}, {}, {8, 391, 632, 479},
    {}, {}, {}, {}, {}}, 0x017},
  // 2: board with search view and move list
  {{{445, 16, 621, 192}, {9, 16, 224, 144}, {9, 182, 182, 472}, {445, 240, 621, 472}, {},
    {}, {239, 40, 429, 144}, {}, {198, 182, 429, 472}, {}}, 0x14F},
  // 3: board with evaluation table
  {{{473, 8, 632, 167}, {8, 8, 224, 136}, {240, 32, 457, 159}, {}, {}, {}, {},
    {8, 211, 632, 472}, {}, {}}, 0x087},
  // 4: board with all analysis panels
  {{{433, 16, 632, 215}, {8, 16, 224, 144}, {8, 183, 182, 359}, {}, {8, 391, 632, 479},
    {433, 263, 632, 359}, {240, 40, 417, 143}, {}, {198, 183, 417, 359}, {}}, 0x177},
  // 5: database screen
  {{{465, 8, 624, 167}, {}, {16, 32, 449, 159}, {}, {}, {}, {}, {}, {},
    {16, 211, 624, 472}}, 0x205},
};
// clang-format on

int16_t view_mode = 1;
int16_t last_board_view_mode = 1;
int16_t applied_view_mode = 0;
const ScreenLayout* current_layout = &screen_layouts[1];
uint8_t picture_orientation = 2;
uint8_t fade_in_suppressed = 1;

namespace {

void heap_check(const char* label) {
  if constexpr (!kBuild.release) UI_SERVICE(heap_check)(label);
}

}  // namespace

void SelectViewImages() {
  const int first = (view_mode == 0) ? 16 : 0;
  for (int i = 0; i < kViewImageCount; ++i) view_images[i] = image_table[first + i];
}

// Mode 0: the 3D picture is the board image, unscaled, with the 3D set's sprite limits and
// the square grid of its perspective table.
void PrepareThreeDBoard() {
  board_offset_x = board_offset_y = 0;
  sprite_limit_width = int16_t(largest_piece_width_3d);
  sprite_limit_height = int16_t(largest_piece_height_3d);
  board_scale = 256;
  board_image = board_picture_3d;
  // The kinds' plain 3D images stand for a piece's size where no sprite is chosen yet.
  for (int k = 0; k < 12; ++k) piece_images[k] = image_table[kSlotPieces3D + k];
  BuildSquareGrid();
}

void ApplyViewMode(uint8_t reread) {
  heap_check("SM 1");
  if (view_mode != applied_view_mode) FadeOut();
  heap_check("SM 2");
  if (ThreeDSetsOff() && view_mode == 0) view_mode = 1;
  if (view_mode < 0 || view_mode >= kViewModeCount) view_mode = 1;
  if (view_mode >= 1 && view_mode <= 4) last_board_view_mode = view_mode;
  if ((view_mode == 0) != (applied_view_mode == 0)) {
    SelectViewPalette();
    SelectViewImages();
  }
  UI_SERVICE(redraw_menu_bar)();
  heap_check("SM 3");
  if ((board_orientation & 2) != (picture_orientation & 2)) {
    MirrorImage(board_picture_3d);
    MirrorImage(board_picture_2d);
    if (board_picture_3d) MirrorPerspective();
    picture_orientation = board_orientation;
  }
  FreeSpriteImages();
  heap_check("SM 4");
  current_layout = &screen_layouts[view_mode];
  display_pieces = display_table_shown;
  if (view_mode >= 1)
    BuildBoardImage();
  else
    PrepareThreeDBoard();
  heap_check("SM 5");
  PlaceSprites();
  UI_SERVICE(place_move_list_scroll_bar)();
  if (reread) {
    UI_SERVICE(update_player_names)(0);
    BuildDisplayPieces(display_pieces);
    PlaceSprites();
  }
  RepaintScreen(1);
  if (fade_in_suppressed)
    fade_in_suppressed = 0;
  else if (view_mode != applied_view_mode)
    FadeIn();
  heap_check("SM 6");
  applied_view_mode = view_mode;
}
