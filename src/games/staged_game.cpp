/*
 * Checks a game read from a file and copies it into the current game. check_staged_game runs, in
 * order: the variation structure, the current entry, the result, the text terminators, the start
 * position's legality, an optional pass that matches each move against the rules board's legal
 * moves, and a replay that must succeed. A refusal at any step leaves the current game untouched.
 * Only after that do install_staged_game or install_staged_moves overwrite it, with pending odds
 * pieces held back while the start is set.
 */
#include "games/staged_game.h"

#include <cstring>

#include "games/db_board.h"
#include "games/position_legality.h"

namespace {

// A standard-start game must not pick up pending odds pieces while it is installed: they are
// meant for the next new game.
void set_start_keeping_odds(const PositionRecord* position) {
  const uint32_t odds = odds_pieces;
  odds_pieces = 0;
  game_set_start_position(position);
  odds_pieces = odds;
}

bool current_entry_valid(const StagedGame& g, bool up_to_last_move) {
  const int length = move_list_length(g.moves);
  if (g.current == kNoEntry) return true;
  if (length == 0) return g.current == 0;
  if (up_to_last_move) {
    // Markers do not count, so the last move entry is searched from the end. For "m1 ( m2 )"
    // current may be 0 to 2, but not the closing marker at 3.
    int last = -1;
    for (int i = length - 1; i >= 0 && last < 0; --i)
      if (is_move_entry(g.moves[i])) last = i;
    return g.current <= last;
  }
  return g.current < length;
}

bool is_pawn_to_last_rank(Move m) {
  const int p = db_piece_query(move_from_cell(m), kQueryPiece);
  const int rank = cell_rank(move_to(m));
  return (p == 0 && rank == 7) || (p == 6 && rank == 0);
}

// Resolves every move against the legal moves of the rules of chess (castling rights
// included), a missing promotion piece read as a queen.
bool resolve_with_rules(Move* moves, const PositionRecord* position, int* failed) {
  if (position) {
    // A refused start position fails the whole pass before any move is tried, so failed stays -1.
    if (db_set_position(position)) return false;
  } else {
    db_start_position();
  }
  const int r = db_walk_list(moves, kGameListSize, [&](int i) {
    *failed = i;
    Move m = moves[i];
    // A pawn that reaches the last rank without a piece gets a queen before matching, so a plain
    // "e7e8" matches the queen promotion.
    if (!(m & kMovePromotion) && is_pawn_to_last_rank(m)) m |= kMovePromotion | kPromoQueen;
    Move* legal;
    db_rules_legal_moves(&legal);
    if (db_resolve_move(&m, legal)) return 1;
    // The resolved word replaces the staged entry, and game_replay_moves replays that word next.
    moves[i] = m;
    return db_move(m);
  });
  return r == 0;
}

void copy_texts(const StagedGame& g) {
  if (g.has_white) std::memcpy(current_game.white, g.white, sizeof current_game.white);
  if (g.has_black) std::memcpy(current_game.black, g.black, sizeof current_game.black);
  if (g.has_event) std::memcpy(current_game.event, g.event, sizeof current_game.event);
  // Byte 127 is forced to 0, so a text copied without a terminator still ends inside its 128
  // bytes.
  current_game.white[127] = current_game.black[127] = current_game.event[127] = 0;
  if (g.has_result) current_game.result = g.result;
}

void copy_moves(const StagedGame& g) {
  std::memcpy(current_game.moves, g.moves, sizeof current_game.moves);
  current_game.moves[kGameListSize - 1] = 0;
  std::memcpy(ply_info, g.info, sizeof ply_info);
  std::memset(book_trail_main, 0, sizeof book_trail_main);
  std::memset(book_trail_user, 0, sizeof book_trail_user);
  std::memset(eval_trace, 0, sizeof eval_trace);
}

}  // namespace

bool staged_list_well_formed(Move* moves) {
  int length = 0;
  while (length < kGameMaxEntries && moves[length]) ++length;
  for (int i = length; i < kGameListSize; ++i) moves[i] = 0;
  int depth = 0;
  for (int i = 0; i < length; ++i) {
    const Move m = moves[i];
    if (is_variation_open(m)) {
      // "m1 ( ( m2 ) )" is refused at index 2, while "m1 ( m2 ) ( m3 )" passes, since a closing
      // marker may come before an opening one.
      if (i == 0 || is_variation_open(moves[i - 1])) return false;
      if (++depth > kMaxVariationDepth) return false;
    } else if (is_variation_close(m)) {
      if (depth == 0 || is_variation_open(moves[i - 1])) return false;
      --depth;
    }
  }
  return depth == 0;
}

bool check_staged_game(StagedGame& g, const StagedChecks& checks, std::string* reason) {
  auto refuse = [reason](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  if (!staged_list_well_formed(g.moves))
    return refuse("the move list's variations are not well formed");
  if (!current_entry_valid(g, checks.current_up_to_last_move))
    return refuse("current entry " + std::to_string(g.current) + " lies outside the game");
  if (g.result > 4) return refuse("result " + std::to_string(g.result) + " is not a result");
  g.white[127] = g.black[127] = g.event[127] = 0;
  for (PlyInfo& p : g.info) {
    p.short_text[8] = 0;
    p.descriptive_text[11] = 0;
  }
  const PositionRecord* position = nullptr;
  if (g.has_position) {
    // The message is set in advance because position_is_legal is not called when the side is above
    // 1; when it is called, it may fill why with its own reason.
    std::string why = "side to move " + std::to_string(g.position.side) + " is not 0 or 1";
    if (g.position.side > 1 || !position_is_legal(g.position, &why))
      return refuse("the start position is not legal: " + why);
    position = &g.position;
  }
  int failed = -1;
  // This pass rewrites moves in place before the replay. failed names the entry of whichever pass
  // refused.
  if (checks.rules_castling && !resolve_with_rules(g.moves, position, &failed))
    return refuse("the move at entry " + std::to_string(failed) + " is not legal");
  if (game_replay_moves(g.moves, g.info, position, &failed) != 1)
    return refuse("the move at entry " + std::to_string(failed) + " is not legal");
  return true;
}

void install_staged_game(const StagedGame& g) {
  // Clearing first gives every text not marked as given the cleared game's value.
  game_clear();
  copy_texts(g);
  set_start_keeping_odds(g.has_position ? &g.position : nullptr);
  copy_moves(g);
  for (const StagedComment& c : g.comments)
    comment_set(&current_game.comments, c.text.c_str(), static_cast<int>(c.text.size()),
                c.entry);
  game_set_current_entry(g.current);
}

void install_staged_moves(const StagedGame& g) {
  comments_free(&current_game.comments);
  set_start_keeping_odds(g.has_position ? &g.position : nullptr);
  copy_moves(g);
  game_set_current_entry(g.current);
}
