// Endgame knowledge: what the material left can win, written for the mover (C) and applied to
// both sides by mirroring each rule.
#include <algorithm>

#include "engine/evaluation.h"
#include "engine/tactical_tests.h"

namespace {

constexpr int kWrongBishop = by_set(192);
constexpr int kWrongBishopAlone = by_set(384);
constexpr int kFewPieces = by_set(50);
constexpr int kBareAgainstQueen = by_set(2304);
constexpr int kQueenKingStep = by_set(770);
constexpr int kQueenEdgeStep = by_set(192);
constexpr int kRookFarSameColour = by_set(2310);
constexpr int kRookFar = by_set(1540);
constexpr int kKingsClose = by_set(1540);
constexpr int kKingsThree = by_set(770);
constexpr int kKingsFour = by_set(385);
constexpr int kDefenderOnEdge = by_set(770);
constexpr int kPawnEnding = by_set(384);
constexpr int kBishopRookFiles = by_set(384);
constexpr int kBishopRookFilesCap = by_set(1536);
constexpr int kMateEdge = by_set(1540);
constexpr int kMateRing = by_set(770);
constexpr int kMateCorner0 = by_set(2310);
constexpr int kMateCorner1 = by_set(1540);
constexpr int kMateCorner3 = by_set(770);
constexpr int kMateKingsNear = by_set(770);
constexpr int kKnightsOnly = by_set(2304);
constexpr int kBishopCornerUnit = by_set(2304);
constexpr int kBishopFarKing = by_set(15);
constexpr int kBishopFarBase = by_set(105);
constexpr int kBishopNearKing = by_set(31);
constexpr int kBishopNearBase = by_set(217);
constexpr int kRookMinorLimit = by_set(2311);
constexpr int kRookMinorCut = by_set(1925);

// What one side has for the rules: its knights and sliders and its pawns (the mover's counted
// ones, the other side's all).
struct SideMaterial {
  int colour;
  int role;  // 0 the mover, 1 the side to move
  int sign;  // +1 when the rule's gains are the mover's
  PieceSet pieces;
  PieceSet pawns;
  int n;
  int npawns;
  PieceSet of_kind(PieceSet kind_set) const { return static_cast<PieceSet>(pieces & kind_set); }
};

void raise_flag(int role, int v) {
  uint8_t& f = eval_state.cannot_win[role];
  if (f < v) f = static_cast<uint8_t>(v);
}

// Relative rank of a cell for a colour.
int rel_rank_for(int colour, uint16_t cell) {
  return colour == kWhite ? cell_rank(cell) : 7 - cell_rank(cell);
}
uint16_t rel_cell_for(int colour, int file, int rel) {
  return cell_offset(file, colour == kWhite ? rel : 7 - rel);
}

// The file (0 or 7) when every pawn of the set stands on the a-file or every one on the h-file,
// else -1.
int rook_file_of(int colour, PieceSet pawns) {
  if (pawns == 0) return -1;
  int file = -1;
  for (PieceSet s = pawns; s; s &= static_cast<PieceSet>(s - 1)) {
    const int f = cell_file(cell_of_piece(colour, __builtin_ctz(s)));
    if (f != 0 && f != 7) return -1;
    if (file >= 0 && f != file) return -1;
    file = f;
  }
  return file;
}
// Relative rank of the most advanced pawn of a set on a file, -1 when none.
int front_pawn_rank(int colour, PieceSet pawns, int file) {
  int best = -1;
  for (PieceSet s = pawns; s; s &= static_cast<PieceSet>(s - 1)) {
    const uint16_t c = cell_of_piece(colour, __builtin_ctz(s));
    if (cell_file(c) == file) best = std::max(best, rel_rank_for(colour, c));
  }
  return best;
}
int files_with(int colour, PieceSet pawns) {
  unsigned mask = 0;
  for (PieceSet s = pawns; s; s &= static_cast<PieceSet>(s - 1))
    mask |= 1u << cell_file(cell_of_piece(colour, __builtin_ctz(s)));
  return count_bits(static_cast<PieceSet>(mask));
}
// Distance of a king to the nearer of the two corners of a square colour (a1/h8 dark, a8/h1
// light).
int corner_distance(uint16_t king, int colour_of_squares) {
  const uint16_t c1 = colour_of_squares == 0 ? cell_offset(0, 0) : cell_offset(0, 7);
  const uint16_t c2 = colour_of_squares == 0 ? cell_offset(7, 7) : cell_offset(7, 0);
  return std::min(king_distance(king, c1), king_distance(king, c2));
}
// The defending king is on the rook-pawn side (a/b or g/h file) and either stands above the
// front rook pawn or attacks the promotion square.
bool defender_holds_rook_pawn(const SideMaterial& s, int file) {
  const uint16_t dk = king_cell(1 - s.colour);
  const int kf = cell_file(dk);
  const bool near_file = file == 0 ? kf <= 1 : kf >= 6;
  if (!near_file) return false;
  const int front = front_pawn_rank(s.colour, s.pawns, file);
  const uint16_t promo = rel_cell_for(s.colour, file, 7);
  return rel_rank_for(s.colour, dk) > front || king_distance(dk, promo) <= 1;
}

// Rule 1: the wrong rook pawn.
int wrong_rook_pawn(const SideMaterial& s, const SideMaterial& o) {
  if (count_bits(s.of_kind(bishops_of(s.colour))) != 1 || s.pawns == 0) return 0;
  const int file = rook_file_of(s.colour, s.pawns);
  if (file < 0) return 0;
  const uint16_t bishop = cell_of_piece(s.colour, lowest_bit(s.of_kind(bishops_of(s.colour))));
  if (square_colour(bishop) == square_colour(rel_cell_for(s.colour, file, 7))) return 0;
  if constexpr (kBuild.release) return -s.sign * kWrongBishopAlone;
  if (s.n != 1) return -s.sign * kWrongBishop;
  const int knight_file = file == 0 ? 1 : 6;
  if (!file_has_pawn(o.colour, knight_file) &&
      king_distance(king_cell(o.colour), rel_cell_for(s.colour, file, 6)) <= 1)
    raise_flag(s.role, 2);
  return -s.sign * kWrongBishopAlone;
}

// Rule 4: a lone queen against no queen; s has the queen.
int queen_against_no_queen(const SideMaterial& s, const SideMaterial& o) {
  if (s.n != 1) return 0;
  const uint16_t sk = king_cell(s.colour), ok = king_cell(o.colour);
  // (a) No pawns against two or more defending pieces: a fortress is likely.
  if (s.npawns == 0 && o.n >= 2) raise_flag(s.role, 1);
  // (b) A rook or bishop pawn one step from promotion with its king beside the queening square.
  if (o.n == 0 && o.npawns == 1) {
    const uint16_t pawn = cell_of_piece(o.colour, lowest_bit(o.pawns));
    const int file = cell_file(pawn);
    if (rel_rank_for(o.colour, pawn) == 6 && (file == 0 || file == 2 || file == 5 || file == 7) &&
        king_distance(ok, rel_cell_for(o.colour, file, 7)) <= 1) {
      int d = king_distance(sk, ok);
      const bool on_file = cell_file(ok) == file;
      if (on_file) {
        bool free_cell = false;
        static constexpr int kSteps[8] = {0x100, 0x110, 0x10, -0xF0, -0x100, -0x110, -0x10, 0xF0};
        for (int step : kSteps) {
          const uint16_t t = cell_add(ok, step);
          if (!on_board(t)) continue;
          if ((cell_empty(t) || holds_colour(t, s.colour)) && attackers_of(t, s.colour) == 0)
            free_cell = true;
        }
        d -= free_cell ? 2 : 1;
      }
      if (d == 3 || d == 4) {
        raise_flag(0, 1);
        raise_flag(1, 1);
      } else if (d >= 5) {
        raise_flag(0, on_file ? 1 : 2);
        raise_flag(1, on_file ? 1 : 2);
      }
    }
  }
  // (c) Against a bare king (pawns aside): drive it to the edge.
  if (o.n == 0)
    return s.sign * ((5 - king_distance(sk, ok)) * kQueenKingStep - kQueenEdgeStep * edge_distance(ok));
  // (d) Against a lone rook.
  if (o.n == 1 && (o.pieces & rooks_of(o.colour)) && o.npawns == 0) {
    int v = 0;
    const uint16_t rook = cell_of_piece(o.colour, lowest_bit(o.pieces));
    if (king_distance(rook, ok) > 2)
      v += square_colour(rook) == square_colour(ok) ? kRookFarSameColour : kRookFar;
    const int kd = king_distance(sk, ok);
    v += kd <= 2 ? kKingsClose : kd == 3 ? kKingsThree : kd == 4 ? kKingsFour : 0;
    if (edge_distance(ok) == 0) v += kDefenderOnEdge;
    return s.sign * v;
  }
  return 0;
}

// Rule 5: a lone rook against rook and minor piece without pawns of the minor side.
int rook_against_rook_and_minor(const SideMaterial& s, const SideMaterial& o, int j) {
  if (s.n != 1 || !(s.pieces & rooks_of(s.colour))) return j;
  if (o.n != 2 || count_bits(o.of_kind(rooks_of(o.colour))) != 1 ||
      !(o.pieces & (knights_of(o.colour) | bishops_of(o.colour))) || o.npawns != 0)
    return j;
  if (s.sign * j >= 0) return j;  // only a score in the minor side's favour shrinks
  j /= 2;
  if (king_distance(king_cell(s.colour), king_cell(o.colour)) > 2) j /= 2;
  if (edge_distance(king_cell(s.colour)) > 0) j /= 2;
  return j;
}

// Rule 6: a lone bishop against a lone rook.
int bishop_against_rook(const SideMaterial& s, const SideMaterial& o) {
  if (s.n != 1 || !(s.pieces & bishops_of(s.colour))) return 0;
  if (o.n != 1 || !(o.pieces & rooks_of(o.colour))) return 0;
  if (pawns_of(kWhite) == 0 && pawns_of(kBlack) == 0) {
    const uint16_t bishop = cell_of_piece(s.colour, lowest_bit(s.pieces));
    const PieceSet lost = eval_state.lost_set[s.role];
    if (lost == 0 && !(attackers_of(bishop, o.colour) & kKingBit)) {
      raise_flag(0, 1);
      raise_flag(1, 1);
    }
    return 0;
  }
  // With pawns: the files the pawns cover decide, 384 per file, at most 1536.
  const int diff = files_with(s.colour, s.pawns) - files_with(o.colour, o.pawns);
  return s.sign * std::clamp(diff * kBishopRookFiles, -kBishopRookFilesCap, kBishopRookFilesCap);
}

// Rules 7 and 8: a side without pieces.
int side_without_pieces(const SideMaterial& s, const SideMaterial& o) {
  if (s.n != 0) return 0;
  int v = 0;
  if constexpr (!kBuild.release) {
    if (o.n == 0) {
      if (s.npawns > o.npawns) v += kPawnEnding;
      if (s.npawns < o.npawns) v -= kPawnEnding;
      const int fs = files_with(s.colour, s.pawns), fo = files_with(o.colour, o.pawns);
      if (fs > fo) v += kPawnEnding;
      if (fs < fo) v -= kPawnEnding;
    }
  }
  const int file = rook_file_of(s.colour, s.pawns);
  if (file >= 0) {
    bool skip = false;
    for (PieceSet lost = eval_state.lost_set[s.role]; lost; lost &= static_cast<PieceSet>(lost - 1)) {
      const uint16_t c = cell_of_piece(s.colour, __builtin_ctz(lost));
      if (c && count_bits(pawn_attackers(c, s.colour)) >= count_bits(attackers_of(c, o.colour)))
        skip = true;
    }
    if (!skip) {
      const uint16_t sk = king_cell(s.colour), ok = king_cell(o.colour);
      const int front = front_pawn_rank(s.colour, s.pawns, file);
      const bool shut_in = cell_file(sk) == file && rel_rank_for(s.colour, sk) > front &&
                           rel_rank_for(s.colour, ok) >= rel_rank_for(s.colour, sk) &&
                           king_distance(sk, ok) == 2;
      if (shut_in || defender_holds_rook_pawn(s, file)) raise_flag(s.role, 1);
    }
  }
  if (s.npawns == 0) {
    // Rule 8: nothing left to win with.
    raise_flag(s.role, 2);
    if (o.n == 2 && count_bits(o.of_kind(bishops_of(o.colour))) == 1 &&
        count_bits(o.of_kind(knights_of(o.colour))) == 1 && o.npawns == 0) {
      const uint16_t sk = king_cell(s.colour), ok = king_cell(o.colour);
      const int f = cell_file(sk), r = cell_rank(sk);
      if (edge_distance(sk) == 0)
        v -= kMateEdge;
      else if (f == 1 || f == 6 || r == 1 || r == 6)
        v -= kMateRing;
      const uint16_t bishop = cell_of_piece(o.colour, lowest_bit(o.of_kind(bishops_of(o.colour))));
      const int cd = corner_distance(sk, square_colour(bishop));
      if (cd == 0) v -= kMateCorner0;
      else if (cd == 1) v -= kMateCorner1;
      else if (cd == 3) v -= kMateCorner3;
      if (king_distance(sk, ok) < 3) v -= kMateKingsNear;
    }
  }
  return s.sign * v;
}

// Rule 9: knights alone cannot mate.
int knights_alone(const SideMaterial& s, const SideMaterial& o) {
  if (s.n < 1 || s.n > 2 || s.of_kind(knights_of(s.colour)) != s.pieces || s.npawns != 0) return 0;
  if (o.npawns != 0) return -s.sign * kKnightsOnly;
  raise_flag(s.role, 2);
  return 0;
}

// Rule 10: a single bishop.
int single_bishop(const SideMaterial& s, const SideMaterial& o) {
  if (s.n != 1 || !(s.pieces & bishops_of(s.colour))) return 0;
  const uint16_t bishop = cell_of_piece(s.colour, lowest_bit(s.pieces));
  if (s.npawns != 0) {
    const int file = rook_file_of(s.colour, s.pawns);
    if (file >= 0 && square_colour(bishop) != square_colour(rel_cell_for(s.colour, file, 7)) &&
        defender_holds_rook_pawn(s, file))
      raise_flag(s.role, 1);
    return 0;
  }
  raise_flag(s.role, 2);
  if (o.npawns == 0 && o.of_kind(rooks_of(o.colour)) == o.pieces && o.n <= 1) {
    const uint16_t sk = king_cell(s.colour), ok = king_cell(o.colour);
    const int p = corner_distance(sk, square_colour(bishop));
    const int d = king_distance(sk, ok);
    const int v = p * kBishopCornerUnit / 35 +
                  (p > 2 ? kBishopFarKing * d - kBishopFarBase : kBishopNearKing * d - kBishopNearBase);
    return s.sign * v;
  }
  return 0;
}

// Rule 11: a lone rook against a lone minor piece, no pawns on the rook's side.
int rook_against_minor(const SideMaterial& s, const SideMaterial& o, int j) {
  if (s.n != 1 || !(s.pieces & rooks_of(s.colour)) || s.npawns != 0) return j;
  const PieceSet minors = o.of_kind(static_cast<PieceSet>(knights_of(o.colour) | bishops_of(o.colour)));
  if constexpr (kBuild.release) {
    if (minors == 0) return j;
    return j - s.sign * kRookMinorCut;
  }
  if (o.n != 1 || minors == 0) return j;
  const int lead = s.sign * j;  // the rook side's lead
  if (lead <= 0) return j;
  // Arithmetic halving (rounding towards minus infinity), as the score is kept.
  if (lead < kRookMinorLimit) return j - asr(j, 1) - asr(j, 2);
  return j - s.sign * kRookMinorCut;
}

}  // namespace

