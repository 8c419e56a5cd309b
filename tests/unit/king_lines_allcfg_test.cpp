// King line threats: the costs of checking cells by how the king holds them, the batteries, the
// shielding pieces followed by enemy sliders, the flight cells, the interpositions and the
// mate-threat step; and the colour flip: a position and its mirror give the same values and the
// same candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "control/playing_style.h"
#include "engine/candidate_moves.h"
#include "engine/king_lines.h"
#include "engine/king_safety.h"
#include "engine/tactical_tests.h"
#include "games/db_board.h"
#include "support/engine_line.h"
#include "support/eval_fixture.h"
#include "support/fen_mirror.h"
#include "support/random_games.h"
#include "support/squares.h"

namespace {

constexpr bool kSecond = kBuild.param_set == 2;
constexpr int by_cfg(int first, int second) { return kSecond ? second : first; }

constexpr auto sq = test_support::square_cell;

// A position set up as the evaluation sees it right after the move that led to it: the side not
// to move is the mover, pins found, the check flag set, candidates going to the next ply.
struct LineFixture : EvalFixture {
  ~LineFixture() { begin_candidates(nullptr); }

  void prepare(const std::string& fen, uint8_t phase = 0x01) {
    ASSERT_TRUE(set(fen, phase));
    start_eval();
  }
  // The FEN with a line of moves (coordinate texts) played on it, so that the repetition tests
  // have the line's earlier positions to look back on.
  void prepare_line(const std::string& fen, const std::string& moves, uint8_t phase = 0x01) {
    EngineLine line(fen);
    std::istringstream in(moves);
    for (std::string m; in >> m;) ASSERT_NE(line.play(m), MakeResult::Refused) << m;
    use_board(phase, line.previous_move());
    start_eval();
  }
  void start_eval() {
    const int mover = 1 - side_to_move();
    fresh_eval_state(mover);
    eval_state.node = node;
    eval_state.move = &move;
    find_pins<WhiteSide>();
    find_pins<BlackSide>();
    if (attackers_of(king_cell(1 - mover), mover) != 0) eval_state.check_word |= kFlagGivesCheck;
    begin_candidates(node);
  }
  // Resets the scratch for White's king: the mover's own king (enemy_flag 0) or the king of the
  // side to move (enemy_flag 1).
  void white_king(bool enemy_flag) {
    reset_king_scratch(enemy_flag);
    king_scratch.own_step_ran = false;
    king_scratch.in_check = enemy_flag && (eval_state.check_word & kFlagGivesCheck) != 0;
  }
  std::vector<MoveListEntry> entries() const {
    const MoveListEntry* end = (node + 1)->candidate_end;
    const MoveListEntry* begin = candidate_area;
    return std::vector<MoveListEntry>(begin, end ? end : begin);
  }
};

PieceSet black_line_attackers(uint16_t x) {
  return static_cast<PieceSet>(attackers_of(x, kBlack) & sliders_of(kBlack));
}

// ---------------------------------------------------------------- check-threat costs
struct CostCase {
  const char* fen;
  const char* x;
  int dir;
  int expected;
  const char* why;
};

TEST(KingLines, CheckingCellCostsByHowTheKingHoldsIt) {
  // White's king is the king of the side to move: the candidate writing adds nothing, so the
  // value is the cost of the cell alone.
  const CostCase cases[] = {
      {"k7/8/q7/8/8/8/5PPP/6K1 w - - 0 1", "f1", kLineLeft, -34,
       "only the king holds f1 and nothing supports the queen: the base"},
      {"k7/8/q7/8/8/4n3/5PPP/6K1 w - - 0 1", "f1", kLineLeft, -34 - 237,
       "the knight supports the queen on f1"},
      {"k1B5/8/q7/8/8/4n3/5PPP/6K1 w - - 0 1", "f1", kLineLeft, -34 - 23,
       "the same, but the side to move can take the queen: the small costs"},
      {"7k/8/8/8/7b/8/6PP/6K1 w - - 0 1", "f2", kLineUpLeft, -28,
       "a bishop next to the king, nothing supports it: the base"},
      {"3r3k/8/8/8/8/8/5PPP/6K1 w - - 0 1", "d1", kLineLeft, -28 - 97,
       "no own piece holds the back-rank cell"},
      {"7k/8/8/8/7b/8/r7/6K1 w - - 0 1", "f2", kLineUpLeft, -28 - 97,
       "the rook supports the bishop next to the king"},
  };
  for (const CostCase& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(true);
    const uint16_t x = sq(c.x);
    EXPECT_EQ(check_threat_value<WhiteSide>(king_cell(kWhite), x, c.dir, black_line_attackers(x)),
              c.expected)
        << c.why;
  }
}

TEST(KingLines, PinnedDefenderDoesNotHoldTheCell) {
  struct Case {
    const char* fen;
    int expected;
    const char* why;
  } cases[] = {
      {"5r1k/8/8/8/8/6n1/3N4/4K3 w - - 0 1", -28,
       "the knight d2 and the king hold f1 against the rook and the knight g3"},
      {"5r1k/8/8/8/1b6/6n1/3N4/4K3 w - - 0 1", -28 - 228,
       "the knight is pinned: only the king holds f1, and the knight g3 supports the rook"},
  };
  for (const auto& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(true);
    const uint16_t x = sq("f1");
    EXPECT_EQ(check_threat_value<WhiteSide>(king_cell(kWhite), x, kLineRight, black_line_attackers(x)),
              c.expected)
        << c.why;
  }
}

TEST(KingLines, SupportedQueenNextToTheKingIsAMateThreatOfTheSideToMove) {
  LineFixture f;
  f.prepare("k7/8/q7/8/8/4n3/5PPP/6K1 w - - 0 1");
  f.white_king(true);
  check_threat_value<WhiteSide>(king_cell(kWhite), sq("f1"), kLineLeft, black_line_attackers(sq("f1")));
  EXPECT_EQ(king_scratch.threat_flags & 0x0220u, 0x0220u);
  EXPECT_EQ(king_scratch.mate_threat, by_cfg(281, 328));
  // No flight cell, no interposition: the enemy king's highest danger floor.
  EXPECT_EQ(line_cell.flight_list, 1);
  EXPECT_EQ(line_cell.defence_count, 0);
  EXPECT_EQ(king_scratch.danger, by_cfg(770, 898));
  EXPECT_EQ(king_scratch.attack_bonus, by_cfg(64, 74));
  EXPECT_TRUE(king_scratch.full_scale);
  // The checking move belongs to the side that has just moved: no candidate for the next ply.
  EXPECT_TRUE(f.entries().empty());
}

// ---------------------------------------------------------------- the own king's candidates
struct OwnCase {
  const char* fen;
  int total;
  int sub_kind;
  int score;
  int value_field;
  bool mate_flags;
  const char* why;
};

TEST(KingLines, BackRankCheckOfTheSideToMoveBecomesACandidate) {
  const OwnCase cases[] = {
      {"3r3k/8/8/8/8/8/5PPP/6K1 b - - 0 1", -125, 9, by_cfg(12, 14), 0, true,
       "no flight, no cover, no interposition: a mate threat"},
      {"3r3k/8/8/8/8/8/5PP1/6K1 b - - 0 1", -125 - 216, 9, by_cfg(12, 14) - 1, 1, false,
       "h2 is a flight cell: one defence"},
      {"3r3k/8/8/8/8/6N1/5PPP/6K1 b - - 0 1", -125 - 216, 9, by_cfg(12, 14) - 1, 1, false,
       "the knight can interpose on f1: one defence"},
  };
  for (const OwnCase& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(false);
    const uint16_t x = sq("d1");
    EXPECT_EQ(check_threat_value<WhiteSide>(king_cell(kWhite), x, kLineLeft, black_line_attackers(x)),
              c.total)
        << c.why;
    const std::vector<MoveListEntry> list = f.entries();
    ASSERT_EQ(list.size(), 1u) << c.why;
    EXPECT_EQ(list[0].from, sq("d8"));
    EXPECT_EQ(list[0].to, sq("d1"));
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(list[0].sub_kind, c.sub_kind) << c.why;
    EXPECT_EQ(list[0].score, c.score) << c.why;
    EXPECT_EQ(list[0].order, c.score) << c.why;
    EXPECT_EQ(list[0].value, c.value_field) << c.why;
    EXPECT_EQ((eval_state.check_word & 0x20008008u) == 0x20008008u, c.mate_flags) << c.why;
  }
}

TEST(KingLines, MateThreatEntryWaitsWhileTheSideToMoveIsInCheck) {
  LineFixture f;
  // White's last move (Qe5) checks the Black king: Black's back-rank threat is not written.
  f.prepare("3r3k/8/8/4Q3/8/8/5PPP/6K1 b - - 0 1");
  ASSERT_TRUE(eval_state.check_word & kFlagGivesCheck);
  f.white_king(false);
  const uint16_t x = sq("d1");
  EXPECT_EQ(check_threat_value<WhiteSide>(king_cell(kWhite), x, kLineLeft, black_line_attackers(x)),
            -125);
  EXPECT_TRUE(f.entries().empty());
  EXPECT_EQ(eval_state.check_word & 0x20000000u, 0u);
}

TEST(KingLines, LineThreatSwitchesSilenceTheEntries) {
  LineFixture f;
  f.prepare("3r3k/8/8/8/8/8/5PP1/6K1 b - - 0 1");
  const uint32_t saved = engine_switches[0];
  engine_switches[0] &= ~kSwLineThreat1;
  f.white_king(false);
  const uint16_t x = sq("d1");
  const int v =
      check_threat_value<WhiteSide>(king_cell(kWhite), x, kLineLeft, black_line_attackers(x));
  engine_switches[0] = saved;
  EXPECT_EQ(v, -125);
  EXPECT_TRUE(f.entries().empty());
}

// ---------------------------------------------------------------- promotion on the first rank
TEST(KingLines, PawnAboveAnEmptyFirstRankCellThreatensMate) {
  struct Case {
    const char* fen;
    int mate;
    const char* why;
  } cases[] = {
      {"k7/8/8/8/8/8/4p3/7K b - - 0 1", by_cfg(1540, 1796), "nothing covers e1"},
      {"k7/8/8/8/4R3/8/4p3/7K b - - 0 1", 0, "the rook behind the pawn covers e1"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(false);
    const int v = king_line_threats<WhiteSide>(king_cell(kWhite));
    (void)v;
    EXPECT_EQ(king_scratch.mate_threat, c.mate) << c.why;
    EXPECT_GE(king_scratch.danger, c.mate) << c.why;
  }
  LineFixture f;
  f.prepare("k7/8/8/8/8/8/4p3/7K b - - 0 1");
  f.white_king(false);
  check_threat_value<WhiteSide>(king_cell(kWhite), sq("e1"), kLineLeft, cell_piece_bit(sq("e2")));
  EXPECT_TRUE(king_scratch.threat_flags & 0x40);
  EXPECT_EQ(line_cell.attack_value, by_cfg(214, 248));
  EXPECT_TRUE(line_cell.strong);
}

// The pawn storm in front of a king: its quick test for enemy pawns near the two cells must
// let through every pawn that arrives on one of them (each case has one), giving the value, the
// scratch and the candidates of the two cells valued one by one.
struct StormRun {
  int value;
  bool stepped;
  int danger, attack_bonus, mate_threat;
  std::vector<std::tuple<int, int, int, int>> entries;
};
template <class K>
StormRun run_storm(const std::string& fen, bool by_cells) {
  LineFixture f;
  f.prepare(fen);
  reset_king_scratch(side_to_move() == K::us);
  line_cell.defence_count = -99;  // the mate-threat step clears it
  const uint16_t k = king_cell(K::us);
  StormRun r{};
  if (by_cells) {
    r.value = pawn_storm_cell<K>(cell_add(k, K::up - 0x10));
    r.value += pawn_storm_cell<K>(cell_add(k, K::up + 0x10));
  } else {
    r.value = pawn_storm<K>(k);
  }
  r.stepped = line_cell.defence_count != -99;
  r.danger = king_scratch.danger;
  r.attack_bonus = king_scratch.attack_bonus;
  r.mate_threat = king_scratch.mate_threat;
  for (const MoveListEntry& e : f.entries()) r.entries.emplace_back(e.from, e.to, e.score, e.sub_kind);
  return r;
}
template <class K>
void expect_storm_as_cells(const std::string& fen, const char* why) {
  const StormRun quick = run_storm<K>(fen, false);
  const StormRun cells = run_storm<K>(fen, true);
  EXPECT_TRUE(cells.stepped) << why;
  EXPECT_EQ(quick.stepped, cells.stepped) << why;
  EXPECT_EQ(quick.value, cells.value) << why;
  EXPECT_EQ(quick.danger, cells.danger) << why;
  EXPECT_EQ(quick.attack_bonus, cells.attack_bonus) << why;
  EXPECT_EQ(quick.mate_threat, cells.mate_threat) << why;
  EXPECT_EQ(quick.entries, cells.entries) << why;
}

TEST(KingLines, PawnStormQuickTestLetsEveryArrivingPawnThrough) {
  struct Case {
    const char* fen;
    const char* why;
  } white[] = {
      {"6k1/8/8/8/8/4p3/5P2/6K1 b - - 0 1", "e3 attacks the own pawn on f2"},
      {"6k1/8/8/8/8/6p1/7P/6K1 w - - 0 1", "g3 attacks h2, side to move"},
      {"6k1/8/8/8/8/5p2/8/6K1 b - - 0 1", "f3 steps to f2"},
      {"6k1/8/8/8/8/1p6/8/K7 b - - 0 1", "a-file king: b3 steps to b2"},
      {"6k1/8/8/8/8/6p1/8/7K b - - 0 1", "h-file king: g3 steps to g2"},
      {"6k1/5p2/8/8/6K1/8/8/8 b - - 0 1", "f7 double steps to f5"},
      {"1k6/8/8/2p5/8/3K4/8/8 b - - 0 1", "a king up the board: c5 steps to c4"},
  };
  for (const Case& c : white) expect_storm_as_cells<WhiteSide>(c.fen, c.why);
  const Case black[] = {
      {"6k1/5p2/4P3/8/8/8/8/6K1 w - - 0 1", "e6 attacks the own pawn on f7"},
      {"1k6/8/2P5/8/8/8/8/6K1 w - - 0 1", "c6 steps to c7"},
      {"7k/8/6P1/8/8/8/8/K7 b - - 0 1", "h-file king: g6 steps to g7, side to move"},
      {"8/8/8/6k1/8/8/5P2/6K1 w - - 0 1", "f2 double steps to f4"},
  };
  for (const Case& c : black) expect_storm_as_cells<BlackSide>(c.fen, c.why);
}

// ---------------------------------------------------------------- batteries
TEST(KingLines, RookInFrontOfABishopOnADiagonal) {
  {
    // The mover's king: the danger floor, the loss of the knight a3 as pending material, and
    // the rook's moves as candidates of the side to move.
    LineFixture f;
    f.prepare("k7/8/8/2b5/8/N3r3/8/6K1 b - - 0 1");
    f.white_king(false);
    king_line_threats<WhiteSide>(king_cell(kWhite));
    EXPECT_GE(king_scratch.danger, by_cfg(3080, 3592));
    EXPECT_EQ(eval_state.pending_count, -by_cfg(44, 51));
    EXPECT_EQ(eval_state.check_word & 0x8008u, 0x8008u);
    int moves = 0;
    for (const MoveListEntry& e : f.entries())
      if (e.from == sq("e3") && e.kind == 1 && e.value == 2 && e.score == by_cfg(132, 153)) {
        EXPECT_EQ(e.sub_kind, 9);
        ++moves;
      }
    EXPECT_EQ(moves, 14);
  }
  {
    // The king of the side to move: the smaller floor, a capped gain, no candidates.
    LineFixture f;
    f.prepare("k7/8/8/2b5/8/N3r3/8/6K1 w - - 0 1");
    f.white_king(true);
    king_line_threats<WhiteSide>(king_cell(kWhite));
    EXPECT_GE(king_scratch.danger, by_cfg(1540, 1796));
    EXPECT_EQ(eval_state.pending_count, by_cfg(6, 7));
    EXPECT_TRUE(f.entries().empty());
  }
}

TEST(KingLines, BatteryFrontPieceThatCanBeWonCountsNothing) {
  LineFixture f;
  // The rook e3 is attacked by the knight d1 and the pawn f2 (two attackers, cheaper than it).
  f.prepare("k7/8/8/2b5/8/N3r3/5P2/3N2K1 w - - 0 1");
  f.white_king(true);
  king_line_threats<WhiteSide>(king_cell(kWhite));
  EXPECT_EQ(eval_state.pending_count, 0);
}

// ---------------------------------------------------------------- shielding pieces
struct FollowCase {
  const char* fen;
  int total;
  int score;
  const char* why;
};

TEST(KingLines, EnemySlidersFollowedBeyondAShieldingPiece) {
  const FollowCase cases[] = {
      {"7k/3p1p2/7r/8/4Q3/8/7P/4K3 b - - 0 1", -45, by_cfg(132, 153),
       "undefended queen: the rook can pin it from e6, which two pawns hold"},
      {"7k/3p4/7r/8/4Q3/8/7P/4K3 b - - 0 1", 0, 0, "the queen would take the rook on e6"},
      {"7k/3p1p2/7r/8/4B3/8/7P/4K3 b - - 0 1", -45, by_cfg(44, 51),
       "undefended bishop on a file: rooks are followed"},
      {"7k/3p1p2/7r/8/4B3/3P4/7P/4K3 b - - 0 1", 0, 0,
       "a defended bishop on a file: nothing is followed"},
  };
  for (const FollowCase& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(false);
    EXPECT_EQ(king_line_threats<WhiteSide>(king_cell(kWhite)), c.total) << c.why;
    const std::vector<MoveListEntry> list = f.entries();
    if (c.total == 0) {
      EXPECT_TRUE(list.empty()) << c.why;
      continue;
    }
    ASSERT_EQ(list.size(), 1u) << c.why;
    EXPECT_EQ(list[0].from, sq("h6"));
    EXPECT_EQ(list[0].to, sq("e6"));
    EXPECT_EQ(list[0].score, c.score);
    EXPECT_EQ(list[0].order, c.score - 1);
    EXPECT_EQ(list[0].sub_kind, 3);
    EXPECT_EQ(list[0].kind, 2);
  }
  // Only while measuring the mover's own king.
  LineFixture f;
  f.prepare("7k/3p1p2/7r/8/4Q3/8/7P/4K3 w - - 0 1");
  f.white_king(true);
  EXPECT_EQ(king_line_threats<WhiteSide>(king_cell(kWhite)), 0);
  EXPECT_TRUE(f.entries().empty());
}

// ---------------------------------------------------------------- the king's neighbours
// The neighbours of the mover's own king (White's g1 or a1, Black's in the colour-flipped
// position) as zone cells: free when empty or enemy-held (cells off the board never), attacked
// by enemy pieces that are direct attackers unless an own piece other than the king backs the
// cell.
TEST(KingLines, NeighbourCellsOfTheZone) {
  struct Case {
    const char* fen;
    int free_cells, attacked_free_cells, direct, backed;
    const char* why;
  } cases[] = {
      {"k7/8/8/8/8/8/8/K7 b - - 0 1", 3, 0, 0, 0, "a corner king has three neighbours"},
      {"k7/8/8/8/8/8/5PPP/6K1 b - - 0 1", 2, 0, 0, 0, "own pawns are not free cells"},
      {"k7/8/8/1b6/8/7b/5PPP/6K1 b - - 0 1", 2, 1, 2, 0,
       "the bishops attack f1 and the pawn g2, which only the king holds"},
      {"k7/8/8/1b6/8/4N2b/5PPP/6K1 b - - 0 1", 2, 1, 0, 2, "the knight e3 backs f1 and g2"},
      {"k7/8/8/8/8/8/5PPn/6K1 b - - 0 1", 3, 1, 1, 0,
       "the knight h2 is a free cell and attacks f1"},
  };
  for (const Case& c : cases)
    for (bool flipped : {false, true}) {
      LineFixture f;
      f.prepare(flipped ? mirror_fen(c.fen) : std::string(c.fen));
      reset_king_scratch(false);
      if (flipped)
        king_line_threats<BlackSide>(king_cell(kBlack));
      else
        king_line_threats<WhiteSide>(king_cell(kWhite));
      const std::string why = std::string(c.why) + (flipped ? " (flipped)" : "");
      EXPECT_EQ(king_scratch.free_cells, c.free_cells) << why;
      EXPECT_EQ(king_scratch.attacked_free_cells, c.attacked_free_cells) << why;
      EXPECT_EQ(count_bits(king_scratch.direct_attackers), c.direct) << why;
      EXPECT_EQ(count_bits(king_scratch.backed_attackers), c.backed) << why;
    }
}

// ---------------------------------------------------------------- flight cells
TEST(KingLines, FlightCellsBehindTheBlockingChecker) {
  struct Case {
    const char* fen;
    int routes;
    const char* why;
  } cases[] = {
      {"k7/8/8/8/7b/8/r7/6K1 b - - 0 1", 4,
       "g2 and h2 are guarded only by the rook through f2, which the bishop will block"},
      {"k6r/8/8/8/7b/8/r7/6K1 b - - 0 1", 3, "the bishop's move uncovers the rook h8 on h1"},
      {"k7/8/8/8/6nb/8/r7/6K1 b - - 0 1", 3, "the knight g4 holds h2 as a second guard"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(false);
    const uint16_t x = sq("f2");
    const PieceSet bishop = cell_piece_bit(sq("h4"));
    check_threat_value<WhiteSide>(king_cell(kWhite), x, kLineUpLeft, bishop);
    EXPECT_EQ(line_cell.flight_list, 4) << c.why;
    EXPECT_EQ(king_scratch.route_count, c.routes) << c.why;
  }
}

TEST(KingLines, FlightListByTheCheckingPiece) {
  struct Case {
    const char* fen;
    const char* x;
    int dir;
    int list;
    const char* why;
  } cases[] = {
      {"k7/8/q7/8/8/4n3/5PPP/6K1 w - - 0 1", "f1", kLineLeft, 1, "queen on a cell the king holds"},
      {"k2q4/8/8/8/8/8/6PP/6K1 w - - 0 1", "d4", kLineUpLeft, 4,
       "queen three cells away on a diagonal"},
      {"k3q3/8/8/8/8/8/6PP/6K1 w - - 0 1", "e3", kLineUpLeft, 2,
       "queen on e3: the king holds f2, the cell next to it"},
      {"k4r2/8/8/8/8/8/6PP/6K1 w - - 0 1", "f1", kLineLeft, 3, "rook on a cell the king holds"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(true);
    const uint16_t x = sq(c.x);
    check_threat_value<WhiteSide>(king_cell(kWhite), x, c.dir, black_line_attackers(x));
    EXPECT_EQ(line_cell.flight_list, c.list) << c.why;
  }
}

// A queen checking from a diagonal neighbour that the king holds (list 1): beside the two
// cells always named, each of two more counts only while its neighbour cell is occupied. The
// mover's own king: the king covers f3, and for the side to move's king a covered cell's flight
// cells are not counted (nothing reads them).
TEST(KingLines, FlightCellsNamedByAnOccupiedNeighbour) {
  struct Case {
    const char* fen;
    int routes;
    const char* why;
  } cases[] = {
      {"k4q2/8/8/8/8/8/6K1/8 w - - 0 1", 2, "h2 and g1 only"},
      {"k4q2/8/8/8/8/8/5PK1/8 w - - 0 1", 3, "the pawn f2 names f1"},
      {"k4q2/8/8/8/8/6P1/5PK1/8 w - - 0 1", 4, "the pawns f2 and g3 name f1 and h3"},
      {"k4q2/8/8/8/8/6n1/6K1/8 w - - 0 1", 3, "an enemy knight on g3 names h3 too"},
      {"k4q2/8/8/8/8/6PP/5PK1/8 w - - 0 1", 3, "h3 named but taken by an own pawn"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(false);
    check_threat_value<WhiteSide>(king_cell(kWhite), sq("f3"), kLineUpLeft,
                                  cell_piece_bit(sq("f8")));
    EXPECT_EQ(line_cell.flight_list, 1) << c.why;
    // Covered by the king alone, the cell's flight cells are counted only on demand.
    count_flight_cells<WhiteSide>(king_cell(kWhite), sq("f3"), sq("f8"), cell_piece_bit(sq("f8")),
                                  kLineUpLeft, line_cell.flight_list);
    EXPECT_EQ(king_scratch.route_count + king_scratch.other_route_count, c.routes) << c.why;
  }
}

// The knight checks: the flight cells of the king from one checking cell are its neighbours on
// the board, free of own pieces, attacked neither by the enemy nor by the knight from that cell.
TEST(KingLines, KnightCheckFlightCells) {
  struct Case {
    const char* fen;
    int colour;  // the king measured
    int routes;
    const char* why;
  } cases[] = {
      {"5n1k/8/8/8/3K4/8/8/8 b - - 0 1", kWhite, 7, "the knight from e6 takes c5"},
      {"5n1k/8/8/8/3K4/2P5/8/8 b - - 0 1", kWhite, 6, "c5 to the knight, c3 to the own pawn"},
      {"8/8/2p5/3k4/8/8/8/5N1K w - - 0 1", kBlack, 6, "the mirror: c4 to the knight, c6 to the pawn"},
      {"5n1k/8/8/7r/3K4/8/8/8 b - - 0 1", kWhite, 5, "the rook h5 takes c5, d5 and e5"},
      {"k4n2/8/8/8/7K/8/8/8 b - - 0 1", kWhite, 5, "on the edge: five neighbours, none for the knight on g6"},
      {"8/8/8/7k/8/8/8/K4N2 w - - 0 1", kBlack, 5, "the mirror on the edge"},
      // Knights on the other colour of cells have no two-jump route: the routed one is found
      // wherever it stands among three.
      {"5nnk/8/8/8/3K4/8/8/7n b - - 0 1", kWhite, 7, "the routed knight before two others"},
      {"n4n1k/8/8/8/3K4/8/8/7n b - - 0 1", kWhite, 7, "the routed knight between two others"},
      {"n1n2n1k/8/8/8/3K4/8/8/8 b - - 0 1", kWhite, 7, "the routed knight after two others"},
      {"n1n3nk/8/8/8/3K4/8/8/8 b - - 0 1", kWhite, 0, "three knights, none routed"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    reset_king_scratch(false);
    if (c.colour == kWhite)
      knight_check_threats<WhiteSide>(king_cell(kWhite));
    else
      knight_check_threats<BlackSide>(king_cell(kBlack));
    EXPECT_EQ(king_scratch.route_count, c.routes) << c.why;
  }
}

// ---------------------------------------------------------------- interpositions
TEST(KingLines, Interpositions) {
  struct Case {
    const char* fen;
    const char* king;
    const char* x;
    const char* attacker;
    int dir;
    int expected;
    const char* why;
  } cases[] = {
      {"3r3k/8/8/8/8/6N1/5PPP/6K1 b - - 0 1", "g1", "d1", "d8", kLineLeft, 1,
       "the knight goes to f1, which the king backs"},
      {"3r3k/8/8/8/1B6/8/5PPP/6K1 b - - 0 1", "g1", "d1", "d8", kLineLeft, 0,
       "the bishop alone on e1 has no support"},
      {"3r3k/8/8/1b6/8/6N1/5PPP/6K1 b - - 0 1", "g1", "d1", "d8", kLineLeft, -1,
       "the bishop b5 and the rook outnumber the knight and king on f1"},
      {"3r3k/8/8/8/2Q5/8/5PPP/6K1 b - - 0 1", "g1", "d1", "d8", kLineLeft, -1,
       "the queen is worth more than the rook that would take it"},
      {"1q2k3/8/8/8/8/8/2P5/1N2K3 w - - 0 1", "e8", "b5", "b8", kLineDownLeft, 0,
       "a Black line: nothing of Black's can come between"},
      {"1q2k3/8/8/8/8/8/2P5/1N2K3 b - - 0 1", "e1", "b4", "b8", kLineUpLeft, 3,
       "pawn c2-c3 and the knight to c3 or d2"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    const bool white = sq(c.king) == king_cell(kWhite);
    int n;
    if (white) {
      f.white_king(false);
      n = count_interpositions<WhiteSide>(sq(c.king), sq(c.x), c.dir, cell_piece_bit(sq(c.attacker)));
    } else {
      reset_king_scratch(false);
      n = count_interpositions<BlackSide>(sq(c.king), sq(c.x), c.dir, cell_piece_bit(sq(c.attacker)));
    }
    EXPECT_EQ(n, c.expected) << c.why;
  }
}

// ---------------------------------------------------------------- answers that repeat
// The moves of a line in the colour-flipped position.
std::string mirror_moves(const std::string& moves) {
  std::string out = moves;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] >= '1' && out[i] <= '8') out[i] = static_cast<char>('1' + '8' - out[i]);
  return out;
}
constexpr auto mirror_sq = test_support::mirrored_square_cell;

struct RepeatCase {
  const char* fen;  // Black to move; Black's piece on `attacker` checks White's king g1 from d1
  const char* moves;
  const char* attacker;
  int routes, other_routes, interpositions, defence, total;
  const char* why;
};

// The check from d1 by the piece on `attacker`, valued for the mover's own king (White's, or
// Black's in the colour-flipped line).
void expect_repeat_case(const RepeatCase& c, bool flipped) {
  LineFixture f;
  if (flipped)
    f.prepare_line(mirror_fen(c.fen), mirror_moves(c.moves));
  else
    f.prepare_line(c.fen, c.moves);
  reset_king_scratch(false);
  const int total =
      flipped ? check_threat_value<BlackSide>(king_cell(kBlack), mirror_sq("d1"), kLineLeft,
                                              cell_piece_bit(mirror_sq(c.attacker)))
              : check_threat_value<WhiteSide>(king_cell(kWhite), sq("d1"), kLineLeft,
                                              cell_piece_bit(sq(c.attacker)));
  const std::string why = std::string(c.why) + (flipped ? " (flipped)" : "");
  EXPECT_EQ(king_scratch.route_count, c.routes) << why;
  EXPECT_EQ(king_scratch.other_route_count, c.other_routes) << why;
  EXPECT_EQ(king_scratch.interposition_count, c.interpositions) << why;
  EXPECT_EQ(line_cell.defence_count, c.defence) << why;
  EXPECT_EQ(total, c.total) << why;
  EXPECT_NE(eval_state.check_word & 0x20000000u, 0x20000000u) << why << ": not a mate threat";
}

TEST(KingLines, AnswersThatRepeatAPositionOfTheLineAreOtherRoutes) {
  const RepeatCase cases[] = {
      {"3r3k/8/8/8/8/8/5PP1/6K1 b - - 0 1", "d8d1 g1h2 d1d8 h2g1", "d8", 0, 1, 0, 1, -125 - 216,
       "Rd1+ Kh2 brings back the position after the first Kh2: the flight still counts one"},
      {"3r3k/8/8/8/8/8/5PP1/6K1 b - - 0 1", "", "d8", 1, 0, 0, 1, -125 - 216,
       "without the line Kh2 is a plain flight cell"},
      {"3r3k/8/8/8/8/8/5P2/6K1 b - - 0 1", "d8d1 g1h2 d1d8 h2g1", "d8", 1, 1, 0, 1, -125 - 216,
       "Kg2 is a flight, Kh2 repeats: one defence"},
      {"3r3k/8/8/8/8/8/5P2/6K1 b - - 0 1", "", "d8", 2, 0, 0, 2, -125 - 144,
       "two plain flight cells: two defences"},
      {"3r3k/8/8/8/8/8/2B2PP1/6K1 b - - 0 1", "d8d1 g1h2 d1d8 h2g1", "d8", 0, 0, 0, 1, -28,
       "the bishop covers d1 and nothing hits it: neither the flight cells nor the repetition "
       "are asked"},
      {"7k/8/8/8/8/8/5PPP/3r1NK1 b - - 0 1", "d1d8 f1g3", "d8", 0, 1, 0, 1, -125 - 216,
       "Rd1+ Nf1 brings back the first position: no interposition, one defence"},
      {"3r3k/8/8/8/8/6N1/5PPP/6K1 b - - 0 1", "", "d8", 0, 0, 1, 1, -125 - 216,
       "without the line Nf1 interposes"},
  };
  for (const RepeatCase& c : cases)
    for (bool flipped : {false, true}) expect_repeat_case(c, flipped);
}

TEST(KingLines, RepetitionLookBackFollowsTheChecksOfTheSideToMove) {
  // Rd8-d1+ Kg1-h2 would bring back the first position, four plies back. The look-back reaches
  // it only when the side to move's last move is recorded as a check; a check recorded for the
  // mover's last move does not lengthen the sequence.
  for (int marked : {-1, 0, 1}) {
    LineFixture f;
    f.prepare_line("7k/8/8/8/8/8/5PPK/3r4 b - - 0 1", "d1d5 h2h1 d5d8 h1g1");
    if (marked >= 0) (f.node - marked)->flags |= kFlagGivesCheck;
    reset_king_scratch(false);
    check_threat_value<WhiteSide>(king_cell(kWhite), sq("d1"), kLineLeft,
                                  cell_piece_bit(sq("d8")));
    EXPECT_EQ(king_scratch.other_route_count, marked == 0 ? 1 : 0) << marked;
    EXPECT_EQ(king_scratch.route_count, marked == 0 ? 0 : 1) << marked;
  }
}

// ---------------------------------------------------------------- the mate-threat step
struct MateCase {
  const char* pieces;  // Black's pieces around White's king g1 (pawns f2 g2 h2)
  const char* attacker;
  bool enemy;
  uint32_t flags;
  int interpositions;
  int expected;
  const char* why;
};

// A FEN with White's king g1 behind f2 g2 h2, Black's king a8 and Black pieces given as
// "Qa6 Ne3 ..." (White to move when `enemy`).
std::string mate_position(const char* pieces, bool enemy) {
  char board[8][8];
  for (auto& r : board)
    for (char& c : r) c = '.';
  board[0][6] = 'K';
  board[1][5] = board[1][6] = board[1][7] = 'P';
  board[7][0] = 'k';
  for (const char* p = pieces; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char kind = static_cast<char>(p[0] - 'A' + 'a');
    board[p[2] - '1'][p[1] - 'a'] = kind;
    p += 3;
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      if (board[rank][file] == '.') {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += board[rank][file];
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  return fen + (enemy ? " w - - 0 1" : " b - - 0 1");
}

TEST(KingLines, MateThreatByTheZoneAttackers) {
  const MateCase cases[] = {
      {"Qa6 Ne3", "a6", false, 0, 0, by_cfg(158, 184), "queen and one more: the plain value"},
      {"Qa6 Ne3", "a6", false, 0x20, 0, by_cfg(847, 987), "supported queen check with a knight"},
      {"Qa6 Rf8", "a6", false, 0x20, 0, by_cfg(1694, 1975), "supported check with a rook"},
      {"Qa6 Rf8 Ne3", "a6", false, 0, 0, by_cfg(5263, 6184), "queen, rook and a third piece"},
      {"Qa6 Ne3 Bc6", "a6", false, 0, 0, by_cfg(3409, 3946), "queen with knight and bishop"},
      {"Qa6 Bc6 Bd6", "a6", false, 0, 0, by_cfg(1363, 1578), "queen with two bishops"},
      {"Qa6 Ne3 Bc6", "a6", false, 0x2000, 0, by_cfg(1386, 1616), "a knight check"},
      {"Rf8 Rh8 Ne3 Bc6", "f8", false, 0, 0, by_cfg(1900, 2233), "four with two rooks"},
      {"Rf8 Rh8 Ne3 Ng4 Bc6", "f8", false, 0, 0, by_cfg(5701, 6700), "five with a rook"},
      {"Qa6 Rf8 Rh8 Ne3 Bc6", "a6", false, 0, 0, by_cfg(5263, 6184),
       "five with the queen: the three-piece value replaces the higher one"},
      {"Qa6 Rf8 Ne3", "a6", false, 0, 1, 0, "an interposition was found"},
      {"Qa6", "a6", false, 0, 0, 0, "the queen alone"},
      {"Qa6 Ne3", "a6", true, 0, 0, by_cfg(140, 163), "enemy king: plain"},
      {"Qa6 Ne3", "a6", true, 0x20, 0, by_cfg(281, 328), "enemy king: supported queen"},
      {"Qa6 Rf8", "a6", true, 0x20, 0, by_cfg(423, 493), "enemy king: supported, rook"},
      {"Qa6 Rf8 Ne3", "a6", true, 0, 0, by_cfg(2556, 2959), "enemy king: a rook besides A"},
      {"Qa6 Ne3 Bc6", "a6", true, 0, 0, by_cfg(1278, 1479), "enemy king: no heavy piece besides A"},
      {"Rf8 Rh8 Ne3 Bc6", "f8", true, 0, 0, by_cfg(1231, 1424), "enemy king: four, two rooks"},
  };
  for (const MateCase& c : cases) {
    LineFixture f;
    const std::string fen = mate_position(c.pieces, c.enemy);
    f.prepare(fen);
    ASSERT_EQ(attackers_of(king_cell(kWhite), kBlack), 0) << fen;
    f.white_king(c.enemy);
    king_scratch.cover_count = 0;
    king_scratch.interposition_count = c.interpositions;
    king_scratch.threat_flags = c.flags;
    const uint16_t from = sq(c.attacker);
    mate_threat_step<WhiteSide>(king_cell(kWhite), sq("f1"), from, cell_piece_bit(from));
    EXPECT_EQ(king_scratch.mate_threat, c.expected) << c.why << ": " << fen;
  }
}

TEST(KingLines, SingleCoverAttackedRaisesTheDanger) {
  struct Case {
    const char* fen;
    int danger;
    bool cover_flag;
    const char* why;
  } cases[] = {
      {"k7/8/q7/8/8/8/3N1PPP/6K1 b - - 0 1", 0, false, "the knight d2 holds f1 and nothing hits it"},
      {"k7/8/q7/8/8/1n6/3N1PPP/6K1 b - - 0 1", by_cfg(192, 224), true,
       "the knight b3 attacks the single defender"},
      {"k7/8/q7/8/8/1n6/R2N1PPP/6K1 b - - 0 1", by_cfg(77, 89), false,
       "the rook a2 holds the defender"},
  };
  for (const Case& c : cases) {
    LineFixture f;
    f.prepare(c.fen);
    f.white_king(false);
    king_scratch.cover_count = 1;
    mate_threat_step<WhiteSide>(king_cell(kWhite), sq("f1"), sq("a6"), cell_piece_bit(sq("a6")));
    EXPECT_EQ(king_scratch.danger, c.danger) << c.why;
    EXPECT_EQ((eval_state.check_word & 0x08) != 0, c.cover_flag) << c.why;
    EXPECT_EQ(king_scratch.mate_threat, 0);
    // A cover in doubt puts the check among the candidates, with the covered cell's scores.
    const std::vector<MoveListEntry> list = f.entries();
    ASSERT_EQ(list.size(), c.cover_flag ? 1u : 0u) << c.why;
    if (c.cover_flag) {
      EXPECT_EQ(list[0].score, -by_cfg(12, 14) - 1);
      EXPECT_EQ(list[0].sub_kind, 0x11);
      EXPECT_EQ(list[0].value, 1 + 4);
    }
  }
}

// The own king's covered checking cell: its flight cells count only when the single defender
// can be driven off, and then they raise the candidate's defence count (the knight d2 holds f1
// against the queen a6; the knight b3 attacks it; h2 is a flight cell when no pawn stands there).
TEST(KingLines, CoverInDoubtCountsTheFlightCells) {
  struct Case {
    const char* fen;
    bool doubt;   // the knight d2 can be driven off
    int defence;  // h: the flight cells and the two defenders of f1 (knight and king)
    const char* why;
  } cases[] = {
      {"k7/8/q7/8/8/1n6/3N1PPP/6K1 b - - 0 1", true, 2, "no flight cell"},
      {"k7/8/q7/8/8/1n6/3N1PP1/6K1 b - - 0 1", true, 3, "h2 free: one flight cell"},
      {"k7/8/q7/8/8/8/3N1PP1/6K1 b - - 0 1", false, 0, "the cover holds: nothing written"},
  };
  for (const Case& c : cases)
    for (bool flipped : {false, true}) {
      LineFixture f;
      f.prepare(flipped ? mirror_fen(c.fen) : std::string(c.fen));
      const auto at = [&](const char* name) { return flipped ? mirror_sq(name) : sq(name); };
      reset_king_scratch(false);
      king_scratch.own_step_ran = false;
      if (flipped)
        check_threat_value<BlackSide>(king_cell(kBlack), at("f1"), kLineLeft, cell_piece_bit(at("a6")));
      else
        check_threat_value<WhiteSide>(king_cell(kWhite), at("f1"), kLineLeft, cell_piece_bit(at("a6")));
      const std::string why = std::string(c.why) + (flipped ? " (flipped)" : "");
      const std::vector<MoveListEntry> list = f.entries();
      ASSERT_EQ((eval_state.check_word & 0x08) != 0, c.doubt) << why;
      ASSERT_EQ(list.size(), c.doubt ? 1u : 0u) << why;
      if (!c.doubt) continue;
      EXPECT_EQ(line_cell.defence_count, c.defence) << why;
      EXPECT_EQ(list[0].score, -by_cfg(12, 14) - c.defence) << why;
      EXPECT_EQ(list[0].value, c.defence + 4 * 2) << why;
      EXPECT_EQ(list[0].sub_kind, c.defence == 2 ? 0x12 : 0x10) << why;
    }
}

// ---------------------------------------------------------------- colour flip
struct Entry {
  int from, to, score, order, extra_bits, sub_kind, kind, value;
  auto operator<=>(const Entry&) const = default;
};
struct Measure {
  int own = 0, own_danger = 0, own_bonus = 0;
  int enemy = 0, enemy_danger = 0, enemy_bonus = 0;
  int pending = 0;
  uint32_t check_word = 0;
  std::vector<Entry> entries;
  bool operator==(const Measure&) const = default;
};

uint16_t mirror_cell(int cell) { return cell_offset(cell_file(cell), 7 - cell_rank(cell)); }

template <class C>
Measure measure_lines(LineFixture& f, bool mirror_cells) {
  using O = typename C::Other;
  Measure m;
  reset_king_scratch(false);
  m.own = king_line_threats<C>(king_cell(C::us));
  m.own_danger = king_scratch.danger;
  m.own_bonus = king_scratch.attack_bonus;
  reset_king_scratch(true);
  king_scratch.in_check = (eval_state.check_word & kFlagGivesCheck) != 0;
  if (!king_scratch.in_check) m.enemy = king_line_threats<O>(king_cell(C::them));
  m.enemy_danger = king_scratch.danger;
  m.enemy_bonus = king_scratch.attack_bonus;
  m.pending = eval_state.pending_count;
  m.check_word = eval_state.check_word;
  for (const MoveListEntry& e : f.entries()) {
    int from = e.from, to = e.to;
    if (mirror_cells) {
      from = mirror_cell(from);
      to = mirror_cell(to);
    }
    m.entries.push_back(Entry{from, to, e.score, e.order, count_bits(static_cast<PieceSet>(e.extra)),
                              e.sub_kind, e.kind, e.value});
  }
  std::sort(m.entries.begin(), m.entries.end());
  return m;
}

Measure measure_fen(const std::string& fen, uint8_t phase, bool mirror_cells) {
  LineFixture f;
  f.prepare(fen, phase);
  return side_to_move() == kBlack ? measure_lines<WhiteSide>(f, mirror_cells)
                                  : measure_lines<BlackSide>(f, mirror_cells);
}

// Promoted pieces (a third knight, bishop or rook, a second queen) are numbered in the set-up's
// placing order, which the mirror changes; rules that pick the lowest-numbered piece may then
// differ.
bool numbering_may_differ() {
  for (int colour = kWhite; colour <= kBlack; ++colour)
    for (int slot : {kSetKnights, kSetBishops, kSetRooks, kSetQueens}) {
      const PieceSet s = kind_set(slot, colour);
      if (count_bits(s) > 2 || (slot == kSetQueens && count_bits(s) > 1)) return true;
    }
  return false;
}

void expect_flip_agrees(const std::string& fen, uint8_t phase) {
  const Measure a = measure_fen(fen, phase, false);
  const std::string mirrored = mirror_fen(fen);
  const Measure b = measure_fen(mirrored, phase, true);
  EXPECT_EQ(a.own, b.own) << fen << "\n" << mirrored;
  EXPECT_EQ(a.own_danger, b.own_danger) << fen;
  EXPECT_EQ(a.own_bonus, b.own_bonus) << fen;
  EXPECT_EQ(a.enemy, b.enemy) << fen;
  EXPECT_EQ(a.enemy_danger, b.enemy_danger) << fen;
  EXPECT_EQ(a.enemy_bonus, b.enemy_bonus) << fen;
  EXPECT_EQ(a.pending, b.pending) << fen;
  EXPECT_EQ(a.check_word, b.check_word) << fen;
  EXPECT_EQ(a.entries, b.entries) << fen << "\n" << mirrored;
}

TEST(KingLines, ColourFlipAgreesOnTheTable) {
  const char* positions[] = {
      "k7/8/q7/8/8/4n3/5PPP/6K1 w - - 0 1",
      "3r3k/8/8/8/8/8/5PPP/6K1 b - - 0 1",
      "3r3k/8/8/8/8/6N1/5PPP/6K1 b - - 0 1",
      "k7/8/8/8/8/8/4p3/7K b - - 0 1",
      "k7/8/8/2b5/8/N3r3/8/6K1 b - - 0 1",
      "k7/8/8/2b5/8/N3r3/8/6K1 w - - 0 1",
      "7k/3p1p2/7r/8/4Q3/8/7P/4K3 b - - 0 1",
      "k6r/8/8/8/7b/8/r7/6K1 b - - 0 1",
      "r1b2rk1/pp3ppp/2n5/3qp3/3P4/2PB1N2/P4PPP/R2Q1RK1 b - - 0 1",
      "r4rk1/1b3ppp/p3p3/1p1nP1q1/3N4/P1Q3P1/1P3PBP/R4RK1 w - - 0 1",
      "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
      "2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N2Q2/PPP2PPP/R1B2RK1 b - - 0 1",
  };
  for (const char* fen : positions)
    for (uint8_t phase : {uint8_t{0x01}, uint8_t{0x07}}) expect_flip_agrees(fen, phase);
}

// The rules board's position as a FEN (no castling, no en passant).
std::string rules_board_fen() {
  static const char kLetters[] = "PNBRQKpnbrqk";
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int p = db_piece_query(record_square_code(rank * 8 + file), 0);
      if (p < 0 || p >= 12) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += kLetters[p];
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank) fen += '/';
  }
  return fen + (db_black_to_move() ? " b - - 0 1" : " w - - 0 1");
}

TEST(KingLines, ColourFlipAgreesOverRandomPlayouts) {
  RandomGenerator random(1119);
  int compared = 0;
  for (int game = 0; game < 30; ++game) {
    db_start_position();
    for (int ply = 0; ply < 80; ++ply) {
      if (play_random_moves(random, 1).empty()) break;
      const std::string fen = rules_board_fen();
      {
        LineFixture f;
        f.prepare(fen);
        if (numbering_may_differ()) continue;
      }
      expect_flip_agrees(fen, (ply & 1) ? 0x01 : 0x07);
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
