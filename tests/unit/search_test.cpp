// The search on small positions: mates found with mate scores, a single legal move, the
// principal-variation table's rows and the stop codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/menu_state.h"
#include "engine/root_preprocessor.h"
#include "engine/search.h"
#include "games/game_record.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "support/search_fixture.h"

namespace {

std::string square_text(uint16_t cell) {
  return {static_cast<char>('a' + cell_file(cell)), static_cast<char>('1' + cell_rank(cell))};
}
bool is_move(Move m, const char* from, const char* to) {
  return square_text(move_from_cell(m)) == from && square_text(move_to(m) & 0x0F70) == to;
}

TEST(SearchMates, MatesInOneToThreeFoundWithMateScores) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int iterations;  // found within this many iterations
  };
  const Case cases[] = {
      // Mates in one.
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1", "a8", 4},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5", "f7", 4},
      // Mates in two: a quiet rook sacrifice (refuted by a null move whose mating reply was
      // cut short), then queen sacrifices.
      {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "a1", "a6", 6},
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "g3", "g6", 6},
      {"r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", "h6", "h7", 6},
      {"4k1r1/2p3r1/1pR1p3/3pP2p/3P2qP/P4N2/1PQ4P/5R1K b - - 0 1", "g4", "f3", 6},
      // Mates in three.
      {"r3q1kr/ppp5/3p2pQ/8/3PP1b1/5R2/PPP3P1/5RK1 w - - 0 1", "f3", "f8", 8},
      {"2Q2n2/2R4p/1p1qpp1k/8/3P3P/3B2P1/5PK1/r7 w - - 0 1", "c8", "f8", 8},
      {"8/6pp/3q1p2/3n1k2/1P6/3NQ2P/5PP1/6K1 w - - 0 1", "g2", "g4", 8},
  };
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(c.fen), 0) << c.fen;
    const Move best = search_fixture::search_prepared(c.iterations);
    EXPECT_TRUE(is_move(best, c.from, c.to)) << c.fen;
    char text[16];
    format_score(last_search_score, text);
    EXPECT_STREQ(text, "+99") << c.fen << " score " << std::hex << last_search_score;
    EXPECT_EQ(search_abort, kAbortStop) << "a mate ends the search: " << c.fen;
  }
}

