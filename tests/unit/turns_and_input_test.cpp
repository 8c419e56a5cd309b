// The turns and the input poll: the no-search choice, draw offers and claims, resignation, the
// draw rules at commit, the typed-key ring, the time-forfeit test and the ponder hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/input_poll.h"
#include "control/menu_commands.h"
#include "control/menu_state.h"
#include "control/profile_settings.h"
#include "control/startup.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/search.h"
#include "control/game_record_link.h"
#include "support/control_fixture.h"
#include "support/squares.h"
#include "ui/layout.h"
#include "ui/ui_services.h"
#include "control/playing_style.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/hash_tables.h"
#include "engine/make_move.h"
#include "engine/evaluation_state.h"
#include "engine/search_report.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "games/rules_fen.h"
#include "platform/platform.h"
#include "system/game_clock.h"
#include "system/random.h"
#include "ui/board_view.h"
#include <utility>

namespace {

constexpr uint16_t kFormResign = 51;
constexpr uint16_t kFormDrawClaim = 29;

class TurnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    StartNewControlGame();
    draw_setting = 0x8010;
    play_to_the_end = 0;
    prepare();
  }
  void TearDown() override {
    // Leave the shared state as the other tests expect it.
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    controller_flags = ControllerFlags{};
    pondering = false;
    engine_interruptible = false;
    game_clock_side = 0;
    setup_flag = 0;
    reset_game();
    reset_style_to_defaults();
    apply_style_scaling();
    rated_game = 0;
    unhook_clock_interrupt();
    platform::shutdown();
  }

  // Puts a FEN on the board and in the game as its start, prepares the game root.
  void start_from(const std::string& fen) {
    ASSERT_NO_FATAL_FAILURE(StartGameFrom(fen, &root_));
  }
  int prepare() { return PrepareGameRoot(&root_); }
  // Commits a coordinate move as the controller does (the side to move changes).
  void play(const char* text) { PlayGameMove(text, &root_); }
  int ply() { return key_history_ply(); }
  void set_form_exit(int form, int exit) {
    control_ui_record().form_exits.emplace_back(form, exit);
  }
  std::vector<int> alert_messages() {
    std::vector<int> out;
    for (const auto& a : control_ui_record().alerts) out.push_back(a.message);
    return out;
  }

  PlyRecord* root_ = nullptr;
};

// ---------------------------------------------------------------- no-search levels
TEST_F(TurnsTest, NoSearchLevelChoosesByLevel) {
  prepare();
  int count = 0;
  while (ordered_root_list[count]) ++count;
  ASSERT_EQ(count, 20);
  program_srand(7);
  struct Case {
    int level;
    double first_share_min, first_share_max;  // share of draws that give the best move
  };
  // Level L takes the best move when L - 1 > r (r uniform 0-8), else a uniform move.
  const Case kCases[] = {{10, 1.0, 1.0}, {1, 0.0, 0.12}, {5, 0.40, 0.56}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    controller_flags.no_search_level = static_cast<uint8_t>(c.level);
    std::map<Move, int> seen;
    const int kDraws = 3000;
    for (int i = 0; i < kDraws; ++i) ++seen[choose_no_search_move(root_)];
    const double first = static_cast<double>(seen[ordered_root_list[0]]) / kDraws;
    EXPECT_GE(first, c.first_share_min);
    EXPECT_LE(first, c.first_share_max);
    if (c.level == 1) {
      // Uniform: every legal move comes up about as often as the others.
      EXPECT_EQ(seen.size(), 20u);
      for (const auto& [move, n] : seen) {
        EXPECT_GT(n, kDraws / 20 / 2);
        EXPECT_LT(n, kDraws / 20 * 2);
      }
    }
  }
}

