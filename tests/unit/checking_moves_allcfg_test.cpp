// The checking-moves term: the evasion counts and the mate and perpetual-check codes on set
// positions (en passant among the evasions, pinned capturers, double checks), the escape and
// attackers values of both parameter sets, the evasion candidates, agreement of the mate code
// with the engine's own legal moves over positions from random games, and the mirrored result
// on colour-flipped positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/playing_style.h"
#include "engine/checking_moves.h"
#include "support/check_positions.h"
#include "support/eval_fixture.h"
#include "support/fen_mirror.h"

namespace {

constexpr bool kSecondSet = kBuild.param_set == 2;

// The evasion candidates (kind 5) of the last evaluation of the fixture.
std::vector<MoveListEntry> evasion_candidates(const EvalFixture& f) {
  std::vector<MoveListEntry> out;
  const MoveListEntry* end = f.plies[2].candidate_end ? f.plies[2].candidate_end : candidate_area;
  for (const MoveListEntry* e = candidate_area; e < end; ++e)
    if (e->kind == 5) out.push_back(*e);
  return out;
}

std::string cell_name(int cell) {
  const auto c = static_cast<uint16_t>(cell);
  return std::string(1, static_cast<char>('a' + cell_file(c))) +
         static_cast<char>('1' + cell_rank(c));
}

struct CodeCase {
  const char* name;
  const char* fen;  // the side not to move has just given check
  int special;
  int king_moves, captures, interpositions;
};

TEST(CheckingMoves, EvasionCountsAndCodes) {
  const CodeCase cases[] = {
      {"back-rank mate", "3R2k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", kSpecialMate, 0, 0, 0},
      // The rook on d7 could take the knight, but the rook on e1 checks as well.
      {"double check, capturable knight", "3qkb2/3r1p2/3N4/8/8/8/8/4R1K1 b - - 0 1", kSpecialMate,
       0, 0, 0},
      {"single knight check, two captures", "3qkb2/3r1p2/3N1P2/8/8/8/8/6K1 b - - 0 1",
       kNoSpecialResult, 0, 2, 0},
      // The knight on d3 attacks the rook but is pinned by the bishop on f1.
      {"pinned capturer", "8/8/8/1k2R3/8/3n4/8/5BK1 b - - 0 1", kNoSpecialResult, 6, 0, 0},
      // d2-d4 gives check; e4xd3 en passant is Black's only move.
      {"en passant only", "5Q2/8/R7/4k3/1N1Pp3/2P5/8/7K b - d3 0 1", kNoSpecialResult, 0, 1, 0},
      // The same position reached by another move: no en passant, mate.
      {"no en passant", "5Q2/8/R7/4k3/1N1Pp3/2P5/8/7K b - - 0 1", kSpecialMate, 0, 0, 0},
      // The pawn d7 blocks the rook's check on d5 by its double step.
      {"double-step interposition", "8/3p4/8/R6k/8/8/8/K7 b - - 0 1", kNoSpecialResult, 4, 0, 1},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EvalFixture f;
    ASSERT_TRUE(f.set(c.fen, 0x01));
    f.evaluate();
    const CheckAnalysis& A = check_analysis;
    EXPECT_EQ(eval_state.special, c.special);
    EXPECT_NE(eval_state.check_word & kFlagGivesCheck, 0u);
    if (c.special == kSpecialMate) {
      EXPECT_EQ(A.king_moves + A.captures + A.interpositions, 0);
      continue;
    }
    EXPECT_EQ(A.king_moves, c.king_moves);
    EXPECT_EQ(A.captures, c.captures);
    EXPECT_EQ(A.interpositions, c.interpositions);
  }
}

TEST(CheckingMoves, InterpositionsWithTheirSubCounts) {
  EvalFixture f;
  // The rook on a8 checks along the eighth rank. Black blocks with the knight (b8, d8) or the
  // queen (d8, moving along the checker's line kind). Nb8 is lost (nothing defends b8), Qd8 is
  // attacked by the cheaper rook; Nd8 is held by the king and the queen.
  ASSERT_TRUE(f.set("R3k3/8/2n5/3q4/8/8/8/6K1 b - - 0 1", 0x01));
  f.evaluate();
  const CheckAnalysis& A = check_analysis;
  EXPECT_EQ(A.checker, cell_offset(0, 7));
  EXPECT_EQ(A.interpositions, 3);  // Nb8, Nd8, Qd8
  EXPECT_EQ(A.backed_interpositions, 1);
  EXPECT_EQ(A.losing_interpositions, 2);
  EXPECT_EQ(A.king_moves, 3);
  EXPECT_EQ(A.captures, 0);
  EXPECT_NE(eval_state.flags2 & 0x02, 0u);
  // Scores without a White queen (no what-if test): 2, +2 next to the king, +2 for a queen that
  // moves along the rank but is worth more than the rook.
  std::vector<std::pair<std::string, int>> blocks;
  for (const MoveListEntry& e : evasion_candidates(f))
    if (e.sub_kind == 2) blocks.emplace_back(cell_name(e.from) + cell_name(e.to), e.score);
  std::sort(blocks.begin(), blocks.end());
  const std::vector<std::pair<std::string, int>> expected = {
      {"c6b8", 2}, {"c6d8", 4}, {"d5d8", 6}};
  EXPECT_EQ(blocks, expected);
}

// The what-if test of an interposition sees the line that the interposing piece leaves: the
// queen a8 checks, Black's queen blocks on d8 from f6.
TEST(CheckingMoves, InterpositionWhatIfSeesTheLineItOpens) {
  const struct {
    const char* fen;
    int losing;
    const char* why;
  } cases[] = {
      {"Q3k3/8/5q2/6B1/8/8/8/7K b - - 0 1", 1,
       "Qf6-d8 opens the bishop g5's diagonal: the cheaper bishop attacks d8"},
      {"Q3k3/8/5q2/8/8/8/8/7K b - - 0 1", 0, "only the queen a8 attacks d8, which the king holds"},
  };
  for (const auto& c : cases) {
    EvalFixture f;
    ASSERT_TRUE(f.set(c.fen, 0x01));
    f.evaluate();
    EXPECT_EQ(check_analysis.interpositions, 1) << c.why;
    EXPECT_EQ(check_analysis.losing_interpositions, c.losing) << c.why;
  }
}

TEST(CheckingMoves, PerpetualCheckByRepetition) {
  // Qf8+ Kh7 Qf7+: the king's only move, Kh8, brings back the start position.
  EngineLine line("7k/5Q2/7p/8/8/8/8/K7 w - - 0 1");
  for (const char* m : {"f7f8", "h8h7"}) ASSERT_NE(line.play(m), MakeResult::Refused);
  const Move check = line.find("f8f7");
  ASSERT_NE(check, 0u);
  ASSERT_EQ(line.play_move(check), MakeResult::Made);
  CheckNode n;
  const uint16_t score = n.evaluate(check, 0x05);
  EXPECT_EQ(eval_state.special, kSpecialForcedDraw);
  EXPECT_EQ(check_analysis.king_moves, 1);
  EXPECT_EQ(check_analysis.repeating_king_moves, 1);
  EXPECT_EQ(score & 1, 1) << "a forced draw carries bit 0";

  // The first check of the series: the king's move does not repeat anything.
  line.take_back();
  line.take_back();
  line.take_back();
  const Move first = line.find("f7f8");
  ASSERT_EQ(line.play_move(first), MakeResult::Made);
  n.evaluate(first, 0x05);
  EXPECT_EQ(eval_state.special, kNoSpecialResult);
  EXPECT_EQ(check_analysis.repeating_king_moves, 0);
}

TEST(CheckingMoves, EscapeRowsLieOppositeTheEscape) {
  struct Case {
    int dir;
    int row[3];
  } cases[] = {{0, {3, 4, 5}}, {1, {4, 5, 6}}, {3, {6, 7, 0}}, {7, {2, 3, 4}}};
  for (const Case& c : cases) {
    int row[3];
    escape_row(c.dir, row);
    EXPECT_EQ(std::vector<int>(row, row + 3), std::vector<int>(c.row, c.row + 3)) << c.dir;
  }
}

TEST(CheckingMoves, EscapeValueIsTheLeastLeftBehind) {
  struct Case {
    const char* fen;
    int first, second;
  } cases[] = {
      // Nc4+: the king's only way is d5, leaving the knights f6, f4 and the pawn f5.
      {"2B5/8/5n2/4kp2/2N2n2/2PP4/8/7K b - - 0 1", 100, 116},
      // Without the bishop e6 is free too, and leaves only the knight f4 behind.
      {"8/8/5n2/4kp2/2N2n2/2PP4/8/7K b - - 0 1", 44, 51},
      // A rook on f8 defends f6: it no longer counts.
      {"2B2r2/8/5n2/4kp2/2N2n2/2PP4/8/7K b - - 0 1", 56, 65},
  };
  for (const Case& c : cases) {
    EvalFixture f;
    ASSERT_TRUE(f.set(c.fen, 0x01));
    f.evaluate();
    ASSERT_EQ(eval_state.special, kNoSpecialResult) << c.fen;
    EXPECT_EQ(check_analysis.captures + check_analysis.interpositions, 0) << c.fen;
    EXPECT_EQ(check_analysis.escape_value, kSecondSet ? c.second : c.first) << c.fen;
  }
}

TEST(CheckingMoves, AttackersValueAndCandidatesOfARookCheck) {
  EvalFixture f;
  // Re8+: the king's one move is h7; the queen on d2 bears on h6.
  ASSERT_TRUE(f.set("4R1k1/5pp1/7p/8/8/8/3Q4/6K1 b - - 0 1", 0x01));
  f.evaluate();
  const CheckAnalysis& A = check_analysis;
  EXPECT_EQ(A.king_moves, 1);
  EXPECT_EQ(A.captures + A.interpositions, 0);
  // Rook and queen: (69 + 132 + 1) / 2 + 24 (a rook checks) = 125; 145 in the second set.
  EXPECT_EQ(A.attackers_value, kSecondSet ? 145 : 125);
  EXPECT_EQ(A.value, 86);
  EXPECT_TRUE(A.safe_flag);
  EXPECT_EQ(eval_state.check_word & 0x10002800u, 0x10002800u) << "at most three king moves";
  EXPECT_NE(eval_state.flags2 & 0x0400, 0u) << "one defence";
  const std::vector<MoveListEntry> c = evasion_candidates(f);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(cell_name(c[0].from) + cell_name(c[0].to), "g8h7");
  // 9 (to an empty cell), -3 away from the back rank, -1 away from the centre, +4 for the pawn
  // below, -7 safe with the enemy queen on the board.
  EXPECT_EQ(c[0].score, kSecondSet ? 3 : 2);
  EXPECT_EQ(c[0].order, c[0].score);
}

TEST(CheckingMoves, CaptureCandidatesAndTheWhatIfTest) {
  EvalFixture f;
  // The bishop on b5 checks; the pawn a6 and the queen e2 can take it. When the queen leaves e2
  // the bishop on f1 bears on b5: that capture fails the what-if test.
  ASSERT_TRUE(f.set("4k3/8/p7/1B6/8/7Q/4q3/5BK1 b - - 0 1", 0x01));
  f.evaluate();
  const CheckAnalysis& A = check_analysis;
  EXPECT_EQ(A.captures, 2);  // a6xb5, Qe2xb5
  std::vector<std::pair<std::string, int>> captures;
  for (const MoveListEntry& e : evasion_candidates(f))
    if (e.sub_kind == 1) captures.emplace_back(cell_name(e.from) + cell_name(e.to), e.score);
  std::sort(captures.begin(), captures.end());
  const int unit = kSecondSet ? 14 : 12, bishop = kSecondSet ? 51 : 44;
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[0], std::make_pair(std::string("a6b5"), unit + bishop));
  EXPECT_EQ(captures[1], std::make_pair(std::string("e2b5"), 2 * unit + bishop));
  EXPECT_FALSE(A.safe_flag);
}

