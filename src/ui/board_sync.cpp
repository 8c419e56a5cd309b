/*
 * Brings the shown display table in line with the target table built from the piece source after a
 * move. SyncDisplayPieces runs four passes in a fixed order: moved pieces slide, changed kinds
 * (promotions) are replaced, captured pieces are removed, and returning pieces are put back. A
 * check that the two tables match follows. g_animating is set only for the length of a sync, so
 * slides and dissolves are animated there and pieces are placed at once when these functions are
 * called elsewhere. Each visible step is reported to board_frame_observer. The file also holds the
 * blinking of a move's squares and the repaint of squares that differ between two tables.
 */
#include "ui/board_sync.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "system/game_clock.h"
#include "ui/board_links.h"
#include "ui/board_paint.h"
#include "ui/board_view.h"
#include "ui/game_preview.h"
#include "ui/graph_panel.h"
#include "ui/image.h"
#include "ui/image_ops.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/slide_animation.h"
#include "ui/ui_services.h"

uint8_t skip_next_animation = 0;
// Null means no frames are reported.
BoardFrameObserver board_frame_observer = nullptr;

namespace {

// Fatal messages of a display that no longer matches the engine position.
constexpr int kMessageKindsDiffer = 74;
constexpr int kMessageSquaresDiffer = 75;
// The scale of a slide's progress: 0 is the start point, kFullSlide the target, and
// interpolate_point takes values in between.
constexpr uint32_t kFullSlide = 0x10000;
constexpr int kKnightWhite = 1, kKnightBlack = 7;
// In a flash, the from square shows for 250 ms and the to square for 350 ms.
constexpr int kFlashMs = 250, kFlashTargetExtraMs = 100;
// A dissolve frame waits for the game clock's tick at most this long (the clock may be off).
constexpr uint32_t kTickWaitLimitMs = 60;

// True only inside SyncDisplayPieces; it chooses animated slides and dissolves over instant
// placing.
bool g_animating = false;

void observe(BoardFrame frame, const DisplayPiece* piece) {
  if (board_frame_observer) board_frame_observer(frame, piece);
}

// A link that is not set counts as off.
bool link_on(bool (*fn)()) { return fn && fn(); }

// The piece must point into the current display table; the result is its entry number there.
int piece_number(const DisplayPiece* piece) { return int(piece - display_pieces); }

bool is_knight(int kind) { return kind == kKnightWhite || kind == kKnightBlack; }

Rect sprite_rect(const DisplayPiece* piece) {
  // Falls back to the set image of the piece's kind. A piece with neither gives an empty box at
  // its foot point.
  const Image* image = piece->image ? piece->image : (piece->kind >= 0 && piece->kind < 12 ? piece_images[piece->kind] : nullptr);
  return SpriteRect(image, piece->x, piece->y);
}

void repaint_clipped(const Rect& r) {
  Rect part;
  if (IntersectRect(r, board_rect, &part)) RepaintRect(part);
}

// Shows the frames of a slide of `piece` from its foot point to (x, y); the piece is the
// dragged sprite meanwhile.
void slide_frames(DisplayPiece* piece, int x, int y, SquareOffset square) {
  // Without a speed link the speed is 0.
  uint32_t speed = board_links().slide_speed ? board_links().slide_speed() : 0;
  uint32_t step = move_animation_steps(piece->x, piece->y, x, y, speed);
  // Halving the step in the 2D views doubles the frame count before the limit below.
  if (view_mode != 0) step /= 2;
  // Today's measured speeds give thousands of frames; the display shows at most kMaxSlideFrames.
  step = std::max<uint32_t>(step, (kFullSlide + kMaxSlideFrames - 1) / kMaxSlideFrames);
  const int32_t start[3] = {piece->x, piece->y, 0};
  const int32_t target[3] = {x, y, 0};
  // As the dragged sprite, the piece is drawn last, on top of the others, and is still drawn while
  // pieces are hidden.
  BeginSpriteDrag(piece_number(piece));
  for (uint32_t f = step; f < kFullSlide; f += step) {
    int32_t at[3];
    interpolate_point(at, start, target, int32_t(f));
    MoveDraggedSprite(at[0], at[1]);
    observe(BoardFrame::Slide, piece);
    platform::sleep_ms(kSlideFrameMs);
  }
  // The drop puts the piece exactly on the target. Its square is set only afterwards, so the
  // frames before keep the old square.
  DropDraggedSprite(x, y);
  piece->square = int16_t(square);
  observe(BoardFrame::Slide, piece);
}

void slide_to_square(DisplayPiece* piece, SquareOffset square) {
  int x, y;
  SquareFootPoint(square, &x, &y);
  // Without animation, the kind is set to -1 for a moment so that BuildDrawList leaves the piece
  // out and the repaint of its old box erases it. The kind is then restored and the piece is drawn
  // at the target.
  if (g_animating) {
    slide_frames(piece, x, y, square);
  } else {
    Rect old_rect = sprite_rect(piece);
    int16_t kind = piece->kind;
    piece->kind = -1;
    BuildDrawList();
    repaint_clipped(old_rect);
    piece->kind = kind;
    piece->x = int16_t(x), piece->y = int16_t(y);
    piece->square = int16_t(square);
    RedrawSprite(piece);
    observe(BoardFrame::Placed, piece);
  }
}

// Polls the clock's tick flag every millisecond for up to 60 ms; the flag is cleared whether or
// not the tick came.
void wait_clock_tick() {
  uint64_t deadline = platform::milliseconds() + kTickWaitLimitMs;
  while (!tick_flag.load() && platform::milliseconds() < deadline) platform::sleep_ms(1);
  tick_flag = 0;
}

// One dissolve frame: the outline pass from `from` into `to`, shown as the piece's image.
void dissolve_frame(DisplayPiece* piece, const Image* from, Image* to) {
  std::memset(to->pixels, 0, size_t(to->width) * to->height);
  ScatterOutline(from, to);
  piece->image = to;
  repaint_clipped(sprite_rect(piece));
  observe(BoardFrame::Dissolve, piece);
}

// Only the kSquareMask bits are compared, so any other bits of a square value are ignored.
bool same_square(int16_t a, int16_t b) { return (a & kSquareMask) == (b & kSquareMask); }

// Any image the piece owns is freed and the image is set to null, so RedrawSprite picks the set
// image (2D) or the square's 3D image.
void take_target(DisplayPiece* piece, const DisplayPiece& target) {
  piece->kind = target.kind;
  piece->square = target.square;
  piece->x = target.x, piece->y = target.y;
  if (piece->own_image) FreeImage(&piece->image);
  piece->own_image = 0;
  piece->image = nullptr;
  RedrawSprite(piece);
  observe(BoardFrame::Placed, piece);
}

// Entry j is the same piece in both tables. It slides only when its kind is unchanged and its
// square differs.
void slide_moved_pieces() {
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    DisplayPiece& shown = display_pieces[j];
    const DisplayPiece& target = display_table_target[j];
    if (shown.kind >= 0 && shown.kind == target.kind && !same_square(shown.square, target.square))
      SlideOrJump(&shown, &target);
  }
}

