// PackedGame: one game in a caller's byte block (the collection cache and edit buffer): a head
// with pointers to the texts, the set-up position, the comment list and the 0-terminated move
// list (the game-record list grammar), all placed right behind the head.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/game_record.h"

struct PackedComment {
  int16_t entry;
  const PackedComment* next;
  const char* text;
};

struct PackedGame {
  const char* white;
  const char* black;
  const char* event;
  uint8_t result;
  const PositionRecord* position;  // null: the standard start
  const PackedComment* comments;
  const Move* moves;
  uint32_t size;  // bytes of the head and everything behind it (a multiple of 8)
};

constexpr size_t kPackedAlign = 8;

// Packs a game into [head, end): 0, or 7 when it does not fit (`head` must be 8-aligned).
int pack_game(PackedGame* head, const GameRecord& game, const uint8_t* end);
// Texts (127 characters each), result, position (into the record's own copy `position_store`,
// or null), moves, and with `with_comments` the comments as copies.
void game_from_packed(GameRecord* game, const PackedGame& packed, PositionRecord* position_store,
                      bool with_comments = true);
