// Book learning (records, learnt results, the book weights they give, the game-end codes),
// the test runs (position selection, the rating, SUITE.RES) and the mended faults around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "control/book_learning.h"
#include "control/control_ui.h"
#include "control/controller.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/profiles.h"
#include "control/rated_game.h"
#include "control/speed_benchmark.h"
#include "control/strength_factors.h"
#include "control/test_suite.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/eval_weights.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "control/game_record_link.h"
#include "games/test_positions.h"
#include "support/search_fixture.h"
#include "support/squares.h"
#include "support/temp_game_dir.h"

namespace {

// Builds a move from four characters, from-square at t and to-square at t+2, with no flags, so it
// matches a generated move only on its two squares.
Move coordinate(const char* t) {
  return make_move_word(test_support::square_cell(t), test_support::square_cell(t + 2));
}

// Plays coordinate moves from the start on the engine board (the key history follows).
void play_from_start(const std::vector<const char*>& moves) {
  setup_from_fen(kStartFen);
  // Zero means no previous move for the first root preparation; afterwards it carries the
  // generated move just played.
  Move previous = 0;
  for (const char* t : moves) {
    prepare_search_root(previous);
    Move found = 0;
    // The root's move list sits two records below the root ply record and ends at a zero word.
    for (const Move* m = (root_ply_record() - 2)->next_list; *m; ++m)
      if (((*m ^ coordinate(t)) & kMoveSquaresMask) == 0) found = *m;
    ASSERT_NE(found, 0u) << t;
    // make_move gets a pointer to a copy, so `found` stays exactly as generated when it is handed
    // to the next root preparation.
    Move made = found;
    ASSERT_NE(make_move(&made, root_ply_record()), MakeResult::Refused);
    // The next coordinate move is searched for among the other side's moves only after the side to
    // move is flipped.
    flip_side_to_move();
    previous = found;
  }
}

// Sixteen plies of a quiet game.
const std::vector<const char*> kGame = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "c2c3", "g8f6",
                                        "d2d3", "d7d6", "e1g1", "e8g8", "c1g5", "h7h6", "g5h4", "c8g4"};

class LearningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from freshly reset globals, because the learning code keeps its tables,
    // statistics and scores in shared state.
    init_engine_tables();
    dir.make_dir("BOOKS");
    reset_control_ui();
    control_ui().beep = [] {};
    reset_learning_reports();
    reset_learning_game();
    learning_stats = LearningStats{};
    learned_root_move_count = 0;
    last_search_scores = LastSearchScores{};
    for (auto& e : score_history) e = ScoreHistoryEntry{};
    // A hint of 10 seconds and a speed of 1000 make the weak-thinking limit 10 x 1000 x 5 / 10 =
    // 5000 used by the weight cases below.
    controller_flags.playing_mode = kModeExact;
    time_budget.seconds_hint = 10;
    benchmark_speed = 1000;
  }
  void TearDown() override {
    // These globals are read by other suites, so they are put back after each test.
    learned_root_move_count = 0;
    benchmark_speed = 0;
    controller_flags = ControllerFlags{};
  }
  // The computer played White: five searches at odd plies, the newest with this score.
  void computer_white(uint16_t newest) {
    last_search_scores.ply = 14;
    last_search_scores.parity_count[0] = 5;
    // Search scores are stored offset by 0x8000, so 0x8000 is a level score and lower values
    // favour the opponent.
    last_search_scores.parity_score[0] = newest;
  }
  std::vector<LearnRecord> records(int ply) {
    // Each ply has its own file, ply 1 being learn.001, and the returned table is that file's
    // contents.
    load_learning_file(ply);
    return learning_table();
  }
  // One record of `code` for the position after 1.e4 in learn.001.
  void record_after_e4(int code, uint32_t strength, std::vector<uint16_t> scores = {}) {
    play_from_start({"e2e4"});
    LearnRecord r;
    r.key = board_state().position_key[0];
    r.code = static_cast<int16_t>(code);
    r.strength = strength;
    // Scores not given are filled with the draw marker, so every record holds ten.
    for (int i = 0; i < 10; ++i) r.scores[i] = i < static_cast<int>(scores.size()) ? scores[i] : kLearnEndDraw;
    // Writing to file 1 puts the record where lookups for the position after 1.e4 are made.
    ASSERT_TRUE(append_learning_record(r, 1));
  }

  test_support::TempGameDir dir;
};

