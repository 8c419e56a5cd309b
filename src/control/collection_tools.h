// The collection screen's tools with their forms: the search filter (form 25), the sort
// (form 28), going to a game number (form 47) and the opening book built from the collection
// (forms 30-33 and the book file request).
#pragma once

#include <vector>

#include "engine/move.h"
#include "games/position_record.h"

// What the search can take from the screen besides its form: the shown game's line and
// position, the main game's line and position.
struct SearchSources {
  std::vector<Move> current_line, main_line;
  PositionRecord current_position{}, main_position{};
};

// Form 25 and the search: true when the list changed (the non-matching games are marked).
bool search_collection(const SearchSources& sources);
// Form 28 and the sort: true when the list was sorted.
bool sort_collection();
// Form 47: true when the selection changed.
bool go_to_game();
// Verb 32 (all games) and 33 (one player's games, form 32 first).
void book_from_collection_command(bool player_book);
