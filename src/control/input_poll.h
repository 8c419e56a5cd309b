// The input poll: mouse, menus, keys, typed moves, the outside links and the game clocks turned
// into an ActionVerb, on every clock tick.
#pragma once

#include <cstdint>

#include "engine/move.h"

// The ring of typed characters.
constexpr int kKeyRingSize = 10;
struct KeyRing {
  char chars[kKeyRingSize];
  uint8_t write;
  uint8_t read;
};
extern KeyRing key_ring;
void reset_key_ring();

// 0 or an ActionVerb; a verb 1 leaves the move in *move.
int poll_input(Move* move);
int handle_key(int* menu_item, Move* move);
int typed_key(char c, Move* move);

// Polls until a verb comes (waiting for each clock tick).
int wait_for_verb(Move* move);

// The move of the last verb 1 the poll gave.
extern Move polled_move;

// The promotion piece form: 0 knight, 1 bishop, 2 rook, 3 queen.
int ask_promotion_piece(Move move);

// The input interface the search polls through (installed by install_input_poll).
int search_input_poll();
void install_input_poll();

extern uint32_t last_activity;
extern uint8_t screen_dimmed;
