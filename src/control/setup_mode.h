// Set-up mode: the user builds a position piece by piece on the board with the set-up palette.
// The board input moves, places and removes pieces on the engine board directly; finishing makes
// the position the start of a new game. The set-up loop, the piece operations and the legality
// checks.
#pragma once

#include <cstdint>

#include "control/controller.h"
#include "engine/move.h"

struct PositionRecord;

// check_setup_legal results (show_setup_error takes them and kSetupPawnRank).
constexpr int kSetupLegal = 0;
constexpr int kSetupTooManyMen = 1;    // more than 16 men, or too many promoted pieces
constexpr int kSetupTooManyPawns = 2;  // more than 8 pawns
constexpr int kSetupKings = 3;         // not exactly one king
constexpr int kSetupCheck = 4;         // the side not to move in check, or no legal move
constexpr int kSetupPawnRank = 5;      // a pawn on the first or last rank
// The side argument of the material check.
constexpr int kSetupMaterialOnly = -1;

// The set-up error form: one text per code, objects 1-5.
constexpr int kSetupErrorForm = 15;

// Verb 24: runs set-up mode until it ends; the verb to continue with.
ActionVerb run_setup_mode();

int check_setup_legal(int side);
// 1 when the side of that kind (PieceIndex) already has 16 men.
int check_setup_count(int kind);
// 0 placed, 1 the side is full, 5 a pawn on the first or last rank, or the engine's result.
int place_setup_piece(int kind, uint16_t cell);
void remove_setup_piece(uint16_t cell);
// Moves the piece of the set-up move, removing a piece on its target.
void move_setup_piece();
void show_setup_error(int code);

// The set-up check of a position read from a file without moves: a position the rules refuse,
// else the material check and the check with the position's own side to move on the engine
// board; true when legal.
bool setup_accepts_position(const PositionRecord& position);

// The board input's set-up move: in set-up mode the lookup by squares gives it for any piece,
// except a pawn going to the first or last rank. Null when there is none.
Move* setup_move_by_squares(uint16_t from_cell, uint16_t to_cell);

// Fills the set-up links of the palette and board input, the controller's verb 24 and the
// pointer's end-of-drag rule.
void install_setup_mode();
