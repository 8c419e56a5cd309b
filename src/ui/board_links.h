// What the board's input and display sync need from game control: the legal-move lookups of the
// position on the board, the preferences that live with the player profile, the engine speed
// that paces a slide, the set-up clicks and the 3D board's hit test and symbol view. Every
// entry may be null: a lookup then finds nothing, a preference reads as off.
#pragma once

#include <cstdint>

#include "engine/move.h"

struct DisplayPiece;

struct BoardLinks {
  // Legal-move lookups (a promotion counts four moves; find_move_by_squares gives the first).
  Move* (*find_move_by_squares)(uint16_t from_cell, uint16_t to_cell);
  Move* (*find_move_to_square)(uint16_t to_cell);
  int (*count_moves_from)(uint16_t from_cell);
  int (*count_listed_moves_from)(uint16_t from_cell);
  int (*count_moves_to)(uint16_t to_cell);
  Move* (*find_move_and_origin)(uint16_t to_cell, uint16_t* from_cell);
  // The root move list and the display's second list, each zero-terminated.
  const Move* (*root_moves)();
  const Move* (*listed_moves)();
  // Preferences and state.
  bool (*carry_until_target)();
  bool (*animate_moves)();
  bool (*blink_moves)();
  bool (*setup_mode)();
  bool (*suite_running)();
  // The engine's measured speed (0 while unmeasured); it sets the slide's step per frame.
  uint32_t (*slide_speed)();
  // Set-up mode's board edits (place, remove, move, the palette): the click's result, 1 with
  // `move` set for a piece moved. Not installed: a board click in set-up mode only waits for the
  // release.
  int (*setup_board_click)(DisplayPiece* piece, Move* move, int x, int y);
  // The 3D board's hit test and its flat-symbol view (ui/board_3d_input.h); without them the
  // 3D board takes no piece clicks and the right button does nothing there.
  DisplayPiece* (*piece_at_point_3d)(int x, int y, int* dx, int* dy);
  void (*show_piece_symbols_3d)();
};

BoardLinks& board_links();