// ---------------------------------------------------------------- draw offers
TEST_F(TurnsTest, DrawOfferIsAcceptedOnlyForRealDrawsAfterFortyPlies) {
  struct Case {
    const char* name;
    bool from_setup;
    uint16_t score;  // the computer's score
    int result;
    int message;
  };
  const Case kCases[] = {
      {"level score, game start", false, 0x8000, 0, 17},
      {"special draw score, game start", false, 0x8001, 0, 17},
      {"special draw score, set-up game", true, 0x8001, 3, 16},
      {"worse than the setting by more than 770", true, 0x8010 - 771, 3, 16},
      {"worse by exactly 770", true, 0x8010 - 770, 0, 17},
      {"forced mate for the computer", true, 0xFFE1, 0, 149},
      {"clearly winning", true, 36620, 0, 149},
      {"the computer is mated", true, 0x0021, 3, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    setup_flag = c.from_setup ? 1 : 0;
    control_ui_record().alerts.clear();
    controller_flags.draw_offer_pending = 1;
    EXPECT_EQ(answer_draw_offer(c.score), c.result);
    EXPECT_EQ(controller_flags.draw_offer_pending, 0);
    EXPECT_EQ(alert_messages(), std::vector<int>{c.message});
  }
  setup_flag = 0;
}

TEST_F(TurnsTest, DrawOfferAfterFortyPliesOfAGame) {
  start_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  // The rook never stands on the same square twice: no position repeats.
  const char* kWhite[] = {"a1a2", "a2a3", "a3a4", "a4a5", "a5a6", "a6b6", "b6b5", "b5b4",
                          "b4b3", "b3b2", "b2b1", "b1c1", "c1c2", "c2c3", "c3c4", "c4c5",
                          "c5c6", "c6c7", "c7b7", "b7a7", "a7a8"};
  const char* kBlack[] = {"e8d8", "d8e8"};
  for (int i = 0; i < 20; ++i) {
    play(kWhite[i]);
    ASSERT_EQ(game_state, kGamePlaying) << i;
    play(kBlack[i % 2]);
    ASSERT_EQ(game_state, kGamePlaying) << i;
  }
  setup_flag = 0;  // as in a game from the start position
  ASSERT_EQ(ply(), 40);
  EXPECT_EQ(answer_draw_offer(0x8001), 0);
  play(kWhite[20]);
  EXPECT_EQ(answer_draw_offer(0x8001), 3);
}

// ---------------------------------------------------------------- resignation
TEST_F(TurnsTest, ResignationNeedsThreeLosingScoresAndAsks) {
  const uint16_t kLosing = 9669, kLosingTop = 27377, kNotLosing = 27378;
  set_form_exit(kFormResign, 1);
  resign_count = 0;
  EXPECT_EQ(check_resignation(kLosing), 0);
  EXPECT_EQ(check_resignation(kLosingTop), 0);
  EXPECT_EQ(check_resignation(kNotLosing), 0);  // resets the count
  EXPECT_EQ(resign_count, 0);
  EXPECT_EQ(check_resignation(kLosing), 0);
  EXPECT_EQ(check_resignation(kLosing), 0);
  EXPECT_EQ(check_resignation(kLosing), kGameComputerResigned);

  // Declined: no question for ten moves.
  control_ui_record().form_exits.clear();
  set_form_exit(kFormResign, 2);
  resign_count = 2;
  EXPECT_EQ(check_resignation(kLosing), 0);
  EXPECT_EQ(draw_question_holdoff, 10);
  EXPECT_EQ(check_resignation(kLosing), 0);
  EXPECT_EQ(resign_count, 0);
}

TEST_F(TurnsTest, ComputerNeverResignsOutsideHumanGames) {
  set_form_exit(kFormResign, 1);
  struct Case {
    const char* name;
    uint8_t white, black;
    uint8_t level;
    uint8_t to_the_end;
  };
  const Case kCases[] = {
      {"computer against computer", kPlayerComputer, kPlayerComputer, 0, 0},
      {"against the link peer", kPlayerLink, kPlayerComputer, 0, 0},
      {"at a no-search level", kPlayerHuman, kPlayerComputer, 3, 0},
      {"playing to the end", kPlayerHuman, kPlayerComputer, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    player_kind[0] = c.white;
    player_kind[1] = c.black;
    controller_flags.no_search_level = c.level;
    play_to_the_end = c.to_the_end;
    resign_count = 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(check_resignation(10000), 0);
  }
  play_to_the_end = 0;
}

// ---------------------------------------------------------------- draw claims
TEST_F(TurnsTest, DrawClaimRules) {
  set_form_exit(kFormDrawClaim, 1);
  // Before ply 80 nobody is asked.
  EXPECT_EQ(ask_draw_claim(), 0);
  board_state().key_history_index = 80;
  EXPECT_EQ(ask_draw_claim(), 3);
  player_kind[0] = player_kind[1] = kPlayerComputer;
  EXPECT_EQ(ask_draw_claim(), 0);
  player_kind[0] = player_kind[1] = kPlayerHuman;
  EXPECT_EQ(ask_draw_claim(), 0);
  player_kind[1] = kPlayerComputer;
  control_ui_record().form_exits.clear();
  set_form_exit(kFormDrawClaim, 2);
  EXPECT_EQ(ask_draw_claim(), 0);
  EXPECT_EQ(draw_question_holdoff, 10);
  set_form_exit(kFormDrawClaim, 1);
  EXPECT_EQ(ask_draw_claim(), 0);  // held off
  board_state().key_history_index = 0;
}

// ---------------------------------------------------------------- commit rules
TEST_F(TurnsTest, FiftyMoveRuleAndRecordAtCommit) {
  start_from("4k3/8/8/8/8/8/8/R3K3 w - - 98 80");
  play("a1a2");
  EXPECT_EQ(game_state, kGamePlaying);
  play("e8d8");
  EXPECT_EQ(game_state, kGameFiftyMoves);
  EXPECT_EQ(ply_count, 2);
}

TEST_F(TurnsTest, ThreefoldRepetitionNeedsTheThirdOccurrence) {
  const char* kMoves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"};
  for (const char* m : kMoves) {
    play(m);
    EXPECT_EQ(game_state, kGamePlaying) << m;
  }
  play("f6g8");
  EXPECT_EQ(game_state, kGameRepetition);
}

// ---------------------------------------------------------------- typed keys
TEST_F(TurnsTest, OnlyTheLastFourTypedCharactersFormAMove) {
  Move move = 0;
  for (char c : std::string("zze2")) EXPECT_EQ(typed_key(c, &move), 0);
  EXPECT_EQ(typed_key('e', &move), 0);           // "e2e" + older characters: not yet
  EXPECT_EQ(typed_key('4', &move), kVerbCommitMove);  // "e2e4"
  EXPECT_EQ(move_to_text(move), std::string("e2e4"));
  // The ring was consumed: three more characters are not a move.
  for (char c : std::string("d2d")) EXPECT_EQ(typed_key(c, &move), 0);
  // Escape forgets them.
  reset_key_ring();
  EXPECT_EQ(typed_key('4', &move), 0);
  // An illegal move is ignored, and more characters than the ring holds wrap around.
  for (char c : std::string("a1a8b1b8c1c8")) EXPECT_EQ(typed_key(c, &move), 0);
  for (char c : std::string("g1f")) EXPECT_EQ(typed_key(c, &move), 0);
  EXPECT_EQ(typed_key('3', &move), kVerbCommitMove);
  // Nothing is taken once the game has ended, or without an out pointer.
  for (char c : std::string("e2e")) typed_key(c, &move);
  EXPECT_EQ(typed_key('4', nullptr), 0);
  game_state = kGameCheckmate;
  for (char c : std::string("e2e4")) EXPECT_EQ(typed_key(c, &move), 0);
  game_state = kGamePlaying;
}

int printer_opened = 0;
TEST_F(TurnsTest, LinkSequenceInAnyCaseOpensThePrintedLink) {
  printer_opened = 0;
  controller_hooks.printer_link_open = [] { ++printer_opened; };
  Move move = 0;
  for (char c : std::string("Q7wX")) EXPECT_EQ(typed_key(c, &move), 0);
  EXPECT_EQ(printer_opened, 1);
  for (char c : std::string("q7wx")) typed_key(c, &move);
  EXPECT_EQ(printer_opened, 2);
}

TEST_F(TurnsTest, KeysReachTheRingThroughThePoll) {
  platform::headless::push_text("e2e4");
  Move move = 0;
  int verb = 0;
  for (int i = 0; i < 200 && !verb; ++i) {
    platform::wait_for_interrupt();
    if (tick_flag) verb = poll_input(&move);
  }
  EXPECT_EQ(verb, kVerbCommitMove);
  EXPECT_EQ(move_to_text(move), std::string("e2e4"));
}

// ---------------------------------------------------------------- time forfeit
TEST_F(TurnsTest, TimeForfeitUsesTheSideWhoseClockRuns) {
  rated_game = 1;
  forfeit_limit = 100;
  used_ticks[0] = 50;
  used_ticks[1] = 500;
  game_clock_side = 0;
  set_side_to_move(1);  // the engine's side bit as while pondering
  Move move = 0;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(poll_input(&move), 0);
  EXPECT_EQ(game_state, kGamePlaying);
  used_ticks[0] = 101;
  int verb = 0;
  for (int i = 0; i < 20 && !verb; ++i) verb = poll_input(&move);
  EXPECT_EQ(verb, kVerbAfterMove);
  EXPECT_EQ(game_state, kGameLostOnTime);
  rated_game = 0;
  forfeit_limit = 0;
  used_ticks[0] = used_ticks[1] = 0;
}

// ---------------------------------------------------------------- the ponder hit
TEST_F(TurnsTest, PonderHitGoesThroughTheCommitRules) {
  // Fifty-move count at 99 after White's move: Black's predicted quiet reply ends the game.
  start_from("4k3/8/8/8/8/8/8/R3K3 w - - 98 80");
  play("a1a2");
  ASSERT_EQ(game_state, kGamePlaying);
  ASSERT_EQ(game_clock_side, 1);
  // Black is the human; the engine ponders on the predicted reply e8d8.
  player_kind[0] = kPlayerComputer;
  player_kind[1] = kPlayerHuman;
  predicted_reply = make_move_word(cell_offset(4, 7), cell_offset(3, 7));
  platform::headless::push_text("e8d8");
  platform::headless::set_nodes_per_ms(1);
  install_input_poll();
  install_time_interfaces();
  Move answer = 0;
  const ActionVerb verb = human_turn(&answer, root_);
  EXPECT_EQ(verb, kVerbAfterMove);
  EXPECT_EQ(game_state, kGameFiftyMoves);
  EXPECT_EQ(ply_count, 2);
  EXPECT_FALSE(pondering);
}

// A predicted reply that gives check (here one that mates, where no ponder search runs, and
// one that does not, where the entered move stops the search) is taken back in full when the
// user plays another move: the position and the game go on from the real move.
TEST_F(TurnsTest, PonderMissOnACheckingReplyRestoresTheBoard) {
  struct Case {
    const char* fen;
    const char* predicted;  // from-to; a pawn reaching the last rank makes a queen
    const char* typed;
    const char* piece_square;  // where the predicted move's piece must stand again
    const char* emptied;       // where it must not
  };
  const Case cases[] = {
      {"8/P7/7P/8/8/8/kPK5/8 w - - 1 2", "a7a8", "h6h7", "a7", "a8"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "e1e2", "a1", "a8"},
  };
  auto cell = [](const char* s) { return cell_offset(s[0] - 'a', s[1] - '1'); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    start_from(c.fen);
    const uint16_t mover = cell_piece(cell(c.piece_square));
    predicted_reply = make_move_word(cell(c.predicted), cell(c.predicted + 2));
    if (mover & kPcPawn) predicted_reply |= kMovePromotion;
    platform::headless::push_text(c.typed);
    platform::headless::set_nodes_per_ms(1);
    install_input_poll();
    install_time_interfaces();
    Move answer = 0;
    const ActionVerb verb = human_turn(&answer, root_);
    EXPECT_EQ(verb, kVerbCommitMove);
    EXPECT_EQ(answer & kMoveSquaresMask, make_move_word(cell(c.typed), cell(c.typed + 2)) & kMoveSquaresMask);
    EXPECT_EQ(pondering, false);
    EXPECT_EQ(cell_piece(cell(c.piece_square)), mover);
    EXPECT_EQ(cell_piece(cell(c.emptied)), 0);
    ASSERT_NO_FATAL_FAILURE(play(c.typed));
    EXPECT_EQ(game_state, kGamePlaying);
    EXPECT_EQ(cell_piece(cell(c.piece_square)), mover);
  }
}

std::vector<uint32_t> redrawn_panels;
void record_redraw(uint32_t mask, int) { redrawn_panels.push_back(mask); }

TEST_F(TurnsTest, PonderHitDuringTheSearchTakesOverThePonderRoot) {
  // The predicted reply arrives while the engine ponders: the search's ponder-hit test takes
  // the move into the game, the ponder root's listed moves replace the old position's, the
  // move list panel is drawn again, and the search goes on to the computer's answer.
  // After the reply the pinned knight's moves are listed; before it Black has none.
  start_from("4k3/8/8/8/4r3/8/4N3/R3K3 w - - 0 1");
  play("a1a2");
  ASSERT_EQ(game_clock_side, 1);
  player_kind[0] = kPlayerComputer;
  player_kind[1] = kPlayerHuman;
  predicted_reply = make_move_word(cell_offset(4, 7), cell_offset(5, 7));
  std::vector<Move> before(listed_root_moves, listed_root_moves + kMaxListedRootMoves + 1);
  platform::headless::push_text("e8f8");
  platform::headless::set_nodes_per_ms(1);
  install_input_poll();
  install_time_interfaces();
  redrawn_panels.clear();
  const auto saved_redraw = ui_services().redraw_panels;
  ui_services().redraw_panels = record_redraw;
  Move answer = 0;
  const ActionVerb verb = human_turn(&answer, root_);
  ui_services().redraw_panels = saved_redraw;
  EXPECT_EQ(verb, kVerbCommitMove);
  EXPECT_EQ(game_state, kGamePlaying);
  EXPECT_EQ(ply_count, 2);
  EXPECT_EQ(game_clock_side, 0);
  EXPECT_FALSE(pondering);
  EXPECT_FALSE(pondering);
  EXPECT_NE(std::find(redrawn_panels.begin(), redrawn_panels.end(), 1u << kPanelMoveList),
            redrawn_panels.end());
  // The answer is White's move in the position after the reply, without a second search.
  ASSERT_NE(answer, 0u);
  EXPECT_NE(find_move(answer), nullptr);
  // The listed moves are those of the new game root.
  std::vector<Move> taken(listed_root_moves, listed_root_moves + kMaxListedRootMoves + 1);
  EXPECT_NE(taken, before);
  prepare();
  std::vector<Move> fresh(listed_root_moves, listed_root_moves + kMaxListedRootMoves + 1);
  EXPECT_EQ(taken, fresh);
}

}  // namespace

// ---------------------------------------------------------------- root ordering and the lists
namespace {
constexpr auto sq = test_support::square_cell;
int list_length(const Move* list) {
  int n = 0;
  while (list[n]) ++n;
  return n;
}
}  // namespace

TEST_F(TurnsTest, RootListsForTheDisplay) {
  // The knight on e2 is pinned; Ra8 gives check, Ra2 does not.
  start_from("4k3/8/8/8/4r3/8/4N3/R3K3 w - - 0 1");
  const int n = list_length(ordered_root_list);
  ASSERT_GT(n, 0);
  // The move list panel's copy follows the root order and carries the display marks.
  EXPECT_EQ(shown_move_count, n);
  EXPECT_EQ(book_candidate_count, 0);
  ASSERT_EQ(list_length(book_candidates), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(book_candidates[i] & ~Move{0x0C}, ordered_root_list[i]) << i;
    EXPECT_NE(move_term_records[i].score, 0) << i;
  }
  bool saw_check = false;
  for (int i = 0; i < n; ++i) {
    const Move m = ordered_root_list[i];
    if (move_from_cell(m) == sq("a1") && move_to(m) == sq("a8")) {
      EXPECT_TRUE(book_candidates[i] & 0x04) << "Ra8+ is marked a check";
      saw_check = true;
    }
    if (move_from_cell(m) == sq("a1") && move_to(m) == sq("a2")) {
      EXPECT_FALSE(book_candidates[i] & 0x04);
    }
  }
  EXPECT_TRUE(saw_check);
  // The pinned knight has no legal move, but the display's second list shows where it goes.
  EXPECT_EQ(count_moves_from(sq("e2")), 0);
  EXPECT_EQ(count_listed_moves_from(sq("e2")), 6);
  EXPECT_EQ(count_listed_moves_from(sq("a1")), 0) << "legal moves are not in the second list";
  for (const Move* m = listed_root_moves; *m; ++m) EXPECT_EQ(find_move(*m), nullptr);
}

TEST_F(TurnsTest, AllRootMovesLosing) {
  const struct {
    const char* fen;
    bool losing;
  } kCases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
      {"r2qk2r/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/R2QK2R b - - 0 1", true},
      {"R2QK2R/8/8/8/8/8/8/4k3 w - - 0 1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fen);
    start_from(c.fen);
    EXPECT_EQ(controller_flags.all_root_moves_losing != 0, c.losing);
  }
}

TEST_F(TurnsTest, NoSearchLevelOrdersWithoutTheFlagAdjustments) {
  // A check is pulled to the front only when the computer searches.
  const char* kFen = "4k3/8/8/8/8/8/1PPP4/R3K3 w - - 0 1";
  start_from(kFen);
  const Move searched_first = ordered_root_list[0];
  controller_flags.no_search_level = 5;
  start_from(kFen);
  const Move level_first = ordered_root_list[0];
  EXPECT_EQ(move_to(searched_first), sq("a8")) << "Ra8+ first";
  EXPECT_NE(move_to(level_first), sq("a8"));
}

TEST_F(TurnsTest, KeyDumpShowsTheOrderingScores) {
  // Nc7+ forks the king and the rook: a check with a threat, so the hanging count moves it.
  const char* kFen = "r3k3/8/8/1N6/8/8/6PP/6K1 w - - 0 1";
  start_from(kFen);
  ASSERT_EQ(move_to(ordered_root_list[0]), sq("c7"));
  const int n = list_length(ordered_root_list);
  evaluate_root_move(ordered_root_list[0], root_);
  const uint32_t flags = eval_flags;
  const int hanging = hanging_total;
  ASSERT_TRUE(flags & 0x80);
  ASSERT_GT(hanging, 0);
  const int expected = move_term_records[0].score - 7680 - ((flags & 0x10) ? 256 : 0) -
                       ((flags & 0x20) ? 384 : 0) - 64 * hanging + 768;

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  analysis_file = f;
  controller_flags.key_dump = 1;
  start_from(kFen);
  controller_flags.key_dump = 0;
  analysis_file = nullptr;
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  // The position key, then one line per root move.
  std::vector<std::string> lines;
  for (size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
    lines.push_back(text.substr(p, q - p));
  ASSERT_EQ(static_cast<int>(lines.size()), n + 1);
  EXPECT_EQ(lines[0].size(), 4u);
  char first[8];
  std::snprintf(first, sizeof first, " %04X", static_cast<unsigned>(expected & 0xFFFF));
  EXPECT_EQ(lines[1], first);
}

// ---------------------------------------------------------------- the poll's menu bar and idle work
namespace poll_menu {

int tracked = 0, enabled_items = 0, hot_key_asked = 0;
unsigned mouse_buttons = 0;
int mouse_x = 300, mouse_y = 300;
std::vector<int> dims;
std::vector<int> cleared;
int info_redraws = 0;
bool dirty = false;

unsigned read_mouse(int* x, int* y) {
  *x = mouse_x;
  *y = mouse_y;
  return mouse_buttons;
}

}  // namespace poll_menu

class PollMenuTest : public TurnsTest {
 protected:
  void SetUp() override {
    TurnsTest::SetUp();
    using namespace poll_menu;
    tracked = enabled_items = hot_key_asked = 0;
    mouse_buttons = 0;
    mouse_x = mouse_y = 300;
    dims.clear();
    cleared.clear();
    info_redraws = 0;
    dirty = false;
    control_ui().read_mouse = read_mouse;
    control_ui().dim_palette = [](bool dim) { dims.push_back(dim); };
    control_ui().clear_square_marks = [](int repaint) { cleared.push_back(repaint); };
    control_ui().redraw_info_panels = [] { ++info_redraws; };
    control_ui().take_analysis_dirty = [] { return std::exchange(dirty, false); };
    menu_bar_links().enable_item = [](int, bool) { ++enabled_items; };
    menu_bar_links().pointer_at_bar = [](int, int y) { return y < 5; };
    menu_bar_links().track_menu = [] {
      ++tracked;
      return enabled_items > 0 ? 104 : 0;  // sound on or off, once the items are enabled
    };
  }
  void TearDown() override {
    menu_bar_links() = MenuBarLinks{};
    move_highlight_age = 0;
    last_activity = 0;
    screen_dimmed = 0;
    used_ticks[0] = used_ticks[1] = 0;
    sound_on = 1;
    TurnsTest::TearDown();
  }
  int polls(int n) {
    Move move = 0;
    int verb = 0;
    for (int i = 0; i < n && !verb; ++i) verb = poll_input(&move);
    return verb;
  }
};

TEST_F(PollMenuTest, ThePointerOnTheBarTracksTheMenuAndRunsTheChosenCommand) {
  using namespace poll_menu;
  const uint8_t sound = sound_on;
  EXPECT_EQ(polls(5), 0);
  EXPECT_EQ(tracked, 0);
  mouse_y = 2;
  EXPECT_EQ(polls(1), 0);
  EXPECT_EQ(tracked, 1);
  EXPECT_EQ(enabled_items, kMainMenuItems) << "the items are enabled before the bar is tracked";
  EXPECT_NE(sound_on, sound) << "command 104 ran";
  EXPECT_EQ(screen_dimmed, 0);
}

TEST_F(PollMenuTest, AHotKeyChoosesTheItemOfTheCurrentBar) {
  using namespace poll_menu;
  menu_bar_links().find_hot_key_item = [](int key) {
    ++hot_key_asked;
    return key == 'L' && enabled_items > 0 ? 2 : 0;
  };
  platform::headless::push_key(0x2600);  // Alt+L
  EXPECT_EQ(polls(40), kVerbLoadGame);
  EXPECT_EQ(hot_key_asked, 1);
}

TEST_F(PollMenuTest, IdleWorkAgesTheHighlightRedrawsDirtyPanelsAndDimsThePalette) {
  using namespace poll_menu;
  move_highlight_age = 2;
  dirty = true;
  polls(10);
  EXPECT_EQ(move_highlight_age, 1);
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(info_redraws, 1);
  polls(10);
  EXPECT_EQ(move_highlight_age, 0);
  EXPECT_EQ(cleared, std::vector<int>{1}) << "the marks cleared and repainted";
  EXPECT_EQ(info_redraws, 1) << "only when marked dirty";

  used_ticks[0] = 129599;
  polls(10);
  EXPECT_TRUE(dims.empty());
  used_ticks[0] = 129600;
  polls(10);
  EXPECT_EQ(dims, std::vector<int>{1});
  polls(10);
  EXPECT_EQ(dims.size(), 1u) << "dimmed once";
  mouse_x = 310;
  polls(10);
  EXPECT_EQ(dims, (std::vector<int>{1, 0})) << "a movement restores the palette";
}
