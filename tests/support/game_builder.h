// Test helpers: building the current game move by move from coordinate texts, and a sample
// game with a variation, comments, names and an event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "games/position_record.h"
#include "support/temp_game_dir.h"

// Replays the current game on the rules board up to its current entry, then adds the move
// with this coordinate text (e2e4, e7e8q). False when it is not legal there.
bool game_play(const char* text);
// Plays a line of moves separated by blanks.
bool game_play_line(const char* line);
// A fresh game from the standard start (or from `start`), names and event set.
void game_start(const PositionRecord* start = nullptr);
// e2e4 e7e5 ( c7c5 g1f3 ) g1f3 b8c6 with comments on entries 0 and 6, names, an event and a
// result; the current entry on the last move.
void build_sample_game();
struct GameRecord;
// A game's move list as texts: moves as coordinates, markers as "(" and ")".
std::string list_text(const GameRecord& game);
// The current game's list as list_text gives it.
std::string game_list_text();
// Everything a .GAM file keeps of the current game, and the current entry, as bytes.
std::vector<uint8_t> game_snapshot();
// Writes a file anew (removed first: rewriting a file in place makes the disk wait).
void write_new_file(const test_support::TempDir& dir, const std::string& name,
                    const std::string& bytes);