TEST_F(LearningTest, RecordsOfALostGameForEveryComputerMove) {
  play_from_start(kGame);
  // Only even entries get a score, and the record for ply p takes entry p-1; for ply 3 that is
  // -200, stored as 0x8000 - 200.
  for (int n = 0; n < 16; n += 2) score_history[n].score = static_cast<int16_t>(-100 * n);
  computer_white(0x8000 - 2000);
  learn_from_game(-3);
  EXPECT_EQ(learning_stats.losses, 1);
  // Odd plies are the computer's moves as White, so each gets exactly one record.
  for (int p = 1; p < 16; p += 2) {
    const auto r = records(p);
    ASSERT_EQ(r.size(), 1u) << "ply " << p;
    EXPECT_EQ(r[0].key, key_history[p].key_low);
    EXPECT_EQ(r[0].code, -3);
    // The reply stored is the move at index p of the game, the opponent's answer to the position
    // recorded.
    EXPECT_EQ(r[0].reply, coordinate(kGame[static_cast<size_t>(p)]));
    EXPECT_EQ(r[0].strength, 10u) << "outside tournament mode";
    EXPECT_EQ(r[0].scores[0], static_cast<uint16_t>(0x8000 - 100 * (p - 1)));
    // Plies beyond the end of the game hold the loss marker.
    const int in_game = (16 - p) / 2 + 1;
    for (int i = in_game; i < 10; ++i) EXPECT_EQ(r[0].scores[i], kLearnEndLoss) << p << " " << i;
  }
  EXPECT_TRUE(records(2).empty()) << "the opponent's plies are not recorded";
}

TEST_F(LearningTest, AnAbandonedGameTakesItsResultFromTheNewestScore) {
  struct Case {
    uint16_t newest;
    int16_t code;
  };
  // 1000 below level is a loss and 1000 above a win, 384 above counts as a draw, and the odd value
  // 1001 above is a special score that also gives a draw.
  const Case cases[] = {{0x8000 - 1000, -3}, {0x8000 + 1000, 3}, {0x8000 + 384, 0}, {0x8000 + 1001, 0}};
  int written = 0;
  for (const Case& c : cases) {
    play_from_start(kGame);
    computer_white(c.newest);
    learn_from_game(kLearnAbandonedGame);
    const auto r = records(1);
    // The file is not cleared between cases, so each case adds one record to learn.001.
    ASSERT_EQ(r.size(), static_cast<size_t>(++written)) << c.newest;
    EXPECT_EQ(r.back().code, c.code) << "score " << c.newest << (c.newest & 1 ? " (a special score)" : "");
  }
}

TEST_F(LearningTest, NothingIsLearntWithoutTheComputersScoresOrWhenTheResultWasExpected) {
  play_from_start(kGame);
  // With no search scores recorded, learn_from_game writes nothing.
  learn_from_game(3);
  EXPECT_TRUE(records(1).empty()) << "no search scores";
  computer_white(0x8000);
  // A learned move played within the game's last three plies that predicted a win.
  learned_move_ply = 14;
  // A result above 10000 stands for a strong win here, and ply 14 lies within the last three plies
  // of this sixteen-ply game.
  learned_move_result = 10005;
  learn_from_game(3);
  EXPECT_TRUE(records(1).empty()) << "a win that was expected";
  learn_from_game(0);
  EXPECT_EQ(records(1).size(), 1u) << "a draw disagrees";
  // Ply 8 is too far from the end for the prediction to count, so the win is learnt again.
  learned_move_ply = 8;
  learn_from_game(3);
  EXPECT_EQ(records(1).size(), 2u) << "the learned move lies too far before the end";
}

