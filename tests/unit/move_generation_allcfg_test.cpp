// Move generation: the order of the lists, the safety judgement, castling, en passant, check
// evasions and validate_move.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_line.h"
#include "support/squares.h"

namespace {

using Texts = std::vector<std::string>;

int index_of(const Texts& list, const std::string& move) {
  auto it = std::find(list.begin(), list.end(), move);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

TEST(MoveGeneration, StartPositionListsThePawnsCentreFirstThenTheKnights) {
  EngineLine line;
  const Texts moves = move_texts(line.generated());
  Texts expected;
  if constexpr (kBuild.release) {
    // Pawns numbered a to h by the first free number: c, d, e, f, then a, b, g, h.
    expected = {"c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4",
                "a2a3", "a2a4", "b2b3", "b2b4", "g2g3", "g2g4", "h2h3", "h2h4"};
  } else {
    // Pawn numbers 7 - file: f, e, d, c, then h, g, b, a.
    expected = {"f2f3", "f2f4", "e2e3", "e2e4", "d2d3", "d2d4", "c2c3", "c2c4",
                "h2h3", "h2h4", "g2g3", "g2g4", "b2b3", "b2b4", "a2a3", "a2a4"};
  }
  for (const char* knight : {"b1c3", "b1a3", "g1h3", "g1f3"}) expected.push_back(knight);
  EXPECT_EQ(moves, expected);
  EXPECT_EQ(line.ply()->moves_generated, 20);
  EXPECT_EQ(line.ply()->next_list, move_list_stack + 21);
  EXPECT_EQ(move_list_stack[20], 0u);

  // After 1. e4 Black's knight move to f6 attacks the undefended pawn and comes first; the
  // pushes to squares the pawn or the bishop attack come last.
  line.play("e2e4");
  const Texts black = move_texts(line.generated());
  ASSERT_EQ(black.size(), 20u);
  EXPECT_EQ(black.front(), "g8f6");
  Texts last(black.end() - 3, black.end());
  std::sort(last.begin(), last.end());
  EXPECT_EQ(last, (Texts{"b7b5", "d7d5", "f7f5"}));
}

TEST(MoveGeneration, KnightMovesAreJudgedByTheAttackersOfTheTarget) {
  // Nc3-e4 where a black pawn on f5 attacks: the bad list, after every good move.
  EngineLine attacked("4k3/8/8/5p2/8/2N5/8/7K w - - 0 1");
  Texts list = move_texts(attacked.generated());
  EXPECT_EQ(list.back(), "c3e4");
  // Nc3-e4 defended twice (bishop f3, rook e1) and attacked once by a bishop: good, before the
  // king's moves at the end of the good list.
  EngineLine defended("1k6/8/6b1/8/8/2N2B2/8/4R2K w - - 0 1");
  list = move_texts(defended.generated());
  ASSERT_GE(index_of(list, "c3e4"), 0);
  EXPECT_LT(index_of(list, "c3e4"), index_of(list, "h1g1"));
}

TEST(MoveGeneration, AQuietMoveThatThreatensComesFirst) {
  // Bb1-e4 attacks the undefended rook on b7: before every other move.
  EngineLine line("4k3/1r6/8/8/8/8/8/1B2K3 w - - 0 1");
  const Texts list = move_texts(line.generated());
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), "b1e4");
}

TEST(MoveGeneration, EnPassantAfterACheckingDoubleStep) {
  // d7-d5 gives check to the king on e4; exd6 e.p. takes the checking pawn.
  EngineLine line("4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1");
  ASSERT_NE(line.play("d7d5"), MakeResult::Refused);
  const std::vector<Move> list = line.generated();
  const Texts texts = move_texts(list);
  const int ep = index_of(texts, "e5d6");
  ASSERT_GE(ep, 0);
  EXPECT_EQ(list[ep] & kMoveEnPassant, kMoveEnPassant);
  EXPECT_TRUE(line.is_legal(list[ep]));
  const Texts legal = move_texts(line.legal());
  EXPECT_GE(index_of(legal, "e4d5"), 0);
}

