// Setting the game's start, loading a record, and the replays that rebuild the texts, the
// rules-board position, the engine position and the clocks.
#include <cstring>

#include "games/db_board.h"
#include "games/engine_board_link.h"
#include "games/game_links.h"
#include "games/notation.h"
#include "games/game_record.h"

namespace {

// The standard start less the odds pieces on the engine board; with odds pieces the result
// becomes the game's set-up position.
void set_standard_start() {
  PositionRecord start = standard_start_record();
  const bool odds = odds_pieces != 0;
  apply_odds(start.squares);
  engine_set_position(start);
  // With odds pieces, the engine position is packed into setup_record with move counter 0 and
  // becomes the game's start; otherwise the game uses the standard start.
  if (odds) {
    position_pack(&setup_record);
    setup_record.move_counter = 0;
    setup_flag = 1;
    current_game.position = &setup_record;
  } else {
    setup_flag = 0;
    current_game.position = nullptr;
  }
}

// Mover of a move on the rules board before it is made (the pawn for a promotion).
uint8_t rules_mover(Move move) {
  int p = db_piece_query(move_from_cell(move), kQueryPiece);
  // An out-of-range answer becomes 0, and a promotion records 6 or 0 as in game_add_move.
  if (p < 0 || p > 11) p = 0;
  if (move & kMovePromotion) p = p >= 6 ? 6 : 0;
  return static_cast<uint8_t>(p);
}

}  // namespace

int game_set_start_position(const PositionRecord* record) {
  // A null record or the standard start clears any set-up position.
  if (!record || (is_start_position(*record))) {
    set_standard_start();
    return 1;
  }
  // A position the rules board refuses falls back to the standard start and returns 0.
  if (db_set_position(record) != 0) {
    set_standard_start();
    return 0;
  }
  // Nothing is copied when record already is setup_record.
  if (record != &setup_record) setup_record = *record;
  setup_flag = 1;
  current_game.position = &setup_record;
  engine_set_position(setup_record);
  return 1;
}

int game_replay_moves(Move* moves, PlyInfo* info, const PositionRecord* position,
                      int* failed_entry) {
  if (failed_entry) *failed_entry = -1;
  // A refused start position returns 0 with *failed_entry at -1.
  if (position ? db_set_position(position) : (db_start_position(), 0)) return 0;
  const int r = db_walk_list(moves, kGameListSize, [&](int i) {
    // Set before each move is tried, so after a failure it names that move's entry.
    if (failed_entry) *failed_entry = i;
    Move* legal;
    db_legal_moves(&legal, true);
    // The stored check flag is kept across db_resolve_move, which may rewrite the word.
    const Move stored_check = moves[i] & kMoveCheck;
    if (db_resolve_move(&moves[i], legal)) return 1;
    moves[i] = (moves[i] & ~static_cast<Move>(kMoveCheck)) | stored_check;
    PlyInfo& p = info[i];
    // The mover and both texts are rebuilt from the rules board before the move is made; the clock
    // field is left as it was.
    p.piece = rules_mover(moves[i]);
    std::memset(p.short_text, 0, sizeof p.short_text);
    std::memset(p.descriptive_text, 0, sizeof p.descriptive_text);
    write_record_move_texts(moves[i], db_piece_query, legal, stored_check != 0, p.short_text,
                            p.descriptive_text);
    p.short_text[8] = p.descriptive_text[11] = 0;
    // A nonzero db_move stops the walk, as a failed resolve does.
    return db_move(moves[i]);
  });
  // A 0 from db_walk_list means every move replayed.
  return r == 0 ? 1 : 0;
}