TEST_F(LearningTest, AMissingBooksDirectorySkipsLearningAndTellsTheUserOnce) {
  std::filesystem::remove_all(dir.path() / "BOOKS");
  play_from_start(kGame);
  computer_white(0x8000);
  learn_from_game(-3);
  // The second call must not raise a second alert for the same missing directory.
  learn_from_game(-3);
  ASSERT_EQ(control_ui_record().alerts.size(), 1u);
  EXPECT_EQ(control_ui_record().alerts[0].message, 76);
  // The file name is reported in lower case with a backslash separator.
  EXPECT_EQ(control_ui_record().alerts[0].text1, "books\\learn.001");
}

TEST_F(LearningTest, LearnedResultsOfStrongAndWeakRecords) {
  struct Case {
    const char* what;
    int code;
    uint32_t strength;
    int32_t result;
  };
  // Weak records count when the thinking behind them is at most hint x speed x 5 / 10 = 5000.
  const Case cases[] = {
      {"a win", 3, 9000, 10000 + 15 + 1},
      {"a loss", -3, 9000, -10000 - 9 - 1},
      {"a draw", 0, 9000, 10000 + 2},
      {"a weak win", 3, 5000, 15 + 1},
  };
  for (const Case& c : cases) {
    // The directory is recreated so each case finds only its own record.
    std::filesystem::remove_all(dir.path() / "BOOKS");
    dir.make_dir("BOOKS");
    record_after_e4(c.code, c.strength);
    load_learning_file(1);
    EXPECT_EQ(score_learned_move(board_state().position_key[0]).result, c.result) << c.what;
    // Flipping one key bit finds nothing, so lookups match the whole key and not just part of it.
    EXPECT_EQ(score_learned_move(board_state().position_key[0] ^ 0x100).result, kNoLearnedResult);
  }
}

TEST_F(LearningTest, TheStrengthLimitIsComputedIn64Bits) {
  // 1000 s x 10,000,000 x 5 passes 2^32: a record of 4,000,000,000 is still weak thinking.
  time_budget.seconds_hint = 1000;
  benchmark_speed = 10000000;
  record_after_e4(3, 4000000000u);
  load_learning_file(1);
  // 16 is the weak-win result from the table above, 15 + 1 with no 10000 added.
  EXPECT_EQ(score_learned_move(board_state().position_key[0]).result, 16);
}

TEST_F(LearningTest, TrendAndAverageOfTheRecordedScores) {
  // Scores falling from +1.00 to -1.00 over the next moves.
  std::vector<uint16_t> falling;
  // The scores run from 0x8000 + 768 down to 0x8000 + 768 - 1530, 170 less each entry.
  for (int i = 0; i < 10; ++i) falling.push_back(static_cast<uint16_t>(0x8000 + 768 - 170 * i));
  record_after_e4(-3, 9000, falling);
  load_learning_file(1);
  const LearnedDetail d = score_learned_move(board_state().position_key[0]);
  EXPECT_EQ(d.trend, -5);
  // Ten evenly falling values average to the midpoint of the first and last, 768 - 765 = 3 above
  // level.
  EXPECT_EQ(d.average, static_cast<uint16_t>(0x8000 + 768 - 170 * 9 / 2));
}

TEST_F(LearningTest, LearnedBookWeights) {
  BookEntry e4;
  e4.move = pack_move(coordinate("e2e4"));
  // With no learned root moves the book weight comes back unchanged.
  EXPECT_EQ(learned_book_weight(e4, 1000, 0), 1000u) << "no learned data";
  struct Case {
    const char* what;
    int32_t value;
    uint16_t score;
    int plies;
    uint32_t weight, expect;
  };
  const Case cases[] = {
      {"a weak loss, move 1", -3, 0, 0, 1000, 969},
      {"a strong win, move 1", 10016, 0, 0, 1000, 1249},
      {"a strong loss with a bad score, move 5", -10012, 30000, 8, 1000, 80},
      {"a level result and score", 0, 0x8000 + 100, 0, 1000, 1000},
      {"never below 1", -10012, 30000, 8, 0, 1},
  };
  for (const Case& c : cases) {
    // One learned root move for e2e4 is installed per case, with its result value and recorded
    // score.
    learned_root_move_count = 1;
    learned_root_moves[0] = LearnedRootMove{coordinate("e2e4"), c.value, c.score, {}};
    EXPECT_EQ(learned_book_weight(e4, c.weight, c.plies), c.expect) << c.what;
  }
}