TEST(CheckingMoves, KnightForkOfTheQueen) {
  EvalFixture f;
  // Nc7+ forks the king and the undefended queen on a8; nothing can take the knight.
  ASSERT_TRUE(f.set("q3k3/2N5/8/8/8/8/8/4K3 b - - 0 1", 0x01));
  f.evaluate();
  const CheckAnalysis& A = check_analysis;
  const int queen = kSecondSet ? 153 : 132, knight = kSecondSet ? 51 : 44;
  EXPECT_EQ(A.captures, 0);
  EXPECT_EQ(A.fork_value, (queen - knight) * 64);
  EXPECT_EQ(A.threat_value, queen * 64);
  EXPECT_EQ(check_threat_word.high, queen);
  bool stored = false;
  const MoveListEntry* end = f.plies[2].candidate_end ? f.plies[2].candidate_end : candidate_area;
  for (const MoveListEntry* e = candidate_area; e < end; ++e)
    if (e->kind == 2 && cell_name(e->from) + cell_name(e->to) == "c7a8")
      stored = static_cast<uint16_t>(e->score) == 33153 && e->order == e->score;
  EXPECT_TRUE(stored) << "the capture of the queen is a threat candidate";
}

TEST(CheckingMoves, AttackBonusThresholds) {
  EvalFixture f;
  ASSERT_TRUE(f.set("4R1k1/5pp1/7p/8/8/8/3Q4/6K1 b - - 0 1", 0x01));
  f.evaluate();
  const int threshold = kSecondSet ? 218 : 188;
  const int big = kSecondSet ? 358 : 308;
  eval_state.flags2 = 0;
  king_danger_black = 0;
  EXPECT_EQ(check_attack_bonus<WhiteSide>(threshold - 1), 0);
  EXPECT_EQ(eval_state.flags2, 0u);
  // Rook and queen in the zone with the check-bonus switch: the big bonus, flags and danger.
  EXPECT_EQ(check_attack_bonus<WhiteSide>(threshold + 100), big);
  EXPECT_EQ(eval_state.flags2 & 0x2400u, 0x2400u);
  const int danger = ((threshold + 100) * 64 - (kSecondSet ? 10688 : 9216)) / 2;
  EXPECT_EQ(king_danger_black, danger);
  // Without the switch: the plain bonus.
  const uint32_t saved = engine_switches[0];
  engine_switches[0] &= ~kSwCheckBonus;
  EXPECT_EQ(check_attack_bonus<WhiteSide>(threshold), kSecondSet ? 179 : 154);
  engine_switches[0] = saved;
}

