// The colour-flipped position of a FEN: ranks reversed, colours exchanged, side to move,
// castling rights and the en-passant square mirrored. Missing fields count as "- - 0 1".
#pragma once

#include <string>

std::string mirror_fen(const std::string& fen);