// ---------------------------------------------------------------- test runs
class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    // Test positions are read through the game-record code, which needs the engine board linked to
    // it.
    link_engine_board_to_game_records();
    reset_control_ui();
    suite_kind = 0;
    controller_flags = ControllerFlags{};
  }
  void TearDown() override {
    // Detaching the test text keeps later tests from reading this fixture's positions.
    testpos_detach();
    suite_kind = 0;
    controller_flags = ControllerFlags{};
  }
  // A test file of n positions (all the same position, solution e2e4) with a header.
  static std::string test_file(int n, const std::string& header) {
    std::string text = std::to_string(n) + " " + header + "\r\n";
    for (int i = 0; i < n; ++i)
      text += "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w e2e4 " + std::string(i % 2 ? "01 T     " : "02       ") + "\r\n";
    return text;
  }
  test_support::TempGameDir dir;
};

TEST_F(SuiteTest, PositionSelection) {
  testpos_attach_text(test_file(7, "BT=2000 short"));
  suite_kind = 1;
  // Suite kind 1 with seven positions fills every suite entry in order, wrapping round after the
  // seventh.
  ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
  for (int i = 0; i < kSuiteEntries; ++i)
    EXPECT_EQ(suite_table[i].position, i % 7 + 1) << "in order, never position 0 (the start)";

  testpos_attach_text(test_file(130, "BT=2500 Random"));
  ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
  std::set<int32_t> drawn;
  for (const SuiteEntry& e : suite_table) {
    EXPECT_GE(e.position, 1);
    EXPECT_LE(e.position, 130);
    drawn.insert(e.position);
  }
  // Thirty entries drawn from 130 must all differ.
  EXPECT_EQ(drawn.size(), 30u) << "no position twice";

  testpos_attach_text(test_file(40, "no base rating"));
  // A header without a BT= base rating rejects the file, and the suite kind is reset to 0.
  EXPECT_EQ(select_suite_positions(), kVerbNewGame);
  EXPECT_EQ(suite_kind, 0);
}

TEST_F(SuiteTest, TheRatingCountsUnsolvedAndSkippedPositionsAs900Seconds) {
  testpos_attach_text(test_file(30, "BT=2630 test"));
  suite_kind = 1;
  ASSERT_EQ(select_suite_positions(), kVerbAfterMove);
  int64_t seconds = 0;
  for (int i = 0; i < kSuiteEntries; ++i) {
    ASSERT_NE(testpos_read(suite_table[i].position), nullptr);
    // Every third position gets the wrong move d2d4, so it counts as unsolved.
    Move played = coordinate(i % 3 == 2 ? "d2d4" : "e2e4");
    pv_move_list[0] = played;
    // 18 ticks make a second here, so entry i is solved after i seconds.
    best_move_change_ticks = 18 * i;
    const bool skip = i % 5 == 4;
    const ActionVerb v = record_suite_result(skip ? nullptr : &played);
    EXPECT_EQ(v, i + 1 < kSuiteEntries ? kVerbAfterMove : kVerbSuiteResults) << i;
    // Entry 1 adds 1 second, entry 2 (wrong move) and entry 4 (skipped) add 900 each.
    seconds += (!skip && i % 3 != 2) ? i : 900;
  }
  const SuiteResults r = suite_results();
  ASSERT_EQ(r.lines.size(), 30u);
  EXPECT_EQ(r.lines[1], "   2 e2e4   1");
  EXPECT_EQ(r.lines[2], "   3 d2d4 900");
  EXPECT_EQ(r.lines[4], "   5 ---- 900");
  // The rating is the base less the average seconds per position, truncated by integer division.
  EXPECT_EQ(r.rating, 2630 - seconds / 30);
  show_suite_results();
  ASSERT_EQ(control_ui_record().forms.size(), 1u);
  EXPECT_EQ(control_ui_record().forms[0].form, kFormSuiteResults);
}

