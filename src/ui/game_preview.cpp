#include "ui/game_preview.h"

#include "games/game_record.h"
#include "platform/platform.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/image.h"
#include "ui/mouse_pointer.h"

namespace {

// Plies of the current line a replay starts from (the record's replay limit).
constexpr int kReplayLineMax = 461;
constexpr int kReplayListSize = kReplayLineMax + 128;
constexpr uint32_t kReplayStepMs = 250;

// The table as it was before a change: kind and square are all a repaint compares.
void copy_table(DisplayPiece* out, const DisplayPiece* from) {
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    out[j] = from[j];
    out[j].image = nullptr;
    out[j].own_image = 0;
    out[j].next = nullptr;
  }
}

void fill_record_table(const DbDisplayPiece table[32]) {
  for (int j = 0; j < kDisplayPieceCount; ++j) {
    DisplayPiece& p = display_table_record[j];
    if (p.own_image) FreeImage(&p.image);
    p = DisplayPiece{-1, 0, 0, 0, nullptr, 0, -1, nullptr};
    if (table[j].kind >= 12) continue;
    p.kind = table[j].kind;
    p.square = int16_t(table[j].square);
  }
}

bool button_held() {
  int x, y;
  return PollMouse(&x, &y) != 0;
}

// Waits up to `ms` while a button stays held; false when it was released.
bool held_for(uint32_t ms) {
  const uint64_t end = platform::milliseconds() + ms;
  while (platform::milliseconds() < end) {
    if (!button_held()) return false;
    platform::sleep_ms(10);
  }
  return true;
}

}  // namespace

void ShowRecordTable(const DbDisplayPiece table[32]) {
  DisplayPiece before[kDisplayPieceCount];
  copy_table(before, display_pieces);
  dragged_piece = nullptr;
  fill_record_table(table);
  display_pieces = display_table_record;
  PlaceSprites();
  HidePointer();
  RepaintChangedSquares(before, display_table_record);
  ShowPointer();
}

bool RecordPositionShown() { return display_pieces == display_table_record; }

void RestoreShownPosition() {
  DisplayPiece before[kDisplayPieceCount];
  copy_table(before, display_pieces);
  display_pieces = display_table_shown;
  PlaceSprites();
  HidePointer();
  RepaintChangedSquares(before, display_table_shown);
  ShowPointer();
  copy_table(display_table_screen, display_table_shown);
}

void ShowGameAtMove(int n, const Move* moves) {
  // A replay error leaves the rules board where it stopped; that position is shown.
  db_replay_moves(moves, current_game.position, n - 1);
  db_display_position();
  if (n >= 0 && is_move_entry(moves[n])) FlashMoveSquares(moves[n]);
  RestoreShownPosition();
}

void ReplayLineOnBoard(const Move* moves) {
  Move list[kReplayListSize];
  int start = 0;
  game_line_moves(list, kReplayLineMax, &start);
  int total = start;
  for (int i = 0; moves[i] && total < kReplayListSize - 1; ++i) list[total++] = moves[i];
  list[total] = 0;
  for (int shown = start; shown < total && held_for(kReplayStepMs); ++shown) {
    if (db_replay_moves(list, current_game.position, shown) != 0) break;
    db_display_position();
  }
  while (button_held()) platform::sleep_ms(10);
  ShowGameAtMove(start, list);
}
