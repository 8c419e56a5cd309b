// A small FEN reader for the rules board (the English letters "PNBRQK"/"pnbrqk"): the piece
// placement with the side to move for position records, and a whole FEN (castling and
// en-passant fields too) for setting the rules board from developer tools and tests.
#pragma once

#include <string>
#include <string_view>

#include "games/position_record.h"

// Reads "placement [side]" into a record (flag bytes and counter 0). Returns false with a
// message when the placement is not eight ranks of eight squares.
bool fen_placement_to_record(std::string_view text, PositionRecord* record, std::string* error);

// Sets the rules board from a FEN: placement, side ("w"/"b"), castling ("KQkq" subset or "-")
// and en-passant square ("-" or e.g. "e3"); move counters may follow and are ignored. Missing
// fields after the placement mean White to move, no castling, no en passant. Castling rights
// are limited to kings and rooks that stand at home. Returns false with a message when the
// text is not a FEN or the rules board refuses the position.
bool db_set_fen(std::string_view fen, std::string* error);

// The same for a position typed by a user or read from a file: it must also be one that can
// arise in a game (position_is_legal: kings apart, the side not to move not in check, no pawn
// on a back rank), the test every imported position passes. The rules board's own counts let
// such positions through, and its move generator then captures kings.
bool db_set_fen_from_outside(std::string_view fen, std::string* error);

// The rules board's position as a FEN (placement, side, castling, en passant, "0 1").
std::string db_fen();
