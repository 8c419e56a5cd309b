/*
 * Builds the current game for the game tests, replaying the stored list on the rules board before
 * each addition so every move is checked against the position at the current entry. The sample
 * game opens a variation by stepping back and playing another move, then picks the main line up
 * again with game_set_current_entry.
 */
#include "support/game_builder.h"

#include <cstring>
#include <filesystem>
#include <sstream>

#include "games/db_board.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "engine/move_text.h"
#include "support/rules_moves.h"

bool game_play(const char* text) {
  // A failed replay makes the move count as not legal; kNoEntry is passed on as -1.
  if (db_replay_moves(current_game.moves, current_game.position,
                      current_entry == kNoEntry ? -1 : current_entry) != 0)
    return false;
  const Move m = rules_move(text);
  if (!m) return false;
  Move* list;
  db_legal_moves(&list, true);
  // Bit 0x0004 of the move goes to game_add_move as its flag, and only a return of 1 counts as
  // added.
  return game_add_move(m, (m & 0x0004) != 0, list, db_piece_query) == 1;
}

bool game_play_line(const char* line) {
  std::istringstream in(line);
  std::string t;
  while (in >> t)
    if (!game_play(t.c_str())) return false;
  return true;
}

void game_start(const PositionRecord* start) {
  game_clear();
  game_set_start_position(start);
  // The fields are zeroed whole before the copies so no bytes of an earlier game's longer text
  // survive past the new one.
  std::memset(current_game.white, 0, sizeof current_game.white);
  std::memset(current_game.black, 0, sizeof current_game.black);
  std::memset(current_game.event, 0, sizeof current_game.event);
  std::strcpy(current_game.white, "Anderssen");
  std::strcpy(current_game.black, "Kieseritzky");
  std::strcpy(current_game.event, "London 1851");
}

void build_sample_game() {
  game_start();
  game_play_line("e2e4 e7e5");
  game_step_back();
  game_play_line("c7c5 g1f3");
  // Entry 1 is e7e5 in e2e4 e7e5 ( c7c5 g1f3 ), so the next moves continue the main line after it.
  game_set_current_entry(1);
  game_play_line("g1f3 b8c6");
  // The length is the text's character count, 11 here and 21 below; the last number is the entry,
  // 6 being g1f3 after the closing marker.
  comment_set(&current_game.comments, "King's pawn", 11, 0);
  comment_set(&current_game.comments, "Back to the main line", 21, 6);
  current_game.result = 2;
}

std::string game_list_text() { return list_text(current_game); }

std::string list_text(const GameRecord& game) {
  std::string out;
  for (int i = 0; game.moves[i]; ++i) {
    const Move m = game.moves[i];
    if (!out.empty()) out += ' ';
    out += is_variation_open(m) ? "(" : is_variation_close(m) ? ")" : coordinate_move_text(m);
  }
  return out;
}

std::vector<uint8_t> game_snapshot() { return gam_encode(false); }

void write_new_file(const test_support::TempDir& dir, const std::string& name,
                    const std::string& bytes) {
  std::filesystem::remove(dir.path() / name);
  dir.write(name, bytes);
}
