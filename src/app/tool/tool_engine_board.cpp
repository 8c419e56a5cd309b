/*
 * Fills an EngineBoardLink with routines over a file-level array of 64 piece words and a table of
 * used piece numbers, so that game records can set up positions without the real engine board.
 * Hash clearing, the board-state rebuild and the history reset do nothing, and the king is never
 * reported in check.
 */
#include "app/tool/tool_engine_board.h"

#include <cstring>

#include "engine/move.h"
#include "games/engine_board_link.h"

namespace {
uint16_t g_words[64];
bool g_used[32];
bool g_black = false;

int square_of(uint16_t cell) { return cell_rank(cell) * 8 + cell_file(cell); }

void clear() {
  std::memset(g_words, 0, sizeof g_words);
  std::memset(g_used, 0, sizeof g_used);
  g_black = false;
}

// Numbers as the engine gives them: the king 15, any other piece the first free number.
int place(int kind, uint16_t cell) {
  // Kinds 6 and above are black and take numbers 16 to 31, and white takes 0 to 15. A kind with
  // kind%6 == 5 takes number 15 of its side. The function returns 3 if that number is already
  // used, 2 if the other 15 numbers are all taken, and 0 on success.
  const int base = kind >= 6 ? 16 : 0;
  int number = -1;
  if (kind % 6 == 5) {
    if (g_used[base + 15]) return 3;
    number = base + 15;
  } else {
    for (int n = base; n < base + 15 && number < 0; ++n)
      if (!g_used[n]) number = n;
  }
  if (number < 0) return 2;
  g_used[number] = true;
  // The piece word is the kind's bits with the piece number shifted left by one.
  g_words[square_of(cell)] = static_cast<uint16_t>(kKindBits[kind] | (number << 1));
  return 0;
}
}  // namespace

void use_tool_engine_board() {
  clear();
  EngineBoardLink link;
  link.clear_board = clear;
  link.place_piece = place;
  link.set_side_to_move = [](bool black) { g_black = black; };
  link.clear_hash_tables = [] {};
  link.rebuild_board_state = [] {};
  link.piece_word = [](uint16_t cell) -> uint16_t {
    // A cell off the board answers kPcBorder, so lookups past the edge see a border instead of
    // indexing the array.
    return cell_off_board(cell) ? kPcBorder : g_words[square_of(cell)];
  };
  link.black_to_move = [] { return g_black; };
  link.king_in_check = [] { return false; };
  link.reset_history = [] {};
  set_engine_board_link(link);
}
