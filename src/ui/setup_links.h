// What the set-up palette and the set-up board clicks need from game control (the position
// edits, the legality checks and their error form, the outside board) and from the 3D board
// (its palette images and the placing of new pieces by dragging them from the pointer). Game
// control fills the first group when it starts; the 3D entries may stay null, and the palette
// then works in the 3D view as in the 2D views.
#pragma once

#include <cstdint>

struct DisplayPiece;
struct Image;

struct SetupLinks {
  // The legality check: side -1 the material only, 0/1 the side to move; 0 legal, else 1-4.
  int (*check_legal)(int side);
  // 1 when the side of that kind already has 16 men.
  int (*check_count)(int kind);
  // Places a piece: 0 placed, else an error code for show_error.
  int (*place_piece)(int kind, uint16_t cell);
  void (*remove_piece)(uint16_t cell);
  // Form 15 with the text of code 1-5.
  void (*show_error)(int code);
  // The palette's commands: an empty board; the game reset to the initial position.
  void (*clear_board)();
  void (*initial_position)();
  // The position was changed by hand: the changed flag set, the outside board told.
  void (*position_changed)();
  // The 3D board. The twelve palette images of the 3D set in use by its layout style (false:
  // none, the 2D images are used). DragNewPiece: a new piece dragged from the pointer (a
  // square, -1 a click off the board, -2 given up); null: in the 3D view a chosen kind is
  // placed by clicks as in the 2D views.
  bool (*palette_images_3d)(const Image* images[12]);
  int (*drag_new_piece_3d)(DisplayPiece* piece, int x, int y);
};

SetupLinks& setup_links();