// Both entries are live but their kinds differ: the piece slides to the target square if it moved,
// then takes the target's kind and image.
void change_promoted_pieces() {
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    DisplayPiece& shown = display_pieces[j];
    const DisplayPiece& target = display_table_target[j];
    if (shown.kind < 0 || target.kind < 0 || shown.kind == target.kind) continue;
    if (!same_square(shown.square, target.square)) SlidePiece(&shown, &target);
    take_target(&shown, target);
  }
}

// Live on screen but absent in the target: taken off as a capture.
void remove_captured_pieces() {
  for (int j = 0; j < kDisplayPieceCount; ++j)
    if (display_pieces[j].kind >= 0 && display_table_target[j].kind < 0) RemoveCapturedPiece(&display_pieces[j]);
}

// Absent on screen but live in the target: placed at once, without a slide.
void put_back_pieces() {
  for (int j = 0; j < kDisplayPieceCount; ++j)
    if (display_pieces[j].kind < 0 && display_table_target[j].kind >= 0)
      take_target(&display_pieces[j], display_table_target[j]);
}

// The safety net: the screen must now show the engine position.
void check_display_matches() {
  // After the four passes, every entry must agree in liveness, kind and square; any difference
  // ends in a fatal message.
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    const DisplayPiece& shown = display_pieces[j];
    const DisplayPiece& target = display_table_target[j];
    bool shown_live = shown.kind >= 0, target_live = target.kind >= 0;
    if (shown_live != target_live || (shown_live && shown.kind != target.kind))
      ui_fatal_message(kMessageKindsDiffer);
    if (shown_live && !same_square(shown.square, target.square)) ui_fatal_message(kMessageSquaresDiffer);
  }
}

}  // namespace

