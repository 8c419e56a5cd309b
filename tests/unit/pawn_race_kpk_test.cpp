// King and pawn against king: where the race term decides (a runner the king cannot catch, a
// won or drawn lone-pawn ending), its verdict agrees with the true result, which a retrograde
// solver of the whole ending establishes here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/runners.h"
#include "support/eval_fixture.h"

namespace {

// ---------------------------------------------------------------- the solver
// White has king and pawn, Black the bare king; squares 0 (a1) to 63 (h8).
class KpkSolver {
 public:
  KpkSolver() : won_(64 * 64 * 64 * 2, 0), legal_(64 * 64 * 64 * 2, 0) { solve(); }

  // Whether White wins with the given side to move (the position must be legal).
  bool won(int wk, int bk, int p, bool white_to_move) const {
    return won_[index(wk, bk, p, white_to_move)] != 0;
  }
  bool legal(int wk, int bk, int p, bool white_to_move) const {
    return legal_[index(wk, bk, p, white_to_move)] != 0;
  }

 private:
  static int index(int wk, int bk, int p, bool wtm) { return ((wk * 64 + bk) * 64 + p) * 2 + wtm; }
  static int file(int s) { return s & 7; }
  static int rank(int s) { return s >> 3; }
  static bool adjacent(int a, int b) {
    return a != b && std::abs(file(a) - file(b)) <= 1 && std::abs(rank(a) - rank(b)) <= 1;
  }
  static bool pawn_attacks(int p, int s) {
    return rank(s) == rank(p) + 1 && std::abs(file(s) - file(p)) == 1;
  }
  // The black king's neighbours.
  static std::vector<int> steps(int k) {
    std::vector<int> out;
    for (int df = -1; df <= 1; ++df)
      for (int dr = -1; dr <= 1; ++dr) {
        if (!df && !dr) continue;
        const int f = file(k) + df, r = rank(k) + dr;
        if (f >= 0 && f < 8 && r >= 0 && r < 8) out.push_back(r * 8 + f);
      }
    return out;
  }
  // Does a queen (or rook) on q attack s, with the white king on wk the only blocker?
  static bool line_attacks(int q, int s, int wk, bool diagonals) {
    const int df = file(s) - file(q), dr = rank(s) - rank(q);
    if (q == s) return false;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = std::abs(df) == std::abs(dr);
    if (!straight && !(diagonals && diagonal)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = file(q) + sf, r = rank(q) + sr; f != file(s) || r != rank(s); f += sf, r += sr)
      if (r * 8 + f == wk) return false;
    return true;
  }
  // After promotion on q, Black to move: does White win (no capture of the new piece, no
  // stalemate)? Queen or rook.
  static bool promotion_wins(int wk, int bk, int q, bool queen) {
    if (adjacent(bk, q) && !adjacent(wk, q)) return false;  // the piece is taken
    const bool in_check = line_attacks(q, bk, wk, queen);
    for (int t : steps(bk)) {
      if (adjacent(t, wk)) continue;
      if (t == q) return true;  // taking a defended piece is illegal, handled above
      if (!line_attacks(q, t, wk, queen)) return true;  // a move exists: KQK/KRK is won
    }
    return in_check;  // no move: mate or stalemate
  }

