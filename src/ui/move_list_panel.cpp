/*
 * Draws and handles the move-list panel from move_list_source. Each row is a move formatted with
 * the board's piece letters, followed by its score text, its capture, check and threat notes and
 * an opening or book remark, clipped to the space left of the scroll bar. DrawMoveList clamps
 * move_list_first_row to the list, updates the scroll bar and draws the visible rows.
 * MoveListClick maps a click to a row, then returns the move, replays it, toggles its exclusion or
 * opens a book or evaluation pop-up, and redraws that row. The exclusion helpers set or clear
 * kMoveExcluded in the move array itself, which game control shares.
 */
#include "ui/move_list_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "games/game_links.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "ui/board_view.h"
#include "ui/font.h"
#include "ui/game_info_panel.h"
#include "ui/layout.h"
#include "ui/move_list_scroll_bar.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/screen.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

MoveListSource move_list_source{};
// Index of the first row drawn; DrawMoveList clamps it and the scroll bar's changes write it.
int16_t move_list_first_row = 0;

namespace {

constexpr int kTitle = 132;
constexpr int kBookMessage = 18;
constexpr int kCaptureMessage = 124;
constexpr int kCheckMessage = 123;
constexpr int kThreatMessage = 125;
constexpr int kStrongThreatMessage = 126;
// The two mark bits: 4 is check, 8 threat and 12 strong threat, as MoveListNotes reads them.
constexpr uint32_t kMarkBits = 0x0C;
constexpr int kRow = 16;
constexpr int kTextX = 8;
constexpr int kExcludedColour = 1;

Move* moves() { return move_list_source.moves; }

// Counts entries up to the zero terminator; with no list set the count is 0.
int move_count() {
  int n = 0;
  if (moves())
    while (moves()[n]) ++n;
  return n;
}

bool game_over() { return move_list_source.game_over && move_list_source.game_over(); }

// Number of leading book candidates; 0 when no counter is given.
int candidates() { return move_list_source.candidate_count ? *move_list_source.candidate_count : 0; }

// The exclusion bit is masked off before formatting, and the formatter's flag is 1 only for the
// check mark (4).
void move_text(Move move, char* out) {
  const char* alphabet = GAME_LINK(language_piece_letters)();
  format_move(move & ~Move(kMoveExcluded), out, moves(), (move & kMarkBits) == 4 ? 1 : 0,
              DisplayPieceAt, alphabet);
}

std::string row_text(int index) {
  const Move move = moves()[index];
  char text[kMoveTextSize], score[24], notes[64];
  move_text(move, text);
  // A missing records array gives 0x8000, so ScoreText receives 0x8000 - s = 0; a stored 0x8032
  // would give -50.
  const uint16_t s = move_list_source.records ? move_list_source.records[index].score : 0x8000;
  ScoreText(score, 0x8000 - int(s));
  MoveListNotes(move, notes, sizeof notes);
  std::string row = std::string(text) + " " + score + notes;
  const bool setup = move_list_source.setup_position && move_list_source.setup_position();
  // A set-up game shows no remark; otherwise an opening remark comes first, and a book candidate
  // without one gets the book message.
  const char* remark = !setup && move_list_source.opening_remark ? move_list_source.opening_remark(move) : nullptr;
  if (!remark && !setup && index < candidates()) remark = PanelMessage(kBookMessage);
  if (remark && *remark) row += std::string(" ") + remark;
  return row;
}

void draw_row(const Rect& r, int index, int y) {
  const std::string text = row_text(index);
  const int colour = RootMoveExcluded(moves()[index]) ? kExcludedColour : panel_text_colour;
  // While the scroll bar is shown, text stops one pixel left of its column.
  const int right = MoveListScrollBarShown() ? MoveListScrollBarLeft() - 1 : r.x2;
  int n = TextFitCount(text.c_str(), right - (r.x1 + kTextX));
  // When not even one character fits, the whole text length is used, so the row is drawn rather
  // than left empty.
  if (n == 0) n = int(text.size());
  DrawTextOverPrefix(r.x1 + kTextX, y, text.c_str(), TextPrefixWidth(text.c_str(), n), colour, n);
}

// Whole rows only: a rectangle 50 high shows 3 rows of 16.
int visible_rows(const Rect& r) { return RectHeight(r) / kRow; }

}  // namespace

// Builds space-led messages: the capture note first, then at most one mark note; snprintf keeps at
// most size - 1 characters.
void MoveListNotes(Move move, char* out, int size) {
  std::string notes;
  if (move & kMoveCapture) notes += std::string(" ") + PanelMessage(kCaptureMessage);
  switch (move & kMarkBits) {
    case 4: notes += std::string(" ") + PanelMessage(kCheckMessage); break;
    case 8: notes += std::string(" ") + PanelMessage(kThreatMessage); break;
    case 12: notes += std::string(" ") + PanelMessage(kStrongThreatMessage); break;
    default: break;
  }
  std::snprintf(out, size_t(size), "%s", notes.c_str());
}

// The exclusion bit counts only while root-move selection is on; otherwise every move is drawn in
// the normal colour.
bool RootMoveExcluded(Move move) {
  return move_list_source.root_move_selection && move_list_source.root_move_selection() &&
         (move & kMoveExcluded);
}

