/*
 * Checks the mate finder end to end. A position is set with db_set_fen, find_mates_here searches a
 * given number of half-moves, and mate_results_sorted is read back as "move length" texts. The
 * tests cover the half-move to depth mapping, known mates and how many root moves mate, stalemate
 * and promotion scoring, castling rights, interruption by Escape, and the menu command that plays
 * the picked move into the current game. The mate finder's interface is global: a test that sets a
 * ScriptedUi puts the headless one back with install_headless_mate_finder_ui before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/mate_finder.h"
#include "games/mate_finder_ui.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "engine/move_text.h"
#include "games/rules_fen.h"
#include "support/test_engine_board.h"

namespace {

// Results as "move length" texts, shortest mates first ("none" for no mate).
std::vector<std::string> solve(const char* fen, int half_moves) {
  std::string error;
  EXPECT_TRUE(db_set_fen(fen, &error)) << error;
  // Each search must report 1; the sorted results read next come from this search.
  EXPECT_EQ(find_mates_here(half_moves), 1);
  std::vector<std::string> out;
  // A positive score is a mate whose length mate_moves gives in moves, so a one-move mate prints
  // as "a1a8 1"; a score of zero or less prints "none".
  for (const MateResult& r : mate_results_sorted())
    out.push_back(coordinate_move_text(r.move) + " " +
                  (r.score > 0 ? std::to_string(mate_moves(r)) : std::string("none")));
  return out;
}

int mates_found(const std::vector<std::string>& results) {
  int n = 0;
  // Counts the texts without "none", that is, the root moves with a positive score.
  for (const std::string& r : results) n += r.find("none") == std::string::npos;
  return n;
}

// A user interface that records what the mate finder asks and answers from a script.
class ScriptedUi : public MateFinderUi {
 public:
  // ask_half_moves takes these from the front; once the list is empty it returns false, as a
  // cancelled form does.
  std::vector<int> numbers;  // typed into the depth form in turn
  // Index handed back by pick_result, whatever texts are offered.
  int pick = 0;
  // At -1 Escape is never pressed. Otherwise escape_pressed counts its calls and turns true after
  // this many: at 0 the first call already sees 1 > 0, and at 7 calls one to seven answer false
  // and the eighth true.
  int escape_after_ticks = -1;
  int ticks = 0, bad_numbers = 0, no_mate_alerts = 0, progress_last = -1;
  bool progress_closed = false;
  // The texts of the last pick_result call, kept so a test can check the offered order.
  std::vector<std::string> shown;

  bool ask_half_moves(int* n) override {
    if (numbers.empty()) return false;
    *n = numbers.front();
    numbers.erase(numbers.begin());
    return true;
  }
  void alert_bad_number() override { ++bad_numbers; }
  void alert_no_mate() override { ++no_mate_alerts; }
  int pick_result(const std::vector<std::string>& texts) override {
    shown = texts;
    return pick;
  }
  void progress_set(int percent) override { progress_last = percent; }
  void progress_close() override { progress_closed = true; }
  bool tick() override { return true; }
  bool escape_pressed() override {
    return escape_after_ticks >= 0 && ++ticks > escape_after_ticks;
  }
};

}  // namespace

// Odd half-move counts keep their value and even ones drop by one, so 2 gives 1, 4 gives 3 and 50
// gives 49.
TEST(MateFinder, DepthFromHalfMoves) {
  EXPECT_EQ(mate_depth_for(1), 1);
  EXPECT_EQ(mate_depth_for(2), 1);
  EXPECT_EQ(mate_depth_for(3), 3);
  EXPECT_EQ(mate_depth_for(4), 3);
  EXPECT_EQ(mate_depth_for(50), 49);
}

TEST(MateFinder, KnownMates) {
  struct Case {
    const char* fen;
    int half_moves;
    const char* key;  // the key move and its length
    int mates;        // root moves that mate within the depth
  };
  // Each half-move count is at least twice the mate length minus one, so the key mate fits the
  // depth; the even counts 2 and 4 also go through the rounding down.
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8 1", 1},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 4", 2, "f3f7 1", 1},
      {"7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1", 3, "a3f8 2", 1},
      {"r1b1qN1k/1pp3p1/p2p3n/4p1B1/8/1BP4Q/PP3KPP/8 w - - 0 1", 4, "h3h6 2", 1},
      {"k4r2/1R4pb/1pQp1n1p/3P4/5p1P/3P2P1/r1q1R2K/8 w - - 0 1", 5, "b7b6 3", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> results = solve(c.fen, c.half_moves);
    ASSERT_FALSE(results.empty()) << c.fen;
    // The shortest mate sorts first, so the first text must be the key move.
    EXPECT_EQ(results.front(), c.key) << c.fen;
    EXPECT_EQ(mates_found(results), c.mates) << c.fen;
  }
  // A mate in two is not found with one half-move, and the root is unchanged afterwards.
  std::vector<std::string> shallow = solve("7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1", 2);
  EXPECT_EQ(mates_found(shallow), 0);
  // The board must read back exactly as set, so the search has taken back every move it made.
  EXPECT_EQ(db_fen(), "7k/pp4np/2p3p1/3pN1q1/3P4/Q7/1r3rPP/2R2RK1 w - - 0 1");
}

TEST(MateFinder, StalemateScoresNothingAndPromotionsAreTold) {
  // With the black king on h8 and the white king on g6, Qf7 leaves Black no move while out of
  // check. That is a stalemate, which must score "none" and not a mate.
  std::vector<std::string> r = solve("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", 1);
  EXPECT_EQ(r.front(), "f1f8 1");
  bool stalemate_listed = false;
  for (const std::string& s : r) stalemate_listed |= s == "f1f7 none";
  EXPECT_TRUE(stalemate_listed);

  // All four promotions on h8 are listed. Only the queen and the rook mate along the eighth rank,
  // and the queen sorts ahead of the rook at equal length.
  r = solve("k7/7P/1K6/8/8/8/8/8 w - - 0 1", 1);
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 2),
            (std::vector<std::string>{"h7h8q 1", "h7h8r 1"}));
  int promotions = 0;
  for (const std::string& s : r) promotions += s.rfind("h7h8", 0) == 0;
  EXPECT_EQ(promotions, 4);
  EXPECT_EQ(mates_found(r), 2);
}

TEST(MateFinder, CastlingNeedsTheRight) {
  // O-O-O mates here, but only while the king and rook have not moved.
  EXPECT_EQ(solve("8/8/8/8/8/8/1R6/R3K2k w Q - 0 1", 1).front(), "e1c1 1");
  for (const std::string& s : solve("8/8/8/8/8/8/1R6/R3K2k w - - 0 1", 1))
    EXPECT_NE(s, "e1c1 1");
}

TEST(MateFinder, EscapeNeverLeavesAFalseMate) {
  // Queen checks everywhere but no mate within three moves: whenever the search is
  // interrupted, no root move may claim a mate.
  for (int after = 0; after < 400; after += 7) {
    ScriptedUi ui;
    ui.escape_after_ticks = after;
    set_mate_finder_ui(&ui);
    std::string error;
    ASSERT_TRUE(db_set_fen("8/8/8/3k4/8/8/8/Q3K3 w - - 0 1", &error));
    // An interrupted search still reports 1 and sets mate_stop. The raw mate_results, not the
    // sorted ones, must all score 0.
    ASSERT_EQ(find_mates_here(5), 1);
    EXPECT_TRUE(mate_stop);
    for (const MateResult& res : mate_results) EXPECT_EQ(res.score, 0) << after;
  }
  install_headless_mate_finder_ui();
}

TEST(MateFinder, MenuCommandPlaysThePickedMove) {
  use_test_engine_board();
  game_clear();
  game_set_start_position(nullptr);
  // The moves go through the game record as well as the board, so current_entry and ply_info match
  // the position before the finder runs.
  const char* line[] = {"e2e4", "e7e5", "f1c4", "b8c6", "d1f3", "d7d6"};
  db_start_position();
  for (const char* t : line) {
    Move m;
    parse_coordinate_move(t, &m);
    Move* list;
    db_legal_moves(&list, true);
    ASSERT_EQ(db_resolve_move(&m, list), 0) << t;
    game_add_move(m, false, list, db_piece_query);
    db_move(m);
  }
  ScriptedUi ui;
  // 0 and 51 are rejected with an alert each, so bad_numbers ends at 2; 1 is accepted and the
  // first shown result is picked.
  ui.numbers = {0, 51, 1};
  ui.pick = 0;
  set_mate_finder_ui(&ui);
  // The finder returns 28 once it has played the picked move; with nothing played it returns 0, as
  // below.
  EXPECT_EQ(mate_finder(), 28);
  EXPECT_EQ(ui.bad_numbers, 2);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.front(), "f3f7 1");
  EXPECT_EQ(ui.progress_last, 100);
  EXPECT_TRUE(ui.progress_closed);
  // The mating move becomes entry 6 of the record, with the check mark set and the piece that
  // ply_info stores for it.
  EXPECT_EQ(current_entry, 6);
  EXPECT_EQ(coordinate_move_text(current_game.moves[6]), "f3f7");
  EXPECT_EQ(current_game.moves[6] & kMoveCheck, kMoveCheck);
  EXPECT_EQ(ply_info[6].piece, 4);

  // No mate: an alert and nothing played.
  ui.numbers = {1};
  EXPECT_EQ(mate_finder(), 0);
  EXPECT_EQ(ui.no_mate_alerts, 1);
  // Cancelled depth form.
  EXPECT_EQ(mate_finder(), 0);
  install_headless_mate_finder_ui();
  game_clear();
}