void SyncDisplayPieces() {
  // A stored position on the board (the game-record board's table): the engine position is
  // put back at once, the squares that differ repainted.
  if (RecordPositionShown()) {
    BuildDisplayPieces(display_table_shown);
    RestoreShownPosition();
  }
  // Decided once per sync; the skip flag suppresses animation for this sync only.
  g_animating = link_on(board_links().animate_moves) && !skip_next_animation;
  bool setup = link_on(board_links().setup_mode);
  // The notation panel is redrawn before the pieces move, except in setup mode.
  if (!setup) UI_SERVICE(redraw_panels)(PanelBit(kPanelNotation), 0);
  BuildDisplayPieces(display_table_target);
  HidePointer();
  // The order matters: slides run before removals, so a capturing piece reaches its square before
  // the captured one dissolves.
  slide_moved_pieces();
  change_promoted_pieces();
  remove_captured_pieces();
  put_back_pieces();
  ShowPointer();
  check_display_matches();
  BuildDrawList();
  UI_SERVICE(update_clocks)(1);
  if (graph_follows_moves == 1) UI_SERVICE(redraw_panels)(PanelBit(kPanelMaterial), 1);
  // Both flags are cleared on the way out, so the next sync animates again and calls made outside
  // a sync place pieces at once.
  skip_next_animation = 0;
  g_animating = false;
}

void SlideOrJump(DisplayPiece* piece, const DisplayPiece* target) {
  // Only an animated knight whose kind is unchanged takes the two-leg path; every other piece
  // slides straight.
  if (g_animating && is_knight(piece->kind) && piece->kind == target->kind) {
    // The knight goes along an L: first to the corner with the file of the lower square
    // offset and the rank of the higher one.
    uint16_t a = uint16_t(piece->square & kSquareMask), b = uint16_t(target->square & kSquareMask);
    uint16_t low = std::min(a, b), high = std::max(a, b);
    // With file bits 4-6 and rank bits 8-10, as file_of and rank_of read them, g1 is 0x060 and f3
    // is 0x250. The corner then takes file 6 from g1 and rank 2 from f3, which is g3, so the
    // knight goes g1, g3, f3.
    SquareOffset corner = SquareOffset(0x800 | (low & 0x070) | (high & 0x700));
    slide_to_square(piece, corner);
  }
  SlidePiece(piece, target);
}

void SlidePiece(DisplayPiece* piece, const DisplayPiece* target) {
  HidePointer();
  slide_to_square(piece, SquareOffset(target->square));
  ShowPointer();
}

// The foot point moves one row down before anything is measured; in the 3D view DissolveCapture
// adds another row.
void RemoveCapturedPiece(DisplayPiece* piece) {
  piece->y = int16_t(piece->y + 1);
  if (link_on(board_links().blink_moves) && g_animating) DissolveCapture(piece);
  // The area is measured while the piece still has its kind and image, because after they are
  // cleared sprite_rect gives an empty box.
  Rect area = sprite_rect(piece);
  if (piece->own_image) FreeImage(&piece->image);
  piece->kind = -1;
  piece->image = nullptr;
  piece->own_image = 0;
  BuildDrawList();
  observe(BoardFrame::Removed, piece);
  // The piece that stands on this square in the target table has its set-image box joined in, so
  // the repaint also covers the capturer.
  if (const DisplayPiece* capturer = FindDisplayPiece(SquareOffset(piece->square), display_table_target)) {
    Rect r = SpriteRect(piece_images[capturer->kind], capturer->x, capturer->y);
    UnionRect(area, r, &area);
  }
  repaint_clipped(area);
}

