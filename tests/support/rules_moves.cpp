/*
 * Looks up and plays moves on the rules board by their coordinate text, matching each one against
 * the legal list that db_legal_moves returns and skipping marked entries.
 */
#include "support/rules_moves.h"

#include <sstream>

#include "games/db_board.h"
#include "engine/move_text.h"

Move rules_move(std::string_view text) {
  Move* list;
  db_legal_moves(&list, true);
  for (; *list; ++list)
    if (!(*list & kMoveMarked) && coordinate_move_text(*list) == text) return *list;
  return 0;
}

bool rules_play(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string t;
  // Stops at the first unknown or rejected move, leaving the earlier ones played; an empty line
  // returns true.
  while (in >> t) {
    Move m = rules_move(t);
    if (!m || db_move(m) != 0) return false;
  }
  return true;
}

std::vector<std::string> rules_legal_texts() {
  std::vector<std::string> out;
  Move* list;
  db_legal_moves(&list, true);
  for (; *list; ++list)
    if (!(*list & kMoveMarked)) out.push_back(coordinate_move_text(*list));
  return out;
}
