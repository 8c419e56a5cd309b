// The board's left clicks in set-up mode, and the 3D placing of new pieces dragged from the
// pointer.
#include "ui/board_input.h"
#include "ui/board_view.h"
#include "ui/mouse_pointer.h"
#include "ui/setup_links.h"
#include "ui/setup_palette.h"
#include "ui/ui_input.h"

namespace {

// The result of DragNewPiece for a click off the board, and for a drag given up.
constexpr int kDragOffBoard = -1;
constexpr int kDragGivenUp = -2;

void show_error(int code) {
  if (setup_links().show_error) setup_links().show_error(code);
}

bool side_full(int kind) { return setup_links().check_count && setup_links().check_count(kind); }

void position_changed() {
  if (setup_links().position_changed) setup_links().position_changed();
}

DisplayPiece* free_display_entry() {
  for (int i = 0; i < kDisplayPieceCount; ++i)
    if (display_pieces[i].kind < 0) return &display_pieces[i];
  return nullptr;
}

int place_at(SquareOffset square) {
  const int error = setup_links().place_piece ? setup_links().place_piece(setup_piece_kind, square) : 0;
  if (error) show_error(error);
  return error;
}

// One new piece of the chosen kind from the pointer: the drag's result (a square, -1, -2), or
// -2 when it cannot be made.
int drag_one_new_piece() {
  if (side_full(setup_piece_kind)) {
    show_error(1);
    return kDragGivenUp;
  }
  DisplayPiece* entry = free_display_entry();
  if (!entry) {
    show_error(1);
    return kDragGivenUp;
  }
  int x, y;
  PollMouse(&x, &y);
  *entry = DisplayPiece{};
  entry->kind = setup_piece_kind;
  entry->square = int16_t(PointToSquare(x, y));
  entry->x = int16_t(x), entry->y = int16_t(y);
  entry->depth_cell = -1;
  return setup_links().drag_new_piece_3d(entry, x, y);
}

}  // namespace

int PlaceNewPieces() {
  if (!setup_links().drag_new_piece_3d) return 0;
  for (;;) {
    const int result = drag_one_new_piece();
    if (result == kDragOffBoard) {
      const int palette = SetupPaletteClick();
      if (palette == -1) continue;  // another kind chosen
      return palette;
    }
    if (result < 0 || place_at(SquareOffset(result))) break;
    position_changed();
    WaitMouseRelease();
    if (side_full(setup_piece_kind)) break;
  }
  SelectSetupTool(setup_tool_id::kMove);
  return 0;
}

int SetupBoardClick(DisplayPiece* piece, Move* move, int x, int y) {
  if (piece && setup_tool != setup_tool_id::kPlace) {
    if (setup_tool == setup_tool_id::kRemove) {
      if (setup_links().remove_piece) setup_links().remove_piece(SquareOffset(piece->square));
      position_changed();
      WaitMouseRelease();
      return 0;
    }
    int dx = 0, dy = 0;
    PieceAtPoint(x, y, &dx, &dy);
    return DragPieceMove(piece, move, x, y, dx, dy);
  }
  const SquareOffset square = PointToSquare(x, y);
  if (square && setup_tool == setup_tool_id::kPlace) {
    if (place_at(square) == 0) {
      WaitMouseRelease();
      position_changed();
    }
    return 0;
  }
  const int result = SetupPaletteClick();
  return result == -1 ? PlaceNewPieces() : result;
}