  void solve() {
    for (int wk = 0; wk < 64; ++wk)
      for (int bk = 0; bk < 64; ++bk)
        for (int p = 8; p < 56; ++p) {
          if (wk == bk || wk == p || bk == p || adjacent(wk, bk)) continue;
          legal_[index(wk, bk, p, false)] = 1;
          // White to move: Black must not be left in check.
          if (!pawn_attacks(p, bk)) legal_[index(wk, bk, p, true)] = 1;
        }
    bool changed = true;
    while (changed) {
      changed = false;
      for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
          for (int p = 8; p < 56; ++p) {
            for (int wtm = 0; wtm < 2; ++wtm) {
              const int i = index(wk, bk, p, wtm);
              if (!legal_[i] || won_[i]) continue;
              if (wtm ? white_wins(wk, bk, p) : black_loses(wk, bk, p)) {
                won_[i] = 1;
                changed = true;
              }
            }
          }
    }
  }
  bool white_wins(int wk, int bk, int p) const {
    // King moves.
    for (int df = -1; df <= 1; ++df)
      for (int dr = -1; dr <= 1; ++dr) {
        if (!df && !dr) continue;
        const int f = file(wk) + df, r = rank(wk) + dr;
        if (f < 0 || f > 7 || r < 0 || r > 7) continue;
        const int t = r * 8 + f;
        if (t == p || adjacent(t, bk) || t == bk) continue;
        if (legal_[index(t, bk, p, false)] && won_[index(t, bk, p, false)]) return true;
      }
    // Pawn moves.
    const int one = p + 8;
    if (one == wk || one == bk) return false;
    if (one >= 56) return promotion_wins(wk, bk, one, true) || promotion_wins(wk, bk, one, false);
    if (won_[index(wk, bk, one, false)]) return true;
    if (rank(p) == 1) {
      const int two = p + 16;
      if (two != wk && two != bk && won_[index(wk, bk, two, false)]) return true;
    }
    return false;
  }
  bool black_loses(int wk, int bk, int p) const {
    bool any = false;
    for (int t : steps(bk)) {
      if (adjacent(t, wk) || pawn_attacks(p, t) || t == wk) continue;
      if (t == p) return false;  // the pawn is taken, not defended
      any = true;
      if (!won_[index(wk, t, p, true)]) return false;
    }
    if (any) return true;
    return pawn_attacks(p, bk);  // mate, else stalemate
  }

  std::vector<uint8_t> won_;
  std::vector<uint8_t> legal_;
};

const KpkSolver& solver() {
  static const KpkSolver s;
  return s;
}

// ---------------------------------------------------------------- the term's verdict
enum class Verdict { Won, Drawn, Undecided };

std::string square_name(int s) { return std::string(1, char('a' + (s & 7))) + char('1' + (s >> 3)); }

std::string fen_of(int wk, int bk, int p, bool wtm) {
  std::string board;
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      const int s = r * 8 + f;
      const char c = s == wk ? 'K' : s == bk ? 'k' : s == p ? 'P' : 0;
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) board += char('0' + empty);
      empty = 0;
      board += c;
    }
    if (empty) board += char('0' + empty);
    if (r) board += '/';
  }
  return board + (wtm ? " w" : " b") + " - - 0 1";
}

int distance(int a, int b) { return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3))); }

// The race term's verdict after a full evaluation of the position in the late endgame (the
// evaluation fills the runner lists): drawn when it sets both cannot-win flags to 2; won when
// the lone-pawn ending declares it (a final score), or when the pawn is a runner by the rule of
// the square: the defending king, counting the move it has, cannot reach the promotion cell,
// does not stand beside the undefended pawn, and the pawn's own king is not in its way. Other
// race values are estimates, not verdicts.
Verdict verdict(int wk, int bk, int p, bool wtm) {
  EvalFixture f;
  if (!f.set(fen_of(wk, bk, p, wtm), 0x0F)) return Verdict::Undecided;
  f.node->depth_word = 12;
  f.evaluate();
  const int mover = eval_state.mover;
  eval_state.cannot_win[0] = eval_state.cannot_win[1] = 0;
  eval_state.final_score = false;
  const int race = mover == kWhite ? pawn_race_term<WhiteSide>() : pawn_race_term<BlackSide>();
  const int white_view = mover == kWhite ? race : -race;
  if (eval_state.cannot_win[0] == 2 && eval_state.cannot_win[1] == 2) return Verdict::Drawn;
  if (eval_state.final_score) return white_view > 0 ? Verdict::Won : Verdict::Undecided;
  const int r = std::max(p >> 3, 2);
  const int promo = 56 + (p & 7);
  const bool outside = distance(bk, promo) - (wtm ? 0 : 1) > 7 - r;
  const bool beside = distance(bk, p) == 1 && distance(wk, p) != 1;
  const bool in_the_way = (wk & 7) == (p & 7) && wk > p;
  if (outside && !beside && !in_the_way && white_view >= race_value(7)) return Verdict::Won;
  return Verdict::Undecided;
}

