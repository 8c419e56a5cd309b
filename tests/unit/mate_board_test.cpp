// The mate prover's bitboards against the rules board: the same legal moves, the same checks,
// position by position down the tree, and the position counts every move generator is known by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/move_text.h"
#include "games/db_board.h"
#include "games/mate_board.h"
#include "games/rules_fen.h"
#include "support/mate_positions.h"

namespace {

using mate_board::MateBoard;
using mate_board::MateMove;

std::string square_text(int square) {
  return std::string(1, static_cast<char>('a' + square % 8)) +
         static_cast<char>('1' + square / 8);
}

std::string move_text(MateMove m) {
  std::string text = square_text(mate_board::mate_move_from(m)) +
                     square_text(mate_board::mate_move_to(m));
  const int kind = mate_board::mate_move_kind(m);
  if (kind >= mate_board::kPromoteKnight) text += "nbrq"[kind - mate_board::kPromoteKnight];
  return text;
}

MateBoard board_of(const std::string& fen) {
  std::string error;
  EXPECT_TRUE(db_set_fen(fen, &error)) << fen << ": " << error;
  MateBoard b{};
  EXPECT_TRUE(mate_board::from_db_board(db_board, &b)) << fen;
  return b;
}

// Walks both boards together `depth` plies deep; returns the first difference ("" when none):
// the legal moves as sets, whether each move gives check, and that a checking move is never
// one may_check rules out.
std::string compare_trees(const MateBoard& b, int depth, const std::string& line) {
  Move pseudo[kDbMaxMoves];
  db_pseudo_moves(pseudo);
  std::vector<std::string> rules;
  for (Move* m = pseudo; *m; ++m) {
    db_move(*m);
    if (db_made_move_legal(*m)) rules.push_back(coordinate_move_text(*m));
    db_unmove();
  }
  MateMove moves[mate_board::kMaxMateMoves];
  const int n = b.legal_moves(moves);
  std::vector<std::string> ours;
  for (int i = 0; i < n; ++i) ours.push_back(move_text(moves[i]));
  std::sort(rules.begin(), rules.end());
  std::sort(ours.begin(), ours.end());
  if (rules != ours) {
    std::string text = "after '" + line + "' rules:";
    for (const std::string& m : rules) text += " " + m;
    text += "\nmate board:";
    for (const std::string& m : ours) text += " " + m;
    return text;
  }
  if (b.has_legal_move() != (n > 0)) return "has_legal_move after '" + line + "'";
  mate_board::Bits check_squares[mate_board::kKinds];
  b.check_squares(check_squares);
  const mate_board::Bits discoverers = b.discoverers();
  // The checking candidates are the legal moves may_check keeps.
  std::vector<MateMove> kept, candidates;
  for (int i = 0; i < n; ++i)
    if (b.may_check(moves[i], discoverers, check_squares)) kept.push_back(moves[i]);
  MateMove candidate_list[mate_board::kMaxMateMoves];
  candidates.assign(candidate_list, candidate_list + b.checking_candidates(candidate_list));
  std::sort(kept.begin(), kept.end());
  std::sort(candidates.begin(), candidates.end());
  if (kept != candidates) return "checking candidates after '" + line + "'";
  if (depth == 0) return "";
  for (int i = 0; i < n; ++i) {
    const std::string next_line = line + (line.empty() ? "" : " ") + move_text(moves[i]);
    Move db_word = 0;
    for (Move* m = pseudo; *m; ++m)
      if (mate_board::same_as_db_move(moves[i], *m)) db_word = *m;
    if (!db_word) return "no rules move for '" + next_line + "'";
    MateBoard next = b;
    next.make(moves[i]);
    db_move(db_word);
    const bool checks = db_made_move_checks();
    std::string diff;
    if (next.in_check() != checks) diff = "check differs after '" + next_line + "'";
    else if (checks && !b.may_check(moves[i], discoverers, check_squares))
      diff = "missed check '" + next_line + "'";
    else if (next.key != mate_board::compute_key(next)) diff = "key after '" + next_line + "'";
    else diff = compare_trees(next, depth - 1, next_line);
    db_unmove();
    if (!diff.empty()) return diff;
  }
  return "";
}

uint64_t perft(const MateBoard& b, int depth) {
  MateMove moves[mate_board::kMaxMateMoves];
  const int n = b.legal_moves(moves);
  if (depth == 1) return static_cast<uint64_t>(n);
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    MateBoard next = b;
    next.make(moves[i]);
    total += perft(next, depth - 1);
  }
  return total;
}

}  // namespace

TEST(MateBoard, SameMovesAndChecksAsTheRulesBoard) {
  struct Case {
    const char* fen;
    int depth;
  };
  // Castling with and without the right, through and out of attacked squares; en passant with
  // the pawn as checker, along a rank that uncovers the king, and as the only evasion;
  // promotions with and without capture and check; pins; double check; kings side by side.
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", 3},
      {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", 3},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 2},
      {"1r2k2r/8/8/8/8/8/8/R3K1nR w KQk - 0 1", 2},
      {"8/8/8/K2pP2q/8/8/8/7k w - d6 0 1", 3},
      {"8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1", 3},
      {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 3},
      {"8/8/8/3k4/2pP4/8/8/3K4 b - d3 0 1", 3},
      {"3r2k1/2P1P3/8/8/8/8/8/4K3 w - - 0 1", 3},
      {"4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1", 3},
      {"4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", 3},
      {"8/8/8/3k4/8/4K3/8/8 w - - 0 1", 3},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
      {"8/P7/8/8/8/8/7p/K6k w - - 0 1", 4},
  };
  for (const Case& c : cases) {
    const MateBoard b = board_of(c.fen);
    EXPECT_EQ(compare_trees(b, c.depth, ""), "") << c.fen;
  }
}

TEST(MateBoard, SameMovesAndChecksOnTheMatePositions) {
  const std::vector<test_support::MatePosition> positions = test_support::mate_positions();
  ASSERT_FALSE(positions.empty());
  for (const test_support::MatePosition& p : positions) {
    const MateBoard b = board_of(p.fen);
    EXPECT_EQ(compare_trees(b, 2, ""), "") << p.fen;
  }
}

TEST(MateBoard, KnownPositionCounts) {
  struct Case {
    const char* fen;
    int depth;
    uint64_t nodes;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
  };
  for (const Case& c : cases) EXPECT_EQ(perft(board_of(c.fen), c.depth), c.nodes) << c.fen;
}

TEST(MateBoard, RefusesPositionsNoGameReaches) {
  std::string error;
  const struct {
    const char* fen;
    bool held;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},        // a pawn on the last rank
      {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", false},        // a pawn on the first rank
      {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", false},        // the side not to move in check
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(db_set_fen(c.fen, &error)) << c.fen << ": " << error;
    MateBoard b;
    EXPECT_EQ(mate_board::from_db_board(db_board, &b), c.held) << c.fen;
  }
  // En-passant words the FEN reader would not set: without the pawn, onto a taken square.
  for (const char* fen :
       {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "4k3/8/3n4/3pP3/8/8/8/4K3 w - - 0 1"}) {
    ASSERT_TRUE(db_set_fen(fen, &error)) << fen << ": " << error;
    db_set_en_passant_file(2 * 3 + 2);
    MateBoard b;
    EXPECT_FALSE(mate_board::from_db_board(db_board, &b)) << fen;
  }
}
