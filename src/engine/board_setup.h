// Putting a position on the engine board: from a standard FEN or from a 64-square description.
// Castling rights become the moved bits of the kings and rooks, and an en-passant square becomes
// a synthetic pawn double step: the move that led to the position, which the caller puts in the
// root record so that the generator offers the en-passant capture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_data.h"
#include "engine/move.h"

struct BoardSetup {
  PieceIndex squares[64];  // a1, b1, ... h8; kNoPiece for an empty square
  int side_to_move = kWhite;
  bool castling[2][2] = {};  // [colour][0 king side, 1 queen side]
  int en_passant_file = -1;  // file of the pawn that has just made a double step, -1 none
  int fifty_move_count = 0;
  int fullmove_number = 1;

  BoardSetup() {
    for (PieceIndex& p : squares) p = kNoPiece;
  }
};

struct SetupResult {
  bool ok = false;
  std::string error;       // what is wrong, when !ok
  Move previous_move = 0;  // the synthetic double step of an en-passant square, else 0
};

// Reads a FEN: piece placement, side to move, castling, en-passant square, and optionally the
// half-move clock and the move number (defaults 0 and 1).
SetupResult parse_fen(std::string_view fen, BoardSetup& setup);

// Checks the position and puts it on the board: pieces with their numbers and moved bits, side
// to move, fifty_move_count, the key history started at this position, the undo stacks emptied,
// and the board state rebuilt. On an error the board is left cleared. Builds the engine's
// start-up tables first when they have not been built.
SetupResult setup_position(const BoardSetup& setup);

// parse_fen and setup_position.
SetupResult setup_from_fen(std::string_view fen);

// The standard start position.
inline constexpr std::string_view kStartFen =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The position on the board as a FEN. Castling rights are those the board still allows (king
// and rook unmoved on their squares); the en-passant square is given after a double step of
// `previous_move` that lands beside an enemy pawn. The move number is `fullmove_number`.
std::string board_to_fen(Move previous_move, int fullmove_number = 1);
