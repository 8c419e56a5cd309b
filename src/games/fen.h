// FEN piece placements as the program reads and writes them: the placement and the side to
// move (the other FEN fields belong to the PGN export, which adds them).
#pragma once

#include <string>

#include "games/position_record.h"

// Reads "placement [side]" into the record (all squares set, side 0 or 1, flag bytes and
// counter 0). The language letters (pieces upper case for White, lower case for Black, with
// the language colour letters) are tried first, then "PNBRQK"/"pnbrqk" with "WB". Returns the
// text after the side field (after the placement when none follows), or null when the text is
// not a placement; `error` then says why.
const char* fen_read(const char* text, PositionRecord* record, std::string* error = nullptr);
// The same with one letter set: six piece letters and two colour letters (White, Black).
const char* fen_read_letters(const char* text, PositionRecord* record, const char* pieces,
                             const char* colours, std::string* error = nullptr);

// Placement, a blank and the side letter in lower case.
std::string fen_write(const PositionRecord& record, const char* pieces = "PNBRQK",
                      const char* colours = "WB");

// A whole FEN with the English letters for other programs: placement, "w"/"b", the castling
// rights of kings and rooks that stand on their home squares, no en-passant square, "0 1".
std::string fen_full_text(const PositionRecord& record);
// The castling field of a whole FEN ("KQkq", a subset, or "-"): the rules board's rights bits.
// -1 when the field is not a castling field.
int fen_castling_rights(const std::string& field);