void DissolveCapture(DisplayPiece* piece) {
  if (view_mode == 0) piece->y = int16_t(piece->y + 1);
  Image* image = piece->image;
  if (!image) return;
  // The buffers are twice the sprite's size. The sprite is copied to (width/2, height), so the
  // double box shares the same foot point: a 40x50 sprite goes to (20, 50) of an 80x100 buffer.
  Image* first = CreateImage(2 * image->width, 2 * image->height);
  Image* second = CreateImage(2 * image->width, 2 * image->height);
  if (first && second) {
    std::memset(first->pixels, 0, size_t(first->width) * first->height);
    CopyImageRect(image, first, 0, 0, image->width / 2, image->height, image->width, image->height, false);
    // 13 ticks of two frames each give 26 frames, and each tick waits at most 60 ms.
    for (int i = 0; i < kDissolveTicks; ++i) {
      dissolve_frame(piece, first, second);
      dissolve_frame(piece, second, first);
      wait_clock_tick();
    }
    // The image pointer is cleared before the owned image is freed. The final repaint covers the
    // whole double-size box, so every scattered pixel is erased.
    piece->image = nullptr;
    if (piece->own_image) FreeImage(&image);
    piece->own_image = 0;
    repaint_clipped(SpriteRect(first, piece->x, piece->y));
  }
  // When either allocation fails, no frame is drawn and the piece keeps its image.
  FreeImage(&first);
  FreeImage(&second);
}

void RepaintChangedSquares(const DisplayPiece* old_table, const DisplayPiece* new_table) {
  // For each square, the sum of kind + 1 over the pieces on it; an empty square sums to 0 and kind
  // 0 counts 1. Any square whose sums differ is repainted together with the space a 3D piece rises
  // into.
  int old_sum[64] = {}, new_sum[64] = {};
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    if (old_table[j].kind >= 0) old_sum[SquareToIndex(SquareOffset(old_table[j].square))] += old_table[j].kind + 1;
    if (new_table[j].kind >= 0) new_sum[SquareToIndex(SquareOffset(new_table[j].square))] += new_table[j].kind + 1;
  }
  for (int i = 0; i < 64; ++i)
    if (old_sum[i] != new_sum[i]) {
      Rect r;
      SquareRectWithPiece(i, &r);
      RepaintRect(r);
    }
}

namespace {

// Waits up to `ms` while a mouse button stays held; false when it was released.
bool hold_for(uint32_t ms) {
  // PollMouse is asked every 10 ms; false means the button was let go.
  uint64_t end = platform::milliseconds() + ms;
  int x, y;
  while (platform::milliseconds() < end) {
    if (!PollMouse(&x, &y)) return false;
    platform::sleep_ms(10);
  }
  return true;
}

}  // namespace

void FlashMoveSquares(Move move) {
  uint8_t saved[64];
  // The marks and their flag are saved and put back at the end, so the blinking leaves the earlier
  // marks as they were.
  std::memcpy(saved, square_marks, 64);
  uint8_t saved_present = marks_present;
  ClearSquareMarks(1);
  SquareOffset from = move_from_cell(move), to = SquareOffset(move_to(move) & kSquareMask);
  int x, y;
  bool on_target = false;
  while (PollMouse(&x, &y)) {
    // Only one square is marked at a time: the square in turn gets mark 1 and the other gets none.
    square_marks[SquareToIndex(from)] = 1;
    square_marks[SquareToIndex(to)] = 0;
    marks_present = 1;
    RepaintSquare(SquareToIndex(from));
    RepaintSquare(SquareToIndex(to));
    bool held = hold_for(kFlashMs + (on_target ? kFlashTargetExtraMs : 0));
    // The mark is cleared and repainted off before the loop can end, so a release never leaves a
    // square lit.
    ClearSquareMarks(1);
    // Swapping the squares and on_target makes the next pass show the other square, with the to
    // square's longer duration.
    std::swap(from, to);
    on_target = !on_target;
    if (!held) break;
  }
  std::memcpy(square_marks, saved, 64);
  marks_present = saved_present;
  RepaintMarkedSquares();
}
