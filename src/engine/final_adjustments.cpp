/*
 * Adjusts the piece-square tables to the current board's pawns, kings and files. Each adjust_ pass
 * scans the board and adds signed gains to chosen cells through pst_gain.
 * finish_piece_square_tables runs the passes in a fixed order, and leaves out the wing, centre and
 * c-pawn passes once the endgame phase flag is set.
 */
#include "engine/final_adjustments.h"

#include "engine/personality_terms.h"
#include "engine/pst_edit.h"
#include "engine/root_preprocessor.h"

namespace {

// An absent king has a negative square, which becomes cell 0; adjust_wing_pawns then does nothing.
uint16_t king_cell_of(int colour) {
  const int16_t sq =
      board_state().piece_squares[colour == kWhite ? kWhiteKingNumber : kBlackKingNumber];
  return sq < 0 ? uint16_t{0} : static_cast<uint16_t>(sq);
}

// 0 on the d or e file, 1 on files f-h, 2 on files a-c.
int wing_of_file(int file) { return file <= 2 ? 2 : file >= 5 ? 1 : 0; }

// Every pawn on the board (piece numbers 0-30): fn(colour, cell, code).
template <typename Fn>
void for_each_pawn(Fn fn) {
  const BoardState& S = board_state();
  // Piece numbers below 16 are White's. A piece is passed on only when its cell's code has the
  // pawn bit.
  for (int n = 0; n < 31; ++n) {
    if (S.piece_squares[n] < 0) continue;
    const auto cell = static_cast<uint16_t>(S.piece_squares[n]);
    const uint16_t code = cell_piece(cell);
    if (code & kPcPawn) fn(n < 16 ? kWhite : kBlack, cell, code);
  }
}

bool pawn_of_at(int colour, int file, int rank) {
  return is_pawn_of(cell_piece(cell_offset(file, rank)), colour);
}

bool endgame() { return board_state().phase_flags & kPhaseEndgame; }

}  // namespace

void adjust_wing_pawns() {
  const uint16_t kings[2] = {king_cell_of(kWhite), king_cell_of(kBlack)};
  // Both kings must be on the board. A wing is 0 for the d and e files, 1 for f-h and 2 for a-c.
  if (!kings[0] || !kings[1]) return;
  const int wings[2] = {wing_of_file(cell_file(kings[0])), wing_of_file(cell_file(kings[1]))};
  // s grows with the minors left on the board: with four minors in all, 4 * 14 / 24 = 2.
  const int s = (material_summary[kWhite].minors + material_summary[kBlack].minors) * 14 / 24;
  // w is 6 only when one king stands on f-h and the other on a-c; otherwise worsen adds nothing.
  const int w = ((wings[0] == 1 && wings[1] == 2) || (wings[0] == 2 && wings[1] == 1)) ? 6 : 0;
  for_each_pawn([&](int colour, uint16_t cell, uint16_t code) {
    const int file = cell_file(cell);
    auto worsen = [&]() {
      pst_gain(cell, kPawn, colour, -w);
      // An unmoved pawn also loses w on the cell ahead of it, where its next step lands.
      if (!(code & kPcMoved))
        pst_gain(static_cast<uint16_t>(cell + forward_step(colour)), kPawn, colour, -w);
    };
    // A pawn off its own king's wing loses w, and one on that wing gains s. With the king on a-c,
    // only the a and b files gain. With the king in the centre, pawns on f-h still gain s.
    switch (wings[colour]) {
      case 1:
        if (file <= 2)
          worsen();
        else if (file >= 5)
          pst_gain(cell, kPawn, colour, s);
        break;
      case 2:
        if (file >= 5)
          worsen();
        else if (file <= 1)
          pst_gain(cell, kPawn, colour, s);
        break;
      default:
        if (file >= 5) pst_gain(cell, kPawn, colour, s);
        break;
    }
  });
}

void adjust_blockade_squares() {
  for_each_pawn([](int colour, uint16_t cell, uint16_t) {
    const int enemy = 1 - colour;
    const uint16_t front = board_cell_at(cell, forward_step(colour));
    // With no board cell in front (0), there is nothing to adjust.
    if (!front) return;
    // Can a pawn of its own ever defend it: an own pawn on a neighbouring file, on its rank or
    // behind it.
    bool supportable = false;
    const int file = cell_file(cell), rank = cell_rank(cell);
    for (int f : {file - 1, file + 1}) {
      if (f < 0 || f > 7) continue;
      for (int r = 0; r < 8; ++r) {
        // For White, lower ranks are behind; for Black, higher ones. The pawn's own rank counts
        // too.
        const bool behind_or_level = colour == kWhite ? r <= rank : r >= rank;
        if (behind_or_level && pawn_of_at(colour, f, r)) supportable = true;
      }
    }
    // The enemy's gain on the front cell is four times larger when no own pawn can cover it: a
    // knight gets 56 against 14, the other pieces 28 against 7.
    const int knight = supportable ? 14 : 56;
    const int others = supportable ? 7 : 28;
    pst_gain(front, kKnight, enemy, knight);
    for (int k : {kBishop, kRook, kQueen, kKing}) pst_gain(front, k, enemy, others);
  });
}

