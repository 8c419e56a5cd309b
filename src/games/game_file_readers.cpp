/*
 * Builds one SavedGameReaders table from the .GAM, foreign saved-game and text-game readers, then
 * hands it over in a single set_saved_game_readers call.
 */
#include "games/game_file_readers.h"

#include "games/foreign_games.h"
#include "games/gam_file.h"
#include "games/load_game_file.h"

void register_game_file_readers() {
  SavedGameReaders readers;
  readers.gam_is_own = gam_is_own;
  readers.gam_load = gam_load;
  readers.is_foreign_saved_game = is_foreign_saved_game;
  readers.read_foreign_saved_game = read_foreign_saved_game;
  readers.read_dot_text_game = read_dot_text_game;
  set_saved_game_readers(readers);
}
