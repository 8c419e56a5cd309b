// The game-file command: a file chosen with the file selector and loaded by the reader its
// extension names (PGN, EPD, the program's .GAM, foreign saved games, free text).
#pragma once

#include <string>

// Readers of saved-game files that live in their own modules; they register here at start-up.
// Each returns what the game-file command returns: 28 (rebuild the position), 2 (new game) or,
// where noted, 0.
struct SavedGameReaders {
  int (*gam_is_own)(const char* path) = nullptr;                 // 1: the program's magic
  int (*gam_load)(const char* path, bool with_settings) = nullptr;  // 0 loaded, 1 bad, -1 no file
  int (*is_foreign_saved_game)(const char* path) = nullptr;      // 1: the foreign banner
  int (*read_foreign_saved_game)(const char* path) = nullptr;    // 28 or 2
  int (*read_dot_text_game)(const char* path) = nullptr;         // 28, 2 or 0
};

void set_saved_game_readers(const SavedGameReaders& readers);
const SavedGameReaders& saved_game_readers();

// The reader for a file by the text after the first "." of its name, without regard to case:
// "PGN", "EPD", "CMG" (with the foreign banner), "GAM" (the program's own, else the foreign
// text form); anything else is read as a free-text game.
int load_game_file_named(const std::string& path);
// File selector kind 0, then load_game_file_named. 0 when no file is chosen.
int load_game_file();
