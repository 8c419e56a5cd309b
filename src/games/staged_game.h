// A game read from a file (.GAM, the compact record, the foreign saved games) is built here
// first, checked and replayed on the rules board, and only then replaces the current game: a
// file that is refused leaves the game in memory as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "games/game_record.h"

struct StagedComment {
  int16_t entry;
  std::string text;
};

struct StagedGame {
  // The texts as stored (all 128 bytes); a text not given keeps what clearing the game sets.
  char white[128] = {};
  char black[128] = {};
  char event[128] = {};
  bool has_white = false, has_black = false, has_event = false;
  uint8_t result = 4;
  bool has_result = false;
  Move moves[kGameListSize] = {};
  PlyInfo info[kGameMaxEntries] = {};
  bool has_position = false;
  PositionRecord position{};
  uint16_t current = 0;
  std::vector<StagedComment> comments;
};

// The variation structure a game record builds: markers balanced and at most 99 deep, an
// opening marker only after a move or a closing marker, no empty variation. Entries after the
// terminating 0 are cleared (entry 1023 always is).
bool staged_list_well_formed(Move* moves);

struct StagedChecks {
  // Castling needs the right (king and rook not moved), and a pawn move to the last rank
  // without a promotion piece promotes to a queen: for games written by other programs.
  bool rules_castling = false;
  // The current entry: kNoEntry or an entry of the list (0 for an empty list), or, for the
  // compact record, no further than the last move entry.
  bool current_up_to_last_move = false;
};

// Checks the list, the current entry and the start position (position_is_legal), then
// replays the moves on the rules board, giving every move its full flags and rebuilding the
// texts and movers. False when anything is refused.
// `reason` (may be null) receives why a game is refused.
bool check_staged_game(StagedGame& game, const StagedChecks& checks,
                       std::string* reason = nullptr);

// Makes a checked game the current game: cleared first, then texts, result, start position,
// moves with their per-entry records, comments and the current entry. The start position is
// set on the engine board.
void install_staged_game(const StagedGame& game);
// Replaces only the moves, the start position, the per-entry records and the current entry;
// the comments are dropped, players, event and result stay (the compact record).
void install_staged_moves(const StagedGame& game);
