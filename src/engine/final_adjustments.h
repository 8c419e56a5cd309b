// The last, unweighted changes to the piece-square tables after the personality terms: pawn
// play by the kings' wings, blockade squares in front of pawns, rook and queen bonuses on open
// and half-open files, and two small opening patterns (centre pawns, c-pawn).
#pragma once

// Runs the steps in order; the wing, centre-pawn and c-pawn steps only while phase_flags lacks
// 0x04. Needs the material summary of the personality terms.
void finish_piece_square_tables();

void adjust_wing_pawns();
void adjust_blockade_squares();
void adjust_files();
void adjust_centre_pawns();
void adjust_c_pawns();
