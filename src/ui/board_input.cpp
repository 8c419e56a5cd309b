/*
 * Turns left clicks on the board into one legal move, looked up through the BoardLinks hooks.
 * HandleBoardClick hands set-up mode to its hook, a hit piece to PickUpPiece and DragPieceMove,
 * and an empty square to DestinationClick. Each path ends in return_move. The drag loop polls the
 * mouse and moves the sprite through the painter's drag functions, while DragState tracks whether
 * the button is held. board_links is the single hook table that game control fills.
 */
#include "ui/board_input.h"

#include <algorithm>

#include "platform/platform.h"
#include "ui/bios_keys.h"
#include "ui/board_links.h"
#include "ui/board_paint.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/rect.h"
#include "ui/ui_input.h"

namespace {

// The drag and the waits read the mouse this often (the window is presented meanwhile).
constexpr uint32_t kInputPollMs = 10;
// A legal move's target; a target of the display's second list.
constexpr int kMarkTarget = 1, kMarkListed = 2;
// Entries from here on in the root move list are not legal moves.
constexpr Move kMoveUnlisted = 0x8000;
constexpr int kScribbleColour = 1;

bool link_on(bool (*fn)()) { return fn && fn(); }

int count_from(SquareOffset square) {
  return board_links().count_moves_from ? board_links().count_moves_from(square) : 0;
}
int count_listed_from(SquareOffset square) {
  return board_links().count_listed_moves_from ? board_links().count_listed_moves_from(square) : 0;
}
int count_to(SquareOffset square) {
  return board_links().count_moves_to ? board_links().count_moves_to(square) : 0;
}
Move* move_by_squares(SquareOffset from, SquareOffset to) {
  return board_links().find_move_by_squares ? board_links().find_move_by_squares(from, to) : nullptr;
}

// A piece without its own image uses the shared image of its kind; kinds outside 0-11 have none.
const Image* piece_image(const DisplayPiece* piece) {
  if (piece->image) return piece->image;
  return piece->kind >= 0 && piece->kind < 12 ? piece_images[piece->kind] : nullptr;
}

// A null result leaves the caller's move untouched.
int return_move(Move* found, Move* move) {
  if (!found) return 0;
  if (move) *move = *found;
  return 1;
}


// The square a dragged piece stands over: half an image above its foot in 2D.
SquareOffset probe_square(int x, int y, const Image* image) {
  if (view_mode == 0) return PointToSquare(x, y);
  return PointToSquare(x, y - (image ? image->height / 2 : 0));
}

struct DragState {
  DisplayPiece* piece;
  SquareOffset origin;
  bool held = true;  // the button is down; free: the piece follows the released pointer
  bool done = false;
  Move* found = nullptr;
};

// A legal target records the square on the piece and ends the drag. Any other target switches to
// free mode, where the piece follows the pointer with the button up until the next press.
void try_drop(DragState& drag, SquareOffset square) {
  drag.found = move_by_squares(drag.origin, square);
  if (drag.found) {
    drag.piece->square = int16_t(square);
    drag.done = true;
  } else {
    drag.held = false;
  }
}

// The left button changed against what the state expects.
void button_changed(DragState& drag, SquareOffset square) {
  // On a release while held, a drop is tried over another square. Over the origin or off the board
  // the piece stays picked up, so a click on the piece can be followed by a click on the target.
  if (drag.held) {
    if (square && square != drag.origin)
      try_drop(drag, square);
    else
      drag.held = false;
    return;
  }
  // On a press while free, a press off the board is ignored, and one on the origin cancels unless
  // the carry preference keeps the piece.
  if (!square) return;
  if (square == drag.origin) {
    if (!link_on(board_links().carry_until_target)) drag.done = true;
    return;
  }
  try_drop(drag, square);
}

bool escape_pressed() {
  // Any other key is read and dropped as well.
  if (!platform::key_available()) return false;
  return platform::key_read() == bios_key::kEsc;
}

// Waits for a left press (true) or a key (false, the key consumed).
bool wait_for_press() {
  int x, y;
  for (;;) {
    if (PollMouse(&x, &y) & kPointerLeftButton) return true;
    if (platform::key_available()) {
      platform::key_read();
      return false;
    }
    if (InputExhausted()) return false;
    platform::sleep_ms(kInputPollMs);
  }
}

Rect scribble_area() {
  return Rect{int16_t(board_rect.x1 + 1), int16_t(board_rect.y1 + 1), int16_t(board_rect.x2 - 1),
              int16_t(board_rect.y2 - 1)};
}

// A line three pixels thick with a filled 3 x 3 blot at each end.
void thick_segment(int x1, int y1, int x2, int y2) {
  // Five copies shifted one pixel each way give the three-pixel width.
  static const int kShift[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  HidePointer();
  for (const auto& s : kShift) gfx::line(x1 + s[0], y1 + s[1], x2 + s[0], y2 + s[1], kScribbleColour);
  gfx::bar(x1 - 1, y1 - 1, x1 + 1, y1 + 1, kScribbleColour);
  gfx::bar(x2 - 1, y2 - 1, x2 + 1, y2 + 1, kScribbleColour);
  ShowPointer();
}

}  // namespace

DragLimits PieceDragLimits(const Image* image) {
  int w = image ? image->width : 0, h = image ? image->height : 0;
  // A 31 x 40 image on board_rect 100,50 to 500,450 with offsets 10 gives x 130 to 470 and y 101
  // to 440.
  int half = (w + 1) / 2 + 4;
  int x1 = std::max(1, board_rect.x1 + board_offset_x), x2 = board_rect.x2 - board_offset_x;
  int y1 = board_rect.y1 + board_offset_y + 1, y2 = board_rect.y2 - board_offset_y;
  return {x1 + half, x2 - half, y1 + h, y2};
}

void ClampToDragLimits(const DragLimits& limits, int* x, int* y) {
  // An image wider than the board leaves an empty range; the lower bound is used then, since
  // std::clamp needs lo not above hi.
  auto clamp_to = [](int v, int lo, int hi) { return lo <= hi ? std::clamp(v, lo, hi) : lo; };
  *x = clamp_to(*x, limits.x_min, limits.x_max);
  *y = clamp_to(*y, limits.y_min, limits.y_max);
}

BoardLinks& board_links() {
  // There is one zero-initialised table for the program, so every hook starts null.
  static BoardLinks links{};
  return links;
}

DisplayPiece* PieceAtPoint(int x, int y, int* dx, int* dy) {
  if (view_mode == 0)
    return board_links().piece_at_point_3d ? board_links().piece_at_point_3d(x, y, dx, dy) : nullptr;
  SquareOffset square = PointToSquare(x, y);
  DisplayPiece* piece = square ? FindSpriteOnSquare(square) : nullptr;
  if (!piece) return nullptr;
  // In 2D the grip runs to the image's centre: foot row 300, height 40 and a click on row 285 give
  // dy = 280 - 285 = -5.
  const Image* image = piece_image(piece);
  *dx = piece->x - x;
  *dy = (piece->y - (image ? image->height / 2 : 0)) - y;
  return piece;
}

int HandleBoardClick(Move* move, int x, int y) {
  int dx = 0, dy = 0;
  DisplayPiece* piece = PieceAtPoint(x, y, &dx, &dy);
  // Set-up mode takes every click, even one on a piece.
  if (link_on(board_links().setup_mode)) {
    if (board_links().setup_board_click) return board_links().setup_board_click(piece, move, x, y);
    WaitMouseRelease();
    return 0;
  }
  if (piece) return PickUpPiece(piece, move, x, y, dx, dy);
  SquareOffset square = PointToSquare(x, y);
  if (!square) {
    WaitMouseRelease();
    return 0;
  }
  return DestinationClick(square, move);
}

int PickUpPiece(DisplayPiece* piece, Move* move, int x, int y, int dx, int dy) {
  SquareOffset square = SquareOffset(piece->square);
  int n = count_from(square);
  // With no legal move, the shown second list may still let the piece be dragged; with neither,
  // the click counts as a target click on its own square.
  if (n == 0 && !link_on(board_links().carry_until_target) && show_move_targets) n = count_listed_from(square);
  if (n == 0) return DestinationClick(square, move);
  if (show_move_targets) MarkMoveTargets(square);
  int result = DragPieceMove(piece, move, x, y, dx, dy);
  if (show_move_targets) ClearSquareMarks(1);
  return result;
}

int DragPieceMove(DisplayPiece* piece, Move* move, int, int, int dx, int dy) {
  const Image* image = piece_image(piece);
  const DragLimits limits = PieceDragLimits(image);
  // The piece keeps its place under the pointer: the grip offset runs to the image's vertical
  // centre, and the foot lies half an image below it.
  const int foot_dy = dy + (view_mode != 0 && image ? image->height / 2 : 0);
  const int number = int(piece - display_pieces);
  DragState drag{piece, SquareOffset(piece->square)};
  bool begun = false;
  int foot_x = piece->x, foot_y = piece->y;
  HidePointer();
  while (!drag.done) {
    int mx, my;
    bool left = (PollMouse(&mx, &my) & kPointerLeftButton) != 0;
    int nx = mx + dx, ny = my + foot_dy;
    ClampToDragLimits(limits, &nx, &ny);
    // The square judged is the one under the clamped foot point.
    if (left != drag.held) button_changed(drag, probe_square(nx, ny, image));
    if (nx != foot_x || ny != foot_y) {
      // The sprite is lifted only once the foot moves; a drag that never moved is begun just
      // before the drop.
      if (!begun) BeginSpriteDrag(number), begun = true;
      MoveDraggedSprite(nx, ny);
      foot_x = nx, foot_y = ny;
    }
    if (drag.done) break;
    // Esc or exhausted input leaves piece->square at the origin, so the drop below puts the piece
    // back.
    if (escape_pressed() || InputExhausted()) break;
    platform::sleep_ms(kInputPollMs);
  }
  int x, y;
  SquareFootPoint(SquareOffset(piece->square), &x, &y);
  if (!begun) BeginSpriteDrag(number);
  DropDraggedSprite(x, y);
  // A piece that changed square may change the depth order.
  if (drag.found) BuildDrawList();
  ShowPointer();
  WaitMouseRelease();
  return return_move(drag.found, move);
}

int DestinationClick(SquareOffset square, Move* move) {
  // One move is taken at once. With several, the target and one candidate's origin are marked: a
  // second click on the target takes that candidate, and a click elsewhere takes the move from
  // that square.
  int n = count_to(square);
  if (n == 0) {
    WaitMouseRelease();
    return 0;
  }
  if (n == 1) {
    Move* found = board_links().find_move_to_square ? board_links().find_move_to_square(square) : nullptr;
    // The button is let go before the move is made, so the press is not read again.
    WaitMouseRelease();
    return return_move(found, move);
  }
  bool suite = link_on(board_links().suite_running);
  Move* marked = nullptr;
  // While a suite runs nothing is preselected, so only a click on a moving piece's square gives a
  // move.
  if (!suite && board_links().find_move_and_origin) {
    uint16_t origin = 0;
    marked = board_links().find_move_and_origin(square, &origin);
    if (origin) MarkSquare(origin, kMarkTarget);
  }
  MarkSquare(square, kMarkTarget);
  RepaintMarkedSquares();
  WaitMouseRelease();
  if (!wait_for_press()) {
    ClearSquareMarks(1);
    return 0;
  }
  ClearSquareMarks(1);
  int x, y, dx, dy;
  PollMouse(&x, &y);
  DisplayPiece* piece = PieceAtPoint(x, y, &dx, &dy);
  // A hit piece's own square is preferred over the square under the point.
  SquareOffset clicked = piece ? SquareOffset(piece->square) : PointToSquare(x, y);
  WaitMouseRelease();
  if (!clicked) return 0;
  if (!suite && (clicked & kSquareMask) == (square & kSquareMask)) return return_move(marked, move);
  return return_move(move_by_squares(clicked, square), move);
}

int MarkMoveTargets(SquareOffset square) {
  bool marked = false;
  const uint16_t from = square & kSquareMask;
  if (board_links().root_moves)
    for (const Move* m = board_links().root_moves(); *m && !(*m & kMoveUnlisted); ++m)
      if (move_from_cell(*m) == from) MarkSquare(move_to(*m), kMarkTarget), marked = true;
  if (board_links().listed_moves)
    for (const Move* m = board_links().listed_moves(); *m; ++m)
      if (move_from_cell(*m) == from) MarkSquare(move_to(*m), kMarkListed), marked = true;
  RepaintMarkedSquares();
  return marked ? 0 : 1;
}

void BoardRightClick(int x, int y) {
  // A non-zero view mode is the 2D board.
  if (view_mode != 0) {
    ScribbleOnBoard(x, y);
  } else if (board_links().show_piece_symbols_3d) {
    board_links().show_piece_symbols_3d();
  } else {
    WaitMouseRelease();
  }
}

void ScribbleOnBoard(int x, int y) {
  const Rect area = scribble_area();
  if (!PointInRect(x, y, area)) return;
  scribble_drawn = 1;
  thick_segment(x, y, x, y);
  int px = x, py = y;
  for (;;) {
    int nx, ny;
    // The line ends when PollMouse reports no button, input runs out or the pointer leaves the
    // area.
    if (!PollMouse(&nx, &ny) || InputExhausted()) break;
    if (!PointInRect(nx, ny, area)) break;
    if (nx != px || ny != py) thick_segment(px, py, nx, ny), px = nx, py = ny;
    platform::sleep_ms(kInputPollMs);
  }
  WaitMouseRelease();
}