int square(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TEST(KingAndPawnAgainstKing, SolverKnowsTheBasics) {
  const KpkSolver& s = solver();
  // The opposition: Ke4 ke6 Pe3, Black to move won, White to move drawn.
  EXPECT_TRUE(s.won(square("e4"), square("e6"), square("e3"), false));
  EXPECT_FALSE(s.won(square("e4"), square("e6"), square("e3"), true));
  // A rook pawn with the defending king in the corner.
  EXPECT_FALSE(s.won(square("c1"), square("a8"), square("a5"), true));
  // The rule of the square: Black to move steps into it, White to move leaves it behind.
  EXPECT_FALSE(s.won(square("a1"), square("d5"), square("h5"), false));
  EXPECT_TRUE(s.won(square("a1"), square("d5"), square("h5"), true));
  // Stalemate in the corner.
  EXPECT_FALSE(s.won(square("c7"), square("a8"), square("a7"), false));
  // The double step outruns a king on the h-file.
  EXPECT_TRUE(s.won(square("a1"), square("h2"), square("a2"), true));
}

TEST(KingAndPawnAgainstKing, DecidedVerdictsAgreeWithTheSolver) {
  const KpkSolver& s = solver();
  struct Case {
    const char *wk, *bk, *p;
  } cases[] = {
      // The rule of the square, the white king far away.
      {"a1", "h4", "c4"}, {"a1", "h5", "c4"}, {"a1", "g6", "c4"}, {"h1", "a5", "f2"},
      {"h1", "a4", "f2"}, {"a1", "h2", "d2"}, {"a1", "h3", "b5"}, {"a1", "h6", "b6"},
      {"a1", "h8", "b7"}, {"a1", "d8", "g6"}, {"h1", "a7", "e5"}, {"b1", "f8", "b3"},
      // The square cut by the own king or the king racing along.
      {"c7", "a6", "h5"}, {"g6", "e5", "h4"}, {"d6", "a5", "e5"},
      // The opposition and the king in front of the pawn.
      {"e4", "e6", "e3"}, {"e4", "e6", "e2"}, {"e5", "e7", "e4"}, {"d6", "d8", "d5"},
      {"d5", "d7", "d4"}, {"c6", "c8", "c5"}, {"f6", "f8", "f5"}, {"b6", "b8", "b5"},
      {"e6", "e8", "e5"}, {"e6", "e8", "e4"}, {"g5", "g7", "g3"}, {"d4", "d6", "d2"},
      {"e5", "e3", "e4"}, {"e3", "e5", "e4"},
      // Rook pawns.
      {"c1", "a8", "a5"}, {"e1", "a4", "a2"}, {"b6", "a8", "a5"}, {"g1", "h4", "h2"},
      {"f6", "h8", "h5"}, {"c3", "b6", "a5"}, {"b5", "b7", "a4"}, {"h1", "c5", "a3"},
  };
  int decided = 0;
  for (const Case& c : cases) {
    const int wk = square(c.wk), bk = square(c.bk), p = square(c.p);
    for (bool wtm : {false, true}) {
      if (!s.legal(wk, bk, p, wtm)) continue;
      const Verdict v = verdict(wk, bk, p, wtm);
      if (v == Verdict::Undecided) continue;
      ++decided;
      EXPECT_EQ(v == Verdict::Won, s.won(wk, bk, p, wtm))
          << fen_of(wk, bk, p, wtm) << " (pawn " << square_name(p) << ")";
    }
  }
  // The table reaches the term's decisions, not only its undecided cases.
  EXPECT_GE(decided, 30);
}

TEST(KingAndPawnAgainstKing, EveryPlacementOfTheKingsForTwoPawnFiles) {
  // A rook pawn and a centre pawn on every rank, the kings everywhere.
  const KpkSolver& s = solver();
  int decided = 0;
  for (int pawn_file : {0, 4})
    for (int p = 8 + pawn_file; p < 56; p += 8)
      for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
          for (bool wtm : {false, true}) {
            if (!s.legal(wk, bk, p, wtm)) continue;
            const Verdict v = verdict(wk, bk, p, wtm);
            if (v == Verdict::Undecided) continue;
            ++decided;
            ASSERT_EQ(v == Verdict::Won, s.won(wk, bk, p, wtm)) << fen_of(wk, bk, p, wtm);
          }
  EXPECT_GT(decided, 10000);
}

}  // namespace