TEST(MoveGeneration, CastlingNeedsUnattackedPassageButNotB1) {
  struct Case {
    const char* fen;
    bool king_side;
    bool queen_side;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},   // f1 attacked (and e1? no)
      {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},   // d1 attacked
      {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},    // only b1 attacked
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},  // in check
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", false, true},      // no right
      {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},  // blocked
      {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", false, true},   // g1 attacked
  };
  for (const Case& c : cases) {
    EngineLine line(c.fen);
    const Texts list = move_texts(line.generated());
    EXPECT_EQ(index_of(list, "e1g1") >= 0, c.king_side) << c.fen;
    EXPECT_EQ(index_of(list, "e1c1") >= 0, c.queen_side) << c.fen;
  }
}

TEST(MoveGeneration, CheckEvasionsCaptureInterposeAndStepAside) {
  // The rook on a4 checks the king on e4 along the rank: first the capture Nb2xa4, then the
  // interpositions on c4 (knight and rook, by piece number), then the king's moves.
  EngineLine line("4k3/8/8/8/r3K3/8/1N6/2R5 w - - 0 1");
  const Texts list = move_texts(line.generated());
  EXPECT_EQ(list.front(), "b2a4");
  EXPECT_EQ(list[1], "b2c4");
  EXPECT_EQ(list[2], "c1c4");
  EXPECT_LT(index_of(list, "e4f4"), 0) << "the rook's attack goes through the king";
  EXPECT_GE(index_of(list, "e4e5"), 0);
  // Two checkers: king moves only.
  EngineLine twice("4k3/8/8/8/r3K3/8/8/2R1r3 w - - 0 1");
  const Texts king_only = move_texts(twice.generated());
  EXPECT_FALSE(king_only.empty());
  for (const std::string& m : king_only) EXPECT_EQ(m.substr(0, 2), "e4");
}

TEST(ValidateMove, WorksOutFlagsRefusesStaleMovesAndAppendsEachMoveOnce) {
  EngineLine line("4k3/8/8/8/8/3p4/3PP3/R3K1N1 w Q - 0 1");
  // An empty list at the start of the stack.
  (line.ply() - 1)->next_list = move_list_stack;
  Move* end = move_list_stack;
  *end = 0;
  auto word = [](const char* m) {
    return make_move_word(test_support::square_cell(m),
                          test_support::square_cell(m + 2));
  };
  struct Case {
    const char* move;
    int flags;  // -1 refused
  };
  const Case cases[] = {
      {"g1e2", -1},                // capture of an own piece
      {"d2d3", -1},                // pawn push onto an occupied square
      {"d2d4", -1},                // double step over an occupied square
      {"f1f2", -1},                // no piece there
      {"g1g3", -1},                // not a knight's move
      {"e8e7", -1},                // not the side to move
      {"e2d3", kMoveCapture},      // pawn capture
      {"g1f3", 0},                 //
      {"g1f3", -1},                // already in the list
      {"e2e4", kMoveDoubleStep},   //
      {"e1c1", kMoveCastle},       //
      {"a1a8", 0},                 // rook along the open file
  };
  int appended = 0;
  for (const Case& c : cases) {
    Move* result = validate_move(&end, word(c.move) | 0x0003u, line.ply());
    if (c.flags < 0) {
      EXPECT_EQ(result, nullptr) << c.move;
      continue;
    }
    ASSERT_NE(result, nullptr) << c.move;
    ++appended;
    EXPECT_EQ(*result, word(c.move) | static_cast<unsigned>(c.flags)) << c.move;
    EXPECT_EQ(end, move_list_stack + appended);
    EXPECT_EQ(*end, 0u);
    EXPECT_EQ(line.ply()->next_list, end + 1);
  }
  EXPECT_EQ(appended, 5);
}
