// The evaluation driver: special results, clamping, the draw scores, material knowledge and the
// scaling of the positional sum, in every configuration.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>

#include "engine/candidate_moves.h"
#include "support/eval_fixture.h"
#include "support/engine_line.h"
#include "system/build_config.h"

namespace {

constexpr bool kSecond = kBuild.param_set == 2;
constexpr bool kRelease = kBuild.release;

// ---------------------------------------------------------------- rook against knight
struct KnowledgeCase {
  const char* fen;  // the side not to move is the mover
  int mover;
  int lead;         // the score from the mover's side before the knowledge
  int full;         // after it, chess and chess-black (first set)
  int black;        // chess-black
  int release;      // chess-cd
};

TEST(MaterialKnowledge, RookAgainstKnightShrinksTheLead) {
  const KnowledgeCase cases[] = {
      // White's rook against a knight, White just moved.
      {"4k3/8/8/3n4/8/8/8/R3K3 b - - 0 1", kWhite, 2000, 500, 500, 75},
      {"4k3/8/8/3n4/8/8/8/R3K3 b - - 0 1", kWhite, 3000, 1075, 3000 - 2246, 1075},
      // Black's rook against a knight, Black just moved: the same for Black.
      {"r3k3/8/8/8/3N4/8/8/4K3 w - - 0 1", kBlack, 2000, 500, 500, 75},
      {"r3k3/8/8/8/3N4/8/8/4K3 w - - 0 1", kBlack, 3000, 1075, 3000 - 2246, 1075},
      // Black's lead seen from White (White just moved, White has the knight).
      {"r3k3/8/8/8/3N4/8/8/4K3 b - - 0 1", kWhite, -2000, -500, -500, -75},
      {"r3k3/8/8/8/3N4/8/8/4K3 b - - 0 1", kWhite, -3000, -1075, -(3000 - 2246), -1075},
  };
  EvalFixture f;
  for (const KnowledgeCase& c : cases) {
    ASSERT_TRUE(f.set(c.fen, 0x07));
    fresh_eval_state(c.mover);
    const int j = c.mover == kWhite ? material_knowledge<WhiteSide>(c.lead)
                                    : material_knowledge<BlackSide>(c.lead);
    const int expected = kRelease ? c.release : kSecond ? c.black : c.full;
    EXPECT_EQ(j, expected) << c.fen << " lead " << c.lead;
  }
}

// ---------------------------------------------------------------- queen against bare king
int queen_knowledge(const char* fen) {
  EvalFixture f;
  f.set(fen, 0x07);
  fresh_eval_state(kWhite);
  return material_knowledge<WhiteSide>(0);
}

TEST(MaterialKnowledge, QueenAgainstBareKingDrivesTheKingToTheEdge) {
  const int step = kSecond ? 898 : 770;
  const int edge = kSecond ? 224 : 192;
  // Black king on d5 (edge distance 3); White king two, three and four steps away.
  const int d2 = queen_knowledge("8/8/8/3k4/8/3K4/8/Q7 b - - 0 1");
  const int d3 = queen_knowledge("8/8/8/3k4/8/8/3K4/Q7 b - - 0 1");
  const int d4 = queen_knowledge("8/8/8/3k4/8/8/8/Q2K4 b - - 0 1");
  EXPECT_EQ(d2 - d3, step);
  EXPECT_EQ(d3 - d4, step);
  // The defending king one step nearer the edge, by rank and by file (king distance kept 2).
  const int rank_edge = queen_knowledge("8/8/8/8/3k4/8/3K4/Q7 b - - 0 1");  // d4: edge 3
  const int e2 = queen_knowledge("8/8/8/8/8/3k4/8/Q2K4 b - - 0 1");        // d3: edge 2
  EXPECT_EQ(e2 - rank_edge, edge);
  const int f1 = queen_knowledge("8/8/8/8/8/1k6/8/Q2K4 b - - 0 1");  // b3: edge 1
  const int f0 = queen_knowledge("8/8/8/8/8/k7/8/Q1K5 b - - 0 1");   // a3: edge 0
  EXPECT_EQ(f0 - f1, edge);
}

// ---------------------------------------------------------------- knights, wrong bishop
TEST(MaterialKnowledge, KnightsAloneCannotWin) {
  EvalFixture f;
  // Two knights against a king with a pawn: 2304 less.
  ASSERT_TRUE(f.set("4k3/4p3/8/8/8/8/8/1N2K1N1 b - - 0 1", 0x07));
  fresh_eval_state(kWhite);
  // Rule 2 counts the pawn against the two pieces (2 x 50), rule 9 the knights.
  EXPECT_EQ(material_knowledge<WhiteSide>(0),
            -(kSecond ? 2688 : 2304) - 2 * (kSecond ? 58 : 50));
  // Against a bare king: the knights' side cannot win.
  ASSERT_TRUE(f.set("4k3/8/8/8/8/8/8/1N2K1N1 b - - 0 1", 0x07));
  fresh_eval_state(kWhite);
  material_knowledge<WhiteSide>(0);
  EXPECT_EQ(eval_state.cannot_win[0], 2);
}

TEST(MaterialKnowledge, WrongRookPawnIsADraw) {
  EvalFixture f;
  // White: bishop on the light squares, pawn on the h-file (h8 is dark); the black king at h8.
  ASSERT_TRUE(f.set("7k/8/8/7P/8/8/8/4KB2 b - - 0 1", 0x07));
  const uint16_t score = f.evaluate();
  EXPECT_EQ(score & ~1, draw_score_for_ply(current_ply) & ~1);
  if constexpr (kRelease) {
    // The release has no king test in the wrong-bishop rule; the single-bishop rule still
    // finds the defending king in the corner.
    EXPECT_EQ(eval_state.cannot_win[0], 1);
    EXPECT_EQ(score & 1, 0);
  } else {
    EXPECT_EQ(eval_state.cannot_win[0], 2);
    EXPECT_EQ(score & 1, 1);
  }
}

// ---------------------------------------------------------------- special results
TEST(EvaluateNode, AMoveLeavingTheKingAttackedScoresZeroAndIsMarked) {
  EngineLine line("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
  // The bishop is pinned: moving it leaves the king attacked.
  Move m = line.find("e2d3");
  ASSERT_NE(m, 0u);
  ASSERT_NE(make_move(&m, line.ply()), MakeResult::Refused);
  PlyRecord plies[4]{};
  bool check = true;
  EXPECT_EQ(evaluate_node(&plies[1], &m, &check), 0);
  EXPECT_TRUE(m & kMoveMarked);
  EXPECT_FALSE(check);
  m &= ~static_cast<Move>(kMoveMarked);
  EXPECT_TRUE(unmake_move(&m, line.ply()));
}

TEST(EvaluateNode, ScoresAreClampedToTheOrdinaryBand) {
  EvalFixture f;
  ASSERT_TRUE(f.set("7k/8/8/8/8/8/Q1Q1Q3/K7 w - - 0 1", 0x01));
  EXPECT_EQ(f.evaluate(), kScoreCeiling);
  ASSERT_TRUE(f.set("7K/8/8/8/8/8/q1q1q3/k7 b - - 0 1", 0x01));
  EXPECT_EQ(f.evaluate(), kScoreCeiling);
  ASSERT_TRUE(f.set("7k/8/8/8/8/8/Q1Q1Q3/K7 b - - 0 1", 0x01));
  EXPECT_EQ(f.evaluate(), kScoreFloor);
}

TEST(EvaluateNode, RepetitionScoresTheDrawScoreWithBitZero) {
  EngineLine line;
  EvalFixture f;
  ASSERT_TRUE(f.set(kStartFen, 0x00));
  EngineLine game;
  current_ply = 4;
  ASSERT_EQ(game.play("g1f3"), MakeResult::Made);
  ASSERT_EQ(game.play("g8f6"), MakeResult::Made);
  ASSERT_EQ(game.play("f3g1"), MakeResult::Made);
  ASSERT_EQ(game.play("f6g8"), MakeResult::Draw);
  Move last = game.previous_move();
  bool check = false;
  const uint16_t score = evaluate_node(f.node, &last, &check, MakeResult::Draw);
  // Both sides have a queen and seven pieces: the quiet pressure adjustment, a quarter of it.
  const int draw = kSecond ? 0x8010 - 179 : 0x8010 - 153;  // even ply: d - 153
  const int adjustment = (kSecond ? 224 : 192) / 4;
  EXPECT_EQ(score, (draw + adjustment) | 1);
  EXPECT_EQ(score & 1, 1);
}

TEST(EvaluateNode, DrawScoreByPly) {
  current_ply = 3;
  EXPECT_EQ(draw_score_for_ply(3), (((kSecond ? 179 : 153) - 0x8010 + 0x10000) & 0xFFFF) | 1);
  EXPECT_EQ(draw_score_for_ply(2), (0x8010 - (kSecond ? 179 : 153)) | 1);
  // Beyond ply 30 the release always takes the odd-ply form.
  EXPECT_EQ(draw_score_for_ply(32), kRelease ? draw_score_for_ply(31) : draw_score_for_ply(2));
}

TEST(EvaluateNode, CannotWinFlagsPullTowardsTheDraw) {
  EvalFixture f;
  ASSERT_TRUE(f.set("4k3/8/8/8/8/8/8/1N2K1N1 b - - 0 1", 0x07));
  f.node->depth_word = 13;
  // The knights' side (the mover) cannot win: Black to move is not worse than the draw.
  const uint16_t score = f.evaluate();
  EXPECT_EQ(score & ~1, draw_score_for_ply(current_ply) & ~1);
}

TEST(EvaluateNode, SpecialResultScoreByCannotWinFlags) {
  // kDraw: the draw score with bit 0 set; kDrawn: with bit 0 clear.
  constexpr int kDraw = -1, kDrawn = -2;
  struct Case {
    uint16_t e;
    uint8_t mover_cannot_win, other_cannot_win;
    int expected;
  };
  const Case cases[] = {
      {0x9000, 0, 0, 0x9000},
      {0xE000, 0, 0, kScoreCeiling},
      {0x2000, 0, 0, kScoreFloor},
      {0x9001, 0, 0, kDraw},  // an odd score is a draw
      {0x7000, 1, 0, kDrawn},  // the mover cannot win: the other side is not worse than the draw
      {0x9000, 1, 0, 0x9000},
      {0x9000, 0, 1, kDrawn},  // and the other way round
      {0x7000, 0, 1, 0x7000},
      {0x9000, 1, 1, kDrawn},
      {0x2000, 1, 1, kDrawn},
  };
  const DrawSettings saved = draw_settings;
  draw_settings = DrawSettings{};
  current_ply = 2;
  const uint16_t draw = draw_score_for_ply(current_ply);
  for (const Case& c : cases) {
    fresh_eval_state(kWhite);
    eval_state.node = nullptr;
    eval_state.cannot_win[0] = c.mover_cannot_win;
    eval_state.cannot_win[1] = c.other_cannot_win;
    const int expected = c.expected == kDraw ? (draw | 1) : c.expected == kDrawn ? (draw & ~1) : c.expected;
    EXPECT_EQ(special_result_score(c.e, false, false), expected)
        << std::hex << c.e << " flags " << int(c.mover_cannot_win) << int(c.other_cannot_win);
  }
  draw_settings = saved;
}

// ---------------------------------------------------------------- scaling
TEST(ScaleScoreComponents, HalvesInTheOpeningAndShrinksIntoTheBand) {
  board_state().phase_flags = 0x01;
  eval_weights = EvalWeights{};
  current_ply = 10;
  ScoreComponents c = scale_score_components({1000, 200, 100, 0});
  EXPECT_EQ(c.positional, 1000);
  board_state().phase_flags = 0x00;
  c = scale_score_components({1000, 200, 100, 0});
  EXPECT_EQ(c.positional, 500);
  EXPECT_EQ(c.king_danger_mover, 100);
  EXPECT_EQ(c.king_danger_other, 50);
  board_state().phase_flags = 0x01;
  const int band = kSecond ? 13470 : 11550;
  c = scale_score_components({40000, 0, 0, 0});
  EXPECT_LE(c.positional, band);
  EXPECT_GT(c.positional, band * 7 / 8);
  // Early in the line half of each danger moves into the sum.
  current_ply = 2;
  c = scale_score_components({0, 200, 100, 0});
  EXPECT_EQ(c.king_danger_mover, 100);
  EXPECT_EQ(c.king_danger_other, 50);
  EXPECT_EQ(c.positional, kRelease ? 200 - 100 + 50 - 100 : -100 + 200 + 50 - 100);
  eval_weights.king_danger = 128;
  current_ply = 10;
  c = scale_score_components({1000, 0, 0, 0});
  EXPECT_EQ(c.positional, 500);
  eval_weights = EvalWeights{};
}

// ---------------------------------------------------------------- candidates
TEST(Candidates, TheAreaIsBoundedAndDropsTheExcess) {
  PlyRecord plies[3]{};
  plies[1].candidate_end = candidate_area_end() - 2;
  begin_candidates(&plies[1]);
  const uint32_t dropped = candidates_dropped;
  EXPECT_TRUE(add_move_entry(0x800, 0x900, 5, 6, 0, 1, 2, 3));
  EXPECT_TRUE(add_move_entry(0x800, 0x900, 5, 6, 0, 1, 2, 3));  // the same move twice
  EXPECT_FALSE(add_move_entry(0x810, 0x910, 5, 6, 0, 1, 2, 3));
  EXPECT_EQ(candidates_dropped, dropped + 1);
  EXPECT_EQ(candidate_count, 2);
  EXPECT_EQ(plies[2].candidate_end, candidate_area_end());
  const MoveListEntry& e = candidate_area[kCandidateAreaSize - 1];
  EXPECT_EQ(e.from, 0x800);
  EXPECT_EQ(e.to, 0x900);
  EXPECT_EQ(e.kind, 2);
  // A new evaluation at the same ply starts the next ply's list again.
  begin_candidates(&plies[1]);
  EXPECT_EQ(plies[2].candidate_end, candidate_area_end() - 2);
}

// ---------------------------------------------------------------- the per-node reset
// The reset clears the record in place and sets the fields that start elsewhere: it must leave
// exactly what a fresh record holds from the flag words on, and keep the context words.
TEST(ResetEvalState, LeavesAFreshRecordAndKeepsTheContext) {
  alignas(EvalState) unsigned char raw[sizeof(EvalState)];
  std::memset(raw, 0, sizeof raw);
  const EvalState* fresh = new (raw) EvalState{};
  const EvalState saved = eval_state;
  std::memset(static_cast<void*>(&eval_state), 0xA5, sizeof(EvalState));
  Move m = 0;
  PlyRecord ply{};
  eval_state.node = &ply;
  eval_state.move = &m;
  eval_state.mover = kBlack;
  reset_eval_state();
  EXPECT_EQ(eval_state.node, &ply);
  EXPECT_EQ(eval_state.move, &m);
  EXPECT_EQ(eval_state.mover, kBlack);
  const std::size_t start = offsetof(EvalState, check_word);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&eval_state) + start,
                        reinterpret_cast<const char*>(fresh) + start, sizeof(EvalState) - start),
            0);
  eval_state = saved;
}

}  // namespace