template <class C>
int material_knowledge(int j) {
  constexpr int us = C::us, them = C::them;
  EvalState& E = eval_state;
  PieceSet mask = E.surviving_pieces;
  if (mask == 0xFFFF && !(E.check_word & kFlagGivesCheck) && E.lost_set[0] != 0)
    mask &= static_cast<PieceSet>(~(1u << (31 - __builtin_clz(E.lost_set[0]))));
  SideMaterial s{us, 0, 1, static_cast<PieceSet>(minors_and_sliders_of(us) & mask),
                 static_cast<PieceSet>(pawns_of(us) & mask), 0, 0};
  SideMaterial o{them, 1, -1, minors_and_sliders_of(them), pawns_of(them), 0, 0};
  for (SideMaterial* m : {&s, &o}) {
    m->n = count_bits(m->pieces);
    m->npawns = count_bits(m->pawns);
  }

  // 1. Wrong rook pawn.
  j += wrong_rook_pawn(s, o);
  j += wrong_rook_pawn(o, s);
  // 2. Few pieces left: pawns gain.
  if (o.n < 4) j += kFewPieces * (4 - o.n) * s.npawns;
  if (s.n < 4) j -= kFewPieces * (4 - s.n) * o.npawns;
  // 3. A bare side against a queen.
  const bool promotion = E.move != nullptr && (*E.move & kMovePromotion);
  if (s.n == 0 && queens_of(us) == 0 && queens_of(them) != 0) j -= kBareAgainstQueen;
  if (o.n == 0 && queens_of(us) != 0 && !promotion) j += kBareAgainstQueen;
  // 4. Queen against no queen.
  const PieceSet our_queens = s.of_kind(queens_of(us));
  if (count_bits(our_queens) == 1 && queens_of(them) == 0) return j + queen_against_no_queen(s, o);
  if (count_bits(queens_of(them)) == 1 && our_queens == 0) return j + queen_against_no_queen(o, s);
  if (our_queens != 0 || queens_of(them) != 0) return j;
  // 5 to 11: no queens.
  j = rook_against_rook_and_minor(s, o, j);
  j = rook_against_rook_and_minor(o, s, j);
  j += bishop_against_rook(s, o) + bishop_against_rook(o, s);
  j += side_without_pieces(s, o) + side_without_pieces(o, s);
  j += knights_alone(s, o) + knights_alone(o, s);
  j += single_bishop(s, o) + single_bishop(o, s);
  j = rook_against_minor(s, o, j);
  j = rook_against_minor(o, s, j);
  return j;
}

template int material_knowledge<WhiteSide>(int);
template int material_knowledge<BlackSide>(int);
