// Panel 8: the moves of the position on the board (book candidates first) with their scores,
// notes and opening remarks; choosing, previewing and excluding moves from the computer's
// choice (root-move selection).
#pragma once

#include <cstdint>

#include "engine/move.h"

constexpr Move kMoveExcluded = kMoveMarked;  // in the move list: not for the computer's choice

// The score after a move (from the mover's opponent's side) and its 13 evaluation terms.
struct MoveListRecord {
  uint16_t score;
  int16_t terms[13];
};
static_assert(sizeof(MoveListRecord) == 28);

// What the list shows, kept by game control; null entries: nothing to show or do.
struct MoveListSource {
  Move* moves;                      // zero-terminated, the book's candidates first
  const MoveListRecord* records;    // one per move
  const int* candidate_count;
  int* shown_count;
  bool (*root_move_selection)();
  bool (*game_over)();
  bool (*setup_position)();         // the game started from a set-up position
  const char* (*opening_remark)(Move move);  // the opening name the move leads to, or null
  // The entry of the position's legal list for a move, or null.
  Move* (*find_move)(Move move);
  void (*edit_book_entry)(Move move);
  void (*evaluation_popup)(int index, int x, int y);
  void (*beep)();
};
extern MoveListSource move_list_source;
extern int16_t move_list_first_row;

void DrawMoveList(int titles);
int MoveListClick(Move* out, int x, int y);
bool RootMoveExcluded(Move move);
void ToggleRootMove(int index);
void UnmarkRootMoves();
void KeepFirstRootMove();
// The notes after a move's score: capture, check and threat marks.
void MoveListNotes(Move move, char* out, int size);