void game_load_record(const GameRecord* record) {
  comments_free(&current_game.comments);
  game_clear();
  // The start position is settled first; the replay at the end starts from it.
  game_set_start_position(record->position);
  PositionRecord* position = current_game.position;
  std::memcpy(current_game.white, record->white, sizeof current_game.white);
  std::memcpy(current_game.black, record->black, sizeof current_game.black);
  std::memcpy(current_game.event, record->event, sizeof current_game.event);
  // Each text is cut to 127 characters.
  current_game.white[127] = current_game.black[127] = current_game.event[127] = 0;
  current_game.result = record->result;
  std::memcpy(current_game.moves, record->moves, sizeof current_game.moves);
  // The last word is forced to 0 so the list has an end.
  current_game.moves[kGameListSize - 1] = 0;
  current_game.position = position;
  GAME_LINK(set_display_names)(current_game.white, current_game.black, current_game.event);
  // Comments are copied node by node, keeping their entries.
  for (const CommentNode* c = record->comments; c; c = c->next)
    comment_set(&current_game.comments, c->text.c_str(), static_cast<int>(c->text.size()),
                c->entry);
  std::memset(ply_info, 0, sizeof ply_info);
  std::memset(book_trail_main, 0, sizeof book_trail_main);
  std::memset(book_trail_user, 0, sizeof book_trail_user);
  std::memset(eval_trace, 0, sizeof eval_trace);
  const int last = game_last_entry();
  // The current entry becomes the last move word in the list, or 0 when there are no moves.
  game_set_current_entry(last < 0 ? 0 : static_cast<uint16_t>(last));
  // Rebuilds the movers and texts in ply_info; its result is not checked.
  game_replay_moves(current_game.moves, ply_info, current_game.position);
}

void game_show_position() {
  const int last = current_entry == kNoEntry ? -1 : current_entry;
  // Replays the list onto the rules board up to the current entry, or -1 for the start.
  const int r = db_replay_moves(current_game.moves, current_game.position, last);
  // Recomputes ply_count for the current entry.
  game_set_current_entry(current_entry);
  // A nonzero replay code goes to report_error.
  if (r) GAME_LINK(report_error)(r);
  db_display_position();
  GAME_LINK(redraw_notation)();
}

int game_goto_current() {
  GAME_LINK(replay_begin)();
  // The engine is rebuilt from the set-up record or the standard start. Each move of the current
  // line is then committed in order, followed by its mover's stored clock.
  engine_set_position(setup_flag ? setup_record : standard_start_record());
  int result = 0;
  if (current_entry != kNoEntry && current_game.moves[0]) {
    int entries[kGameMaxEntries];
    const int n = game_line_entries(entries, kGameMaxEntries);
    for (int k = 0; k < n; ++k) {
      const int e = entries[k];
      result = GAME_LINK(commit_move)(current_game.moves[e]);
      GAME_LINK(set_clock)(ply_info[e].piece > 5, ply_info[e].clock);
    }
  }
  game_set_current_entry(current_entry);
  game_show_comment();
  GAME_LINK(replay_end)();
  // The last commit's result, or 0 when no move was committed.
  return result;
}

void game_restore_clocks() {
  int32_t clocks[2] = {0, 0};
  int entries[kGameMaxEntries];
  const int n = current_entry == kNoEntry ? 0 : game_line_entries(entries, kGameMaxEntries);
  // Each side keeps the clock of its last move on the line, and a side that has no move there gets
  // 0.
  for (int k = 0; k < n; ++k) clocks[ply_info[entries[k]].piece > 5] = ply_info[entries[k]].clock;
  GAME_LINK(set_clock)(false, clocks[0]);
  GAME_LINK(set_clock)(true, clocks[1]);
}

int engine_piece_query(uint16_t square, int kind) {
  // kQueryTaken reports the piece taken by the last engine move.
  if (kind == kQueryTaken)
    return last_engine_capture == kNoPiece ? kPieceQueryEmpty : last_engine_capture;
  const uint16_t word = require_engine_board_link().piece_word(square & 0x0F70);
  // An empty or border word reads as empty.
  if (word == 0 || (word & kPcBorder)) return kPieceQueryEmpty;
  // kQueryNumber gives the masked number bits shifted down by one; other kinds give the
  // PieceIndex.
  return kind == kQueryNumber ? (word & kPcNumberMask) >> 1 : piece_index(word);
}