TEST(CheckingMoves, NoCheckNoTerm) {
  EvalFixture f;
  ASSERT_TRUE(f.set("4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 0x01));
  f.evaluate();
  EXPECT_EQ(eval_state.check_word & kFlagGivesCheck, 0u);
  EXPECT_EQ(check_analysis.value, 0);
  EXPECT_TRUE(evasion_candidates(f).empty());
}

// Over positions right after a checking move from random games: the mate code is set exactly
// when the side to move has no legal move, and otherwise the evasion candidates are exactly the
// legal replies (by their squares).
TEST(CheckingMoves, MateCodeAgreesWithTheLegalMoves) {
  CheckNode n;
  int mates = 0, draws = 0, compared = 0;
  const int visited = for_each_check_position(2026, 40, 120, [&](EngineLine& line, Move m) {
    const std::string fen = board_to_fen(m);
    n.evaluate(m, 0x01);
    const int special = eval_state.special;
    const std::vector<Move> legal = line.legal();
    EXPECT_EQ(special == kSpecialMate, legal.empty()) << fen;
    if (special == kSpecialMate) ++mates;
    if (special == kSpecialForcedDraw) ++draws;
    if (special != kNoSpecialResult) return;
    std::set<std::pair<int, int>> replies, candidates;
    for (Move r : legal) replies.emplace(move_from_cell(r), move_to(r));
    for (const MoveListEntry* e = n.begin(); e < n.end(); ++e)
      if (e->kind == 5) candidates.emplace(static_cast<uint16_t>(e->from), static_cast<uint16_t>(e->to));
    EXPECT_EQ(replies, candidates) << fen;
    ++compared;
  });
  EXPECT_GT(visited, 2000);
  EXPECT_GT(mates, 5);
  EXPECT_GT(compared, 1000);
  (void)draws;
}

TEST(CheckingMoves, EnPassantEvasionFixtures) {
  // A pawn's double step has just given check; the en-passant capture is a reply (the only one
  // in the first), except in the last, where it would uncover the bishop on c2.
  const char* const fens[] = {
      "5Q2/8/R7/4k3/1N1Pp3/2P5/8/7K b - d3 0 1",
      "8/8/8/3k4/3pP3/5K2/8/8 b - e3 0 1",
      "8/8/8/2k5/1Pp5/8/8/4K3 b - b3 0 1",
      "8/8/8/5k2/3pP3/8/2B5/K7 b - e3 0 1",
  };
  CheckNode n;
  for (const char* fen : fens) {
    EngineLine line(fen);
    ASSERT_TRUE(side_to_move_in_check()) << fen;
    const Move m = line.previous_move();
    n.evaluate(m, 0x01);
    const std::vector<Move> legal = line.legal();
    ASSERT_FALSE(legal.empty()) << fen;
    EXPECT_EQ(eval_state.special, kNoSpecialResult) << fen;
    std::set<std::pair<int, int>> replies, candidates;
    for (Move r : legal) replies.emplace(move_from_cell(r), move_to(r));
    for (const MoveListEntry* e = n.begin(); e < n.end(); ++e)
      if (e->kind == 5) candidates.emplace(static_cast<uint16_t>(e->from), static_cast<uint16_t>(e->to));
    EXPECT_EQ(replies, candidates) << fen;
  }
}

// The colour-flipped position gives the mirrored analysis and the same value.
TEST(CheckingMoves, MirroredPositionsGiveTheMirroredResult) {
  CheckNode n;
  std::vector<std::string> fens;
  for_each_check_position(99, 40, 60, [&](EngineLine&, Move m) {
    if (fens.size() < 400) fens.push_back(board_to_fen(m));
  });
  ASSERT_GT(fens.size(), 200u);
  int compared = 0;
  for (const std::string& fen : fens) {
    EvalFixture f;
    ASSERT_TRUE(f.set(fen, 0x01));
    // Promoted pieces may be numbered differently in the mirrored set-up.
    bool promoted = false;
    for (int colour = kWhite; colour <= kBlack; ++colour)
      promoted = promoted || count_bits(queens_of(colour)) > 1 || count_bits(rooks_of(colour)) > 2 ||
                 count_bits(knights_of(colour)) > 2 || count_bits(bishops_of(colour)) > 2;
    if (promoted) continue;
    f.evaluate();
    const CheckAnalysis a = check_analysis;
    const int special = eval_state.special;
    const uint32_t words[2] = {eval_state.check_word, eval_state.flags2};
    const int16_t danger = king_danger_black;
    const int count = static_cast<int>(evasion_candidates(f).size());

    const std::string mirrored = mirror_fen(fen);
    ASSERT_TRUE(f.set(mirrored, 0x01));
    f.evaluate();
    const CheckAnalysis& b = check_analysis;
    EXPECT_EQ(special, eval_state.special) << fen;
    EXPECT_EQ(a.king_moves, b.king_moves) << fen;
    EXPECT_EQ(a.escape_directions, b.escape_directions) << fen;
    EXPECT_EQ(a.captures, b.captures) << fen;
    EXPECT_EQ(a.interpositions, b.interpositions) << fen;
    EXPECT_EQ(a.losing_interpositions, b.losing_interpositions) << fen;
    EXPECT_EQ(a.backed_interpositions, b.backed_interpositions) << fen;
    EXPECT_EQ(a.safe_flag, b.safe_flag) << fen;
    EXPECT_EQ(a.fork_value, b.fork_value) << fen;
    EXPECT_EQ(a.threat_value, b.threat_value) << fen;
    EXPECT_EQ(a.escape_value, b.escape_value) << fen;
    EXPECT_EQ(a.attackers_value, b.attackers_value) << fen;
    EXPECT_EQ(a.value, b.value) << fen;
    EXPECT_EQ(words[0], eval_state.check_word) << fen;
    EXPECT_EQ(words[1], eval_state.flags2) << fen;
    EXPECT_EQ(danger, king_danger_black) << fen;
    EXPECT_EQ(count, static_cast<int>(evasion_candidates(f).size())) << fen;
    ++compared;
  }
  EXPECT_GT(compared, 150);
}

}  // namespace