TEST(SearchLists, NullMoveSubtreeLeavesTheListsAboveIntact) {
  // A null move's child once built its list at a pointer left from an earlier visit of the
  // ply, inside a list still searched two plies up: the moves there were overwritten and the
  // search made moves that did not fit the board (it hung in this position).
  const char* fen = "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12";
  const int legal = search_fixture::prepare(fen);
  ASSERT_GT(legal, 0);
  const EngineDataArea before = engine_area();
  std::vector<Move> root(legal);
  std::memcpy(root.data(), (root_ply_record() - 2)->next_list, sizeof(Move) * legal);
  const Move best = search_fixture::search_prepared(5);
  EXPECT_EQ(std::memcmp(before.words, engine_area().words, sizeof before.words), 0);
  std::vector<Move> after(legal);
  std::memcpy(after.data(), (root_ply_record() - 2)->next_list, sizeof(Move) * legal);
  std::sort(root.begin(), root.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(root, after) << "the root list holds the same moves";
  EXPECT_NE(std::find(root.begin(), root.end(), best), root.end());
}

TEST(SearchRoot, SingleLegalMoveStopsAfterTheFirstIteration) {
  // Black in check with one way out.
  ASSERT_EQ(search_fixture::prepare("k7/8/1K6/8/8/8/8/7R b - - 0 1"), 1);
  const Move best = search_fixture::search_prepared(10);
  EXPECT_TRUE(is_move(best, "a8", "b8") || is_move(best, "a8", "a7"));
  EXPECT_EQ(iteration_depth, 1);
}

TEST(SearchPvTable, RowsPastTheTableKeepNoLine) {
  const PvRow last_before = pv_table[kPvRows - 1];
  pv_current_row = kPvRows;  // the 64th root move
  record_pv(0, 0x12345678, true);
  pv_current_row = kPvRows - 1;
  EXPECT_EQ(std::memcmp(&last_before, &pv_table[kPvRows - 1], sizeof(PvRow)), 0);
  record_pv(kPvPlies, 0x12345678, true);  // past the last ply
  EXPECT_EQ(std::memcmp(&last_before, &pv_table[kPvRows - 1], sizeof(PvRow)), 0);
  record_pv(0, 0x00340014, true);
  EXPECT_EQ(pv_table[kPvRows - 1].line[0][0], 0x00340014u);
  EXPECT_EQ(pv_table[kPvRows - 1].length[0], 1);
  pv_current_row = -1;
}

TEST(SearchPvTrace, TracePutsBackTheRecordsAndTheBoard) {
  // The trace of the principal line makes its moves on the search's records and board: after
  // it every record (those past the traced plies too) and every board word is as before.
  const char* fens[] = {
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
      "8/6pp/3q1p2/3n1k2/1P6/3NQ2P/5PP1/6K1 w - - 0 1",
  };
  static PlyRecord records_before[kPlyRecordCount];
  for (const char* fen : fens) {
    ASSERT_GT(search_fixture::prepare(fen), 0) << fen;
    search_fixture::search_prepared(5);
    ASSERT_NE(pv_move_list[0], 0u) << fen;
    std::memcpy(static_cast<void*>(records_before), ply_base, sizeof records_before);
    const EngineDataArea board_before = engine_area();
    EXPECT_NE(trace_principal_line(root_ply_record()), 0x8000) << fen;
    EXPECT_GT(pv_trace_length, 1) << fen;
    for (int i = 0; i < kPlyRecordCount; ++i)
      EXPECT_EQ(std::memcmp(&records_before[i], &ply_base[i], sizeof(PlyRecord)), 0)
          << fen << " record " << i;
    EXPECT_EQ(std::memcmp(board_before.words, engine_area().words, sizeof board_before.words), 0)
        << fen;
  }
}

TEST(SearchThreatWords, RootHoldsTheCellsOfThePredictedReply) {
  // The root's threat words come from its child: the cells of the reply below the best move.
  const char* fens[] = {
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR w KQkq - 2 3",
      "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
  };
  for (const char* fen : fens) {
    ASSERT_GT(search_fixture::prepare(fen), 0) << fen;
    search_fixture::search_prepared(4);
    ASSERT_NE(predicted_reply, 0u) << fen;
    const PlyRecord* root = root_ply_record();
    EXPECT_EQ(root->threat_words[0], static_cast<int16_t>(move_to(predicted_reply) & 0x0F70))
        << fen;
    EXPECT_EQ(root->threat_words[1], static_cast<int16_t>(move_from_cell(predicted_reply)))
        << fen;
  }
}

TEST(SearchLeaves, DecidedEvaluationEndsTheLine) {
  // A pawn the black king cannot catch: the evaluation decides the moves that keep the race
  // won, and such a move gets no child search even where the handler asks for one.
  const uint8_t saved_setup = setup_flag;
  setup_flag = 1;  // a set-up position: the phase sees the late ending
  const int legal = search_fixture::prepare("8/8/4k3/8/3K4/4P3/8/8 w - - 0 1");
  setup_flag = saved_setup;
  ASSERT_GT(legal, 0);
  ASSERT_TRUE(board_state().phase_flags & kPhaseLateEndgame);
  search_fixture::search_prepared(8);  // a root handler that searches every move
  PlyRecord* root = root_ply_record();
  PlyRecord* child = root + 1;
  root->depth_word = 12;
  root->flag_word = 0;
  int decided = 0;
  for (Move* m = (root - 2)->next_list; *m; ++m) {
    Move probe = *m;
    const MakeResult made = make_move(&probe, root);
    evaluate_node(root, &probe, nullptr, made);
    const bool final_score = eval_state.final_score;
    unmake_move(&probe, root);
    start_search_tables(false);  // no cutoff by the table
    const uint32_t before = child->node_counter;
    uint16_t alpha = 1, opponent = 1, best = 1;
    int tried = 0;
    const int r = search_move(&alpha, &opponent, &best, m, 0, root, 0, 1, 1, &tried);
    EXPECT_NE(r, 2) << std::hex << *m;
    if (!final_score) continue;
    ++decided;
    EXPECT_EQ(child->node_counter, before) << "no child search for " << std::hex << *m;
    EXPECT_EQ(root->leaf_flag, 1) << std::hex << *m;
  }
  EXPECT_GT(decided, 0);
}

TEST(SearchLeaves, EvasionLeafHeldAtAlpha) {
  // The move made from a node in check; the cap applies only to a quiet non-checking move
  // with flag 0x04 whose target the opponent does not contest (or only with the king against
  // two of ours), and whose from cell the opponent's king does not reach unless we cover it.
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    uint32_t node_flags;
    uint32_t move_flags;
    bool capped;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x04, true},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1", "c3", 0x00, 0x04, false},  // not from check
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x84, false},  // gives check
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x44, false},  // a capture
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x08, false},  // no 0x04
      {"4k3/8/8/8/3p4/8/8/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x04, false},  // pawn contests
      {"8/8/8/8/3k4/8/1P1P4/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x04, true},  // king vs two
      {"8/8/8/8/3k4/8/1P6/1N2K3 w - - 0 1", "b1", "c3", 0x80, 0x04, false},   // king vs one
      {"8/8/8/8/8/8/1P6/k3K3 w - - 0 1", "b2", "b3", 0x80, 0x04, false},    // king takes b2
      {"8/8/8/8/8/8/1P5R/k3K3 w - - 0 1", "b2", "b3", 0x80, 0x04, true},    // b2 covered
  };
  auto cell = [](const char* name) {
    return square_to_cell((name[1] - '1') * 8 + (name[0] - 'a'));
  };
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(c.fen), 0) << c.fen;
    PlyRecord* node = root_ply_record();
    Move m = make_move_word(cell(c.from), cell(c.to));
    ASSERT_NE(make_move(&m, node), MakeResult::Refused) << c.fen;
    node->flags = c.node_flags;
    (node + 1)->flags = c.move_flags;
    eval_state.mover = kWhite;
    EXPECT_EQ(evasion_leaf_capped(node, &m), c.capped) << c.fen << " " << c.from << c.to;
    unmake_move(&m, node);
  }
}