TEST_F(SuiteTest, TheSuiteResRunCountsItsLinesAndEndsAtTheEndOfItsFile) {
  testpos_attach_text(test_file(3, "three"));
  dir.write("SUITE.RES", "12\nx\n");
  // The existing file has two lines, so the run resumes after position 2.
  count_suite_results();
  EXPECT_EQ(suite_position_number, 2u);
  controller_flags.suite_from_results = 1;
  EXPECT_EQ(next_test_position(), kVerbAfterMove);
  EXPECT_EQ(suite_position_number, 3u);
  ASSERT_NE(testpos_read(3), nullptr);
  pv_move_list[0] = coordinate("e2e4");
  // 18 x 7 ticks is written as 7 seconds.
  best_move_change_ticks = 18 * 7;
  append_suite_result(coordinate("e2e4"));
  append_suite_result(coordinate("d2d4"));
  // Old lines keep their endings; new ones end in CRLF, with x for the wrong move d2d4.
  EXPECT_EQ(dir.read("SUITE.RES"), "12\nx\n7\r\nx\r\n");
  EXPECT_EQ(next_test_position(), kVerbNewGame) << "past the last position";
  // Running past the last of three positions starts a new game and clears the resume flag.
  EXPECT_EQ(controller_flags.suite_from_results, 0);
}

// ---------------------------------------------------------------- mended faults
TEST(DrawSetting, TheDefaultIsAnEntryOfItsTable) {
  const uint16_t d = default_profile().draw_setting;
  bool found = false;
  for (int i = 0; i < 9; ++i) found = found || kDrawSettingTable[i] == d;
  EXPECT_TRUE(found) << std::hex << d;
  // The default index must select the very setting stored in the default profile.
  EXPECT_EQ(d, kDrawSettingTable[kDefaultDrawSetting]);
}

TEST(RatedGameFault, AProvisionalLossIsTakenBackWithTheRatingItCharged) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  full_strength = 0;
  strength_rating = 1800;
  performance_sum = 5000;
  rated_game_count = 3;
  charge_provisional_loss();
  // The provisional loss charges the strength rating less 400: 1800 - 400 = 1400.
  EXPECT_EQ(performance_sum, 5000 + 1800 - 400);
  strength_rating = 2400;  // the strength changes during the game
  update_performance_rating(kPerformanceTakeBackLoss);
  // Taking the loss back removes the 1400 charged, not 2400 - 400, so the sum returns to 5000 and
  // the game count stays at 3.
  EXPECT_EQ(performance_sum, 5000);
  EXPECT_EQ(rated_game_count, 3);
  // Restores the strength and rating globals changed above for later tests.
  apply_profile(default_profile());
}

TEST(StyleDuringSearch, AStyleChosenWhileTheSearchRunsIsKept) {
  init_engine_tables();
  ASSERT_GT(search_fixture::prepare("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"), 0);
  // Static so the captureless callback can read and set it.
  static bool changed;
  changed = false;
  search_fixture::depth_limit = 3;
  // After the first completed iteration the style is changed once, while the search is still
  // running.
  search_interfaces.time_up_after_iteration = [] {
    if (!changed) {
      changed = true;
      style_weights.weights[43] = 128;  // development at half
      apply_style_scaling();
    }
    return search_fixture::stop_after_depth();
  };
  think(root_ply_record());
  // The headless interfaces are put back so later searches get no style change.
  search_interfaces = headless_search_interfaces();
  EXPECT_TRUE(changed);
  // The weight set mid-search must still hold after think returns, scaled by the first strength
  // factor out of 256.
  EXPECT_EQ(eval_weights.development, 128 * strength_factors[0] / 256);
  reset_style_to_defaults();
  apply_style_scaling();
}

}  // namespace