void adjust_files() {
  const BoardState& S = board_state();
  const bool late = endgame();
  // Open-file gains shrink in the endgame, so a rook gets 7 instead of 30.
  const int open_rook = late ? 7 : 30;
  const int open_queen = late ? 1 : 5;
  bool heavy[2];
  for (int c = kWhite; c <= kBlack; ++c)
    heavy[c] = (S.kind_sets[kSetRooks + c] | S.kind_sets[kSetQueens + c]) != 0;

  for (int f = 0; f < 8; ++f) {
    int pawns[2] = {0, 0}, rooks[2] = {0, 0};
    for (int r = 0; r < 8; ++r) {
      const uint16_t code = cell_piece(cell_offset(f, r));
      if (code == 0) continue;
      const int c = colour_of(code);
      if (code & kPcPawn) ++pawns[c];
      // Only a straight mover without the diagonal bit counts as a rook, so queens are not
      // counted.
      if ((code & kPcStraight) && !(code & kPcDiagonal)) ++rooks[c];
    }
    if (pawns[kWhite] == 0 && pawns[kBlack] == 0) {
      for (int r = 0; r < 8; ++r) {
        const uint16_t cell = cell_offset(f, r);
        for (int c = kWhite; c <= kBlack; ++c) {
          pst_gain(cell, kRook, c, open_rook);
          pst_gain(cell, kQueen, c, open_queen);
        }
        for (int c = kWhite; c <= kBlack; ++c) {
          // A side's knight, bishop and king lose on open-file cells while the enemy has a rook or
          // queen, unless an own pawn attacks the cell.
          if (!heavy[1 - c]) continue;
          if (cell_attackers(cell, c) & S.kind_sets[kSetPawns + c]) continue;
          pst_gain(cell, kKnight, c, -7);
          pst_gain(cell, kBishop, c, -7);
          pst_gain(cell, kKing, c, -3);
        }
      }
      continue;
    }
    // A side with both a pawn and a rook on the file gets -21 for its pawns on every cell of that
    // file.
    for (int c = kWhite; c <= kBlack; ++c)
      if (pawns[c] && rooks[c])
        for (int r = 0; r < 8; ++r) pst_gain(cell_offset(f, r), kPawn, c, -21);
    for (int c = kWhite; c <= kBlack; ++c) {
      if (pawns[c]) continue;  // half-open for c (the other side has pawns here)
      for (int r = 0; r < 8; ++r) {
        const uint16_t cell = cell_offset(f, r);
        // Half-open gains are the same in the endgame, and the side that has pawns on the file
        // also gets small gains there.
        pst_gain(cell, kRook, c, 30);
        pst_gain(cell, kQueen, c, 4);
        pst_gain(cell, kRook, 1 - c, 3);
        pst_gain(cell, kQueen, 1 - c, 2);
      }
    }
  }
}

void adjust_centre_pawns() {
  for (int c = kWhite; c <= kBlack; ++c) {
    const int home = c == kWhite ? 1 : 6;
    const int front = c == kWhite ? 2 : 5;
    for (int f : {3, 4}) {
      // With a d or e pawn still on its home rank, the cell in front of it is worse for the own
      // pieces: -28 for a knight, -14 for the others.
      if (!pawn_of_at(c, f, home)) continue;
      const uint16_t cell = cell_offset(f, front);
      pst_gain(cell, kKnight, c, -28);
      for (int k : {kBishop, kRook, kQueen}) pst_gain(cell, k, c, -14);
    }
  }
}

void adjust_c_pawns() {
  for (int c = kWhite; c <= kBlack; ++c) {
    const bool white = c == kWhite;
    // A White pawn on d4 together with one still on c2 makes c3 better for the pawn and worse for
    // the knight and bishop. For Black, the cells are d5, c7 and c6.
    if (!pawn_of_at(c, 3, white ? 3 : 4) || !pawn_of_at(c, 2, white ? 1 : 6)) continue;
    const uint16_t cell = cell_offset(2, white ? 2 : 5);
    pst_gain(cell, kPawn, c, 5);
    pst_gain(cell, kKnight, c, -11);
    pst_gain(cell, kBishop, c, -11);
  }
}

void finish_piece_square_tables() {
  if (!endgame()) adjust_wing_pawns();
  adjust_blockade_squares();
  adjust_files();
  if (!endgame()) {
    adjust_centre_pawns();
    adjust_c_pawns();
  }
}