int poll_verb = 0;
int poll_input_verb() { return poll_verb; }
bool always() { return true; }

Move entered = 0;
const Move* entered_move() { return &entered; }

TEST(SearchPonder, SearchOnAWrongGuessRecordsNoScore) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  const Move predicted = make_move_word(square_to_cell(12), square_to_cell(28));  // e2e4
  for (const bool ponder : {true, false}) {
    ASSERT_GT(search_fixture::prepare(fen), 1);
    const int n = key_history_ply();
    ASSERT_GE(n, 0);
    ASSERT_LT(n, kScoreHistorySize);
    score_history[n] = ScoreHistoryEntry{0x1234, 0};
    last_search_scores = LastSearchScores{};
    save_ponder_board(predicted, -32768, (root_ply_record() - 2)->next_list);
    entered = make_move_word(square_to_cell(1), square_to_cell(18));  // b1c3, not predicted
    pondering = ponder;
    poll_verb = kVerbMoveEntered;
    search_interfaces.input_poll = poll_input_verb;
    search_interfaces.tick_pending = always;
    search_interfaces.entered_move = entered_move;
    Move* best = think(root_ply_record());
    search_interfaces = headless_search_interfaces();
    pondering = false;
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(search_abort, kAbortMoveEntered);
    if (ponder) {
      EXPECT_EQ(score_history[n].score, 0x1234) << "nothing recorded";
      EXPECT_EQ(last_search_scores.parity_count[n & 1], 0);
    } else {
      EXPECT_EQ(score_history[n].move, *best);
      EXPECT_EQ(last_search_scores.parity_count[n & 1], 1);
    }
  }
}

TEST(SearchAbort, StopCodesKeptApart) {
  EXPECT_NE(kAbortStop, kAbortMoveEntered);
  EXPECT_NE(kAbortMoveEntered, kVerbStopSearch);
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  struct Case {
    int verb;
    int want;
  };
  for (const Case c : {Case{kVerbMoveEntered, kAbortMoveEntered},
                       Case{kVerbStopSearch, kVerbStopSearch}}) {
    ASSERT_GT(search_fixture::prepare(fen), 1);
    poll_verb = c.verb;
    search_interfaces.input_poll = poll_input_verb;
    search_interfaces.tick_pending = always;
    Move* best = think(root_ply_record());
    search_interfaces = headless_search_interfaces();
    EXPECT_NE(best, nullptr);
    EXPECT_EQ(search_abort, c.want) << "verb " << c.verb;
  }
  ASSERT_GT(search_fixture::prepare(fen), 1);
  search_interfaces.time_up_in_node = always;
  EXPECT_NE(think(root_ply_record()), nullptr);
  search_interfaces = headless_search_interfaces();
  EXPECT_EQ(search_abort, kAbortStop);
}

}  // namespace