// At least one move always stays included: an excluded move is included again, and an included
// move is excluded only while another included move remains.
void ToggleRootMove(int index) {
  const int n = move_count();
  if (index < 0 || index >= n) return;
  Move* list = moves();
  if (list[index] & kMoveExcluded) {
    list[index] &= ~Move(kMoveExcluded);
    return;
  }
  int included = 0;
  for (int i = 0; i < n; ++i)
    if (!(list[i] & kMoveExcluded)) ++included;
  if (included > 1) {
    list[index] |= kMoveExcluded;
    return;
  }
  // The last included move: its neighbour takes its place, or it stays when it is alone.
  const int other = index + 1 < n ? index + 1 : index - 1;
  // With three moves and only index 2 included, other is 1, so 2 is excluded and 1 included; a
  // single move gives other = -1, a beep and no change.
  if (other < 0) {
    if (move_list_source.beep) move_list_source.beep();
    return;
  }
  list[index] |= kMoveExcluded;
  list[other] &= ~Move(kMoveExcluded);
}

void UnmarkRootMoves() {
  for (int i = 0, n = move_count(); i < n; ++i) moves()[i] &= ~Move(kMoveExcluded);
}

void KeepFirstRootMove() {
  for (int i = 0, n = move_count(); i < n; ++i)
    moves()[i] = i == 0 ? moves()[i] & ~Move(kMoveExcluded) : moves()[i] | kMoveExcluded;
}

// titles forces the title; game over redraws it too, and then no rows are listed, though
// shown_count still receives the full count.
void DrawMoveList(int titles) {
  if (!PanelShown(kPanelMoveList)) return;
  const Rect& r = PanelRect(kPanelMoveList);
  HidePointer();
  if (titles || game_over()) DrawPanelTitleMessage(kPanelMoveList, kTitle);
  ClearPanelRect(r);
  const int n = move_count();
  if (move_list_source.shown_count) *move_list_source.shown_count = n;
  const int shown = game_over() ? 0 : n;
  // With 12 rows and 5 visible, the first row is kept within 0..7; a list that fits resets it to
  // 0.
  move_list_first_row = int16_t(std::clamp<int>(move_list_first_row, 0, std::max(0, shown - visible_rows(r))));
  UpdateMoveListScrollBar(move_list_first_row, visible_rows(r), shown);
  for (int k = 0; k < visible_rows(r) && move_list_first_row + k < shown; ++k)
    draw_row(r, move_list_first_row + k, r.y1 + k * kRow);
  ShowPointer();
}

// Returns 1 with *out set only when a left click on a move's text chooses it; every other case
// returns 0.
int MoveListClick(Move* out, int x, int y) {
  const Rect& r = PanelRect(kPanelMoveList);
  if (y < r.y1) {
    // A press above the rectangle (on the title) goes to the opening pop-up, when one is hooked.
    return panel_hooks.opening_popup ? panel_hooks.opening_popup(out, x, y) : 0;
  }
  if (game_over() || !moves()) return 0;
  if (MoveListScrollBarHit(x, y)) {
    OperateMoveListScrollBar(x, y);
    return 0;
  }
  const int row = (y - r.y1) / kRow;
  if (row >= visible_rows(r)) return 0;
  const int index = move_list_first_row + row;
  if (index >= move_count()) return 0;
  const Move move = moves()[index];
  // Only moves found in the position's legal list react, and the legal list's entry is what is
  // returned or replayed.
  Move* legal = move_list_source.find_move ? move_list_source.find_move(move & ~Move(kMoveExcluded)) : nullptr;
  if (!legal) return 0;
  char text[kMoveTextSize];
  move_text(move, text);
  const int text_right = r.x1 + kTextX + TextPixelWidth(text);
  const int ry = r.y1 + row * kRow;
  // The move text is highlighted while the click is handled; the row is cleared and drawn again at
  // the end.
  DrawTextField(r.x1 + kTextX, ry, text, 0, ui_dark_colour, ui_light_colour);
  const platform::MouseState m = platform::mouse_state();
  int result = 0;
  // On the move text, the right button replays the move as a one-move line and the left waits for
  // release and chooses it; right of the text, the right button toggles exclusion and the left
  // opens the book entry of a candidate (outside set-up games) or the evaluation pop-up.
  if (x <= text_right) {
    if (m.buttons & platform::kMouseRight) {
      const Move line[2] = {*legal, 0};
      if (replay_line_on_board) replay_line_on_board(line);
    } else {
      WaitMouseRelease();
      if (out) {
        *out = *legal;
        result = 1;
      }
    }
  } else if (m.buttons & platform::kMouseRight) {
    if (move_list_source.root_move_selection && move_list_source.root_move_selection()) {
      ToggleRootMove(index);
      DrawMoveList(0);
    }
    WaitMouseRelease();
  } else {
    const bool setup = move_list_source.setup_position && move_list_source.setup_position();
    if (index < candidates() && !setup) {
      if (move_list_source.edit_book_entry) move_list_source.edit_book_entry(move);
    } else if (move_list_source.evaluation_popup) {
      move_list_source.evaluation_popup(index, x, y);
    }
  }
  // Only the row's strip up to the scroll bar is cleared, so the bar is left intact.
  const int16_t right = int16_t(MoveListScrollBarShown() ? MoveListScrollBarLeft() - 1 : r.x2);
  ClearPanelRect(Rect{r.x1, int16_t(ry), right, int16_t(ry + kRow - 1)});
  draw_row(r, index, ry);
  return result;
}