namespace {

TEST(SearchRootBias, BookAndLearnedMoves) {
  ASSERT_GT(search_fixture::prepare("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"), 0);
  search_root_ply = root_ply_record();
  search_root_ply->flags = 0;
  const Move book = make_move_word(square_to_cell(0), square_to_cell(8));   // a1a2
  const Move other = make_move_word(square_to_cell(0), square_to_cell(16)); // a1a3
  root_book_moves[0] = book;
  root_book_moves[1] = 0;
  struct Case {
    int32_t learned;  // 0: no learned data
    int bias;  // bit 0 cleared
    bool bad;
  };
  const Case cases[] = {{0, 256, false},      {20000, 256 + 576, false}, {10000, 408, false},
                        {-5, 102, false},         {-10001, 140, true}};
  for (const Case& c : cases) {
    learned_root_move_count = c.learned ? 1 : 0;
    learned_root_moves[0] = LearnedRootMove{book, c.learned, 0, {0, 0, 0}};
    bool bad = false;
    EXPECT_EQ(root_move_bias(&book, &bad), c.bias) << c.learned;
    EXPECT_EQ(bad, c.bad) << c.learned;
  }
  learned_root_move_count = 0;
  bool bad = false;
  EXPECT_EQ(root_move_bias(&other, &bad), 0);
  // The root evaluation's threat flags add their bias outside the phase bit 0x08.
  search_root_ply->flags = 0x200;
  const uint8_t phase = board_state().phase_flags;
  board_state().phase_flags = static_cast<uint8_t>(phase & ~0x08);
  EXPECT_EQ(root_move_bias(&other, &bad), 152);
  search_root_ply->flags = 0x201;
  EXPECT_EQ(root_move_bias(&other, &bad), 76);
  board_state().phase_flags = static_cast<uint8_t>(phase | 0x08);
  EXPECT_EQ(root_move_bias(&other, &bad), 0);
  board_state().phase_flags = phase;
  root_book_moves[0] = 0;
  search_root_ply->flags = 0;
}

TEST(SearchPonder, HitOnlyOnThePredictedReply) {
  ASSERT_GT(search_fixture::prepare("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 0);
  const Move predicted = make_move_word(square_to_cell(12), square_to_cell(28));  // e2e4
  const Move other = make_move_word(square_to_cell(4), square_to_cell(3));        // e1d1
  const Move* game_moves = (root_ply_record() - 2)->next_list;
  save_ponder_board(predicted, -32768, game_moves);
  // The saved position answers the notation's questions by cell.
  EXPECT_EQ(ponder_board_piece_query(square_to_cell(12), 0), 0);  // a white pawn
  EXPECT_EQ(ponder_board_piece_query(square_to_cell(60), 0), 11);  // the black king
  EXPECT_EQ(ponder_board_piece_query(square_to_cell(20), 0), -32768);

  pondering = true;
  EXPECT_EQ(ponder_hit(nullptr), 1);
  // A move that is not one of the game position's moves stops the search and nothing more.
  const Move illegal = make_move_word(square_to_cell(12), square_to_cell(36));  // e2e5
  EXPECT_EQ(ponder_hit(&illegal), 1);
  EXPECT_TRUE(pondering);
  EXPECT_EQ(ponder_hit(&other), 1);
  EXPECT_FALSE(pondering) << "a wrong guess ends pondering";

  pondering = true;
  engine_interruptible = false;
  const EngineDataArea before = engine_area();
  EXPECT_EQ(ponder_hit(&predicted), 0);
  EXPECT_FALSE(pondering);
  EXPECT_TRUE(engine_interruptible);
  EXPECT_EQ(std::memcmp(before.words, engine_area().words, sizeof before.words), 0)
      << "the board swap for the display is undone";
  engine_interruptible = false;
}

// The menu's interrupt item reads the search's own flag: on while a search of the computer's
// turn runs, off while it ponders and after the search.
TEST(SearchPonder, MenuMayInterruptOnlyANonPonderSearch) {
  static int polls_allowed, polls_refused;
  for (const bool ponder : {false, true}) {
    SCOPED_TRACE(ponder);
    ASSERT_GT(search_fixture::prepare("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 0);
    polls_allowed = polls_refused = 0;
    search_interfaces.time_up_in_node = [] {
      ++(search_interrupt_allowed() ? polls_allowed : polls_refused);
      return false;
    };
    pondering = ponder;
    search_fixture::search_prepared(3);
    EXPECT_EQ(polls_allowed > 0, !ponder);
    EXPECT_EQ(polls_refused > 0, ponder);
    EXPECT_FALSE(search_interrupt_allowed());
  }
  pondering = false;
}

}  // namespace
