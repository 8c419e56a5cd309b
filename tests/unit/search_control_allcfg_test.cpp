// The search control: the root's status text, the root evaluation's context move, the root
// fail-high re-search, the iteration budgets and the stalemate and mate scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/board_setup.h"
#include "engine/candidate_moves.h"
#include "engine/decision_handlers.h"
#include "engine/evaluation.h"
#include "engine/evaluation_state.h"
#include "engine/move_text.h"
#include "engine/search.h"
#include "engine/search_detail.h"
#include "engine/search_interfaces.h"
#include "engine/search_report.h"
#include "engine/transposition_table.h"
#include "support/search_fixture.h"

namespace {

struct Notice {
  int kind;
  uint32_t value;
  std::string text;
};
std::vector<Notice> notices;
void record_notice(int kind, uint32_t value, const char* text) {
  notices.push_back(Notice{kind, value, text ? text : ""});
}

// Searches the prepared position for `depth` iterations with the display notices recorded.
Move search_recorded(int depth) {
  notices.clear();
  search_fixture::depth_limit = depth;
  search_interfaces.time_up_after_iteration = search_fixture::stop_after_depth;
  search_interfaces.display_notify = record_notice;
  Move* best = think(root_ply_record());
  search_interfaces = headless_search_interfaces();
  return best ? *best : 0;
}

TEST(SearchStatus, CurrentRootMoveText) {
  // Iteration 3: the release form shows the depth as one number; the others the ply limit
  // (max_search_ply - 5 = 5) and the iteration's parity. The last root move's text, with a
  // count of one digit and of two.
  const char* fens[] = {
      "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  };
  for (const char* fen : fens) {
    ASSERT_GT(search_fixture::prepare(fen), 0) << fen;
    search_recorded(3);
    std::string last;
    for (const Notice& n : notices)
      if (n.kind == kNotifyRootMove) last = n.text;
    ASSERT_FALSE(last.empty()) << fen;
    const int count = root_ply_record()->moves_generated;
    char t[8];
    coordinate_squares((root_ply_record() - 2)->next_list[count - 1], t);
    char expected[64];
    if (kBuild.release)
      std::snprintf(expected, sizeof expected, " 3/%d/%d: %s", count, count, t);
    else
      std::snprintf(expected, sizeof expected, " 5.1/%d/%d: %s ", count, count, t);
    EXPECT_EQ(last, expected) << fen;
  }
}

TEST(SearchRoot, RootEvaluationTakesTheFifthRootMoveAsContext) {
  // Eight of the ten root moves capture, so the fifth does (the evaluation marks it 0x40); the
  // position was set up, no move led to it.
  const char* fen = "k7/8/8/2ppp3/2pQp3/2ppp3/8/K7 w - - 0 1";
  const int legal = search_fixture::prepare(fen);
  ASSERT_GE(legal, 5);
  const Move* list = (root_ply_record() - 2)->next_list;
  const bool fifth_captures = (list[4] & kMoveCapture) != 0;
  search_recorded(1);
  EXPECT_EQ((root_ply_record()->flags & kFlagCapture) != 0, fifth_captures) << std::hex
                                                                            << list[4];
  EXPECT_TRUE(fifth_captures) << "the case needs a capture as the fifth root move";
}

TEST(SearchRoot, FailHighAtTheRootIsSearchedAgainAndEnds) {
  // Qxd5 wins a queen: far above the first window, so the root fails high. The re-search opens
  // the window upwards; opened downwards it would fail high on the same bound again and again.
  ASSERT_GT(search_fixture::prepare("4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1"), 0);
  const Move best = search_recorded(4);
  int fail_high = 0, after = 0;
  for (const Notice& n : notices)
    if (n.kind == kNotifyScore) {
      if (((n.value >> 16) & 3) == 1) ++fail_high;
      else if (fail_high) ++after;
    }
  EXPECT_GT(fail_high, 0) << "a fail-high report";
  EXPECT_GT(after, 0) << "the re-search reports the move's line after the fail high";
  EXPECT_EQ(coordinate_move_text(best), "d1d5");
  EXPECT_GE(completed_iteration, 4);
}

TEST(SearchBudgets, IterationBudgetsAndFactor) {
  struct Case {
    int iteration;
    uint32_t b1, b2;
  } cases[] = {{1, 4, 0}, {2, 4, 0}, {3, 16, 0}, {4, 16, 0}, {5, 64, 4}, {6, 64, 4}, {9, 1024, 64}};
  for (const Case& c : cases) {
    EXPECT_EQ(iteration_budget_1(c.iteration), c.b1) << c.iteration;
    EXPECT_EQ(iteration_budget_2(c.iteration), c.b2) << c.iteration;
  }
  // The budget switch 0x80 of the third word gives the factor 10,000 (64 in the release).
  ASSERT_GT(search_fixture::prepare("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 0);
  const uint32_t saved = engine_switches[2];
  engine_switches[2] |= 0x80;
  search_recorded(2);
  EXPECT_EQ(budget_factor, kBuild.release ? 64u : 10000u);
  engine_switches[2] = saved;
  search_recorded(2);
  EXPECT_NE(budget_factor, kBuild.release ? 64u : 10000u);
}

}  // namespace

namespace {

TEST(SearchThreatExtensions, HandlerOffsetAndPlyLimitOfTheLine) {
  struct Case {
    int null_count, null_ply, extensions, depth_word;
    int offset, limit_plies;
  } cases[] = {
      {0, -1, 0, 12, 0, 0},  // a plain line
      {2, 4, 0, 12, 2, 2},   // a null move at an even ply
      {2, 3, 0, 12, 4, 2},   // at an odd ply: 2 more
      {0, -1, 1, 7, 2, 2},   // one extension, depth 7 + 1 <= 8: 1 more; beyond depth 6: 2 plies
      {0, -1, 1, 8, 1, 2},   // depth 8 + 1 > 8
      {0, -1, 2, 5, 2, 0},   // an even count adds nothing more; depth word 6 or less: no plies
      {2, 3, 1, 3, 6, 2},    // all of it: 2 + 1 + 2 + 1 (3 + 5 <= 8)
      {2, 3, 1, 4, 5, 2},    // 4 + 5 > 8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_handler_offset(c.null_count, c.null_ply, c.extensions, c.depth_word), c.offset)
        << c.null_count << " " << c.null_ply << " " << c.extensions << " " << c.depth_word;
    EXPECT_EQ(ply_limit_plies(c.null_count, c.extensions, c.depth_word), c.limit_plies)
        << c.null_count << " " << c.extensions << " " << c.depth_word;
  }
}

// The limits a node hands to the moves of its list: the ply limit, a null move an odd number of
// plies up, and the handler of the record at the ply plus the offset (the last record at most).
TEST(SearchThreatExtensions, LimitsOfANodeFollowTheLine) {
  struct Case {
    int ply, null_count, null_ply, extensions, depth_word;
    bool at_limit, null_above;
    int handler_index;
  } cases[] = {
      {5, 0, -1, 0, 12, false, false, 5},
      {5, 2, 4, 0, 12, false, true, 7},    // the null move one ply up
      {6, 2, 4, 0, 12, false, false, 8},   // two plies up
      {6, 2, 3, 1, 3, false, true, 12},    // offset 6
      {40, 2, 3, 0, 12, true, true, 44},   // 40 + 2 plies reach the limit
      {41, 0, -1, 1, 7, true, false, 43},  // an extension beyond depth 6: 2 plies
      {41, 0, -1, 1, 5, false, false, 43},
      {47, 2, 46, 1, 5, true, true, 48},   // past the last record: the last one
  };
  PlyRecord* const saved_root = search_root_ply;
  const int saved_null_count = search_detail::line_null_count;
  const int saved_null_ply = search_detail::line_null_ply;
  const int saved_extensions = threat_extension_count;
  search_root_ply = root_ply_record();
  PruneHandler saved_handlers[kPlyRecordCount];
  for (int i = 0; i < kPlyRecordCount; ++i) saved_handlers[i] = ply_base[i].handler;
  for (const Case& c : cases) {
    for (int i = 0; i < kPlyRecordCount; ++i) ply_base[i].handler = nullptr;
    search_root_ply[c.handler_index].handler = prune_always;
    search_detail::line_null_count = c.null_count;
    search_detail::line_null_ply = c.null_ply;
    threat_extension_count = c.extensions;
    PlyRecord* node = search_root_ply + c.ply;
    node->depth_word = static_cast<uint16_t>(c.depth_word);
    const search_detail::LineLimits l = search_detail::line_limits(c.ply, node);
    EXPECT_EQ(l.at_ply_limit, c.at_limit) << c.ply;
    EXPECT_EQ(l.null_above, c.null_above) << c.ply;
    EXPECT_EQ(l.handler_offset,
              line_handler_offset(c.null_count, c.null_ply, c.extensions, c.depth_word))
        << c.ply;
    EXPECT_EQ(l.handler, &prune_always) << c.ply;
  }
  for (int i = 0; i < kPlyRecordCount; ++i) ply_base[i].handler = saved_handlers[i];
  search_root_ply = saved_root;
  search_detail::line_null_count = saved_null_count;
  search_detail::line_null_ply = saved_null_ply;
  threat_extension_count = saved_extensions;
}

}  // namespace

namespace {

// Per node: the categories of the moves it searched, in order.
struct NodeOrder {
  std::vector<int> categories;
};
std::vector<NodeOrder> node_orders;
int open_node[64];
void trace_order(int ply, Move, int category) {
  if (ply < 0 || ply >= 64) return;
  if (category < 0) {
    open_node[ply] = static_cast<int>(node_orders.size());
    node_orders.emplace_back();
    return;
  }
  node_orders[static_cast<size_t>(open_node[ply])].categories.push_back(category);
}

TEST(SearchOrdering, OneKillerAfterTheCapturesThenTheOtherCandidates) {
  const char* const fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
  };
  int killer_then_candidate = 0, nodes_with_killer = 0;
  for (const char* fen : fens) {
    ASSERT_GT(search_fixture::prepare(fen), 0) << fen;
    node_orders.clear();
    search_trace_hook = trace_order;
    search_recorded(5);
    search_trace_hook = nullptr;
    for (const NodeOrder& n : node_orders) {
      // Leaving out the null and pass moves, the first move may be the hash move, which keeps
      // the category it was stored with.
      std::vector<int> c;
      for (int k : n.categories)
        if (k != 1 && k != 2) c.push_back(k);
      if (c.size() < 2) continue;
      c.erase(c.begin());
      const auto killer = std::find(c.begin(), c.end(), 5);
      if (killer == c.end()) continue;
      ++nodes_with_killer;
      // No second killer.
      EXPECT_EQ(std::count(c.begin(), c.end(), 5), 1) << fen;
      // The capture candidates come before killer 1, the remaining candidates after it.
      EXPECT_EQ(std::find(killer, c.end(), 7), c.end()) << fen;
      if (std::find(killer, c.end(), 3) != c.end()) ++killer_then_candidate;
    }
  }
  EXPECT_GT(nodes_with_killer, 0);
  EXPECT_GT(killer_then_candidate, 0);
}

}  // namespace

namespace {

TEST(SearchGrowth, ExplosionFlagSetAboveEightTimesClearedBelowTwoAndAHalf) {
  struct Case {
    uint64_t before, beyond;
    bool flag, expected;
  } cases[] = {
      {100, 801, false, true},  {100, 800, false, false}, {100, 800, true, true},
      {100, 250, true, true},   {100, 249, true, false},  {0, 0, true, true},
      {0, 1, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(explosion_after(c.before, c.beyond, c.flag), c.expected)
        << c.before << " " << c.beyond << " " << c.flag;
}

TEST(SearchMates, MateScoreByTheMatedSidesPly) {
  // A mate the evaluation finds at the mating move scores the mate score of the mover's ply,
  // 2 x (ply + 1): mated at ply 1 scores 2, at ply 3 (a mate in two) 6; the root sees the
  // negation, shorter mates higher.
  struct Case {
    const char* fen;
    int depth;
    uint16_t score;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 4, 0xFFFE},
      {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 6, 0xFFFA},
  };
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(c.fen), 0) << c.fen;
    search_recorded(c.depth);
    EXPECT_EQ(last_search_score, c.score) << c.fen << std::hex << " " << last_search_score;
  }
}

}  // namespace

namespace {

// The stored entry of the position given by a FEN, or null.
const HashEntry* stored_entry(const char* fen) {
  const SetupResult setup = setup_from_fen(fen);
  EXPECT_TRUE(setup.ok) << fen;
  const uint32_t low = board_state().position_key[0];
  const uint32_t high = board_state().position_key[1];
  const auto* entries = reinterpret_cast<const HashEntry*>(hash_table.table);
  for (uint32_t i = 0; i < hash_table.size / sizeof(HashEntry); ++i) {
    const HashEntry& e = entries[i];
    if ((e.key_depth & 0xFF) != 0 && ((e.key_depth ^ low) & 0xFFFFFF00u) == 0 &&
        e.key_high == high)
      return &e;
  }
  return nullptr;
}

TEST(SearchHash, AMoveThatEndsAsALeafStoresNothing) {
  // After 1 Ra5 the null move's Rxa7 mates; the evaluation decides it, so it is a leaf and
  // probes no entry. Its mate score once went into the entry the node had claimed for its
  // previous move (here the position after 1 Ra5 a6 Rxa6, where Black is not mated), and that
  // false mate made Ra5 a mate in two at iteration 3.
  const char* fen = "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1";
  for (int depth = 3; depth <= 4; ++depth) {
    ASSERT_GT(search_fixture::prepare(fen), 0);
    std::memset(hash_table.table, 0, hash_table.size);
    const Move best = search_recorded(depth);
    if (last_search_score >= 0xE800) {
      char t[8];
      coordinate_squares(best, t);
      EXPECT_STREQ(t, "a1a6") << "iteration " << depth;
    }
    if (const HashEntry* e = stored_entry("kbK5/1p6/RP6/8/8/8/8/8 b - - 0 2")) {
      EXPECT_FALSE(e->score != 0 && e->score < 0x1800) << "iteration " << depth << std::hex
                                                        << " score " << e->score;
    }
  }
}

int pass_moves = 0;
void count_passes(int, Move, int category) {
  if (category == 2) ++pass_moves;
}

TEST(SearchPass, PawnOnlySideInASelectiveNodeGetsThePassSearch) {
  // King and pawns against king, knight and pawns: the pawn side's selective nodes search the
  // pass move (category 2) as a zugzwang test instead of standing pat.
  ASSERT_GT(search_fixture::prepare("8/5k2/3n1p2/5P2/4K3/6P1/8/8 w - - 0 1"), 0);
  pass_moves = 0;
  search_trace_hook = count_passes;
  search_recorded(6);
  search_trace_hook = nullptr;
  EXPECT_GT(pass_moves, 0);
}

}  // namespace

namespace {

std::vector<Move> root_moves_searched;
void trace_root(int ply, Move move, int category) {
  if (ply == 0 && category >= 0 && iteration_depth == 1) root_moves_searched.push_back(move);
}

TEST(SearchRoot, FirstRootMoveFailingLowIsSearchedAgainWithTheFullWindow) {
  // A level position. The caller's estimate puts the first window far above its score: the
  // first root move fails low with no best move yet and is searched again with the window open.
  ASSERT_GT(search_fixture::prepare("4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1"), 0);
  root_ply_record()->static_score = 0x8000 - 3000;
  root_moves_searched.clear();
  search_trace_hook = trace_root;
  const Move best = search_recorded(2);
  search_trace_hook = nullptr;
  ASSERT_GE(root_moves_searched.size(), 2u);
  EXPECT_EQ(root_moves_searched[0], root_moves_searched[1]) << "the first move twice";
  EXPECT_NE(best, 0u);
  EXPECT_GE(completed_iteration, 2);
  // With the estimate at the level the first window holds the score: each move once.
  ASSERT_GT(search_fixture::prepare("4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1"), 0);
  root_moves_searched.clear();
  search_trace_hook = trace_root;
  search_recorded(2);
  search_trace_hook = nullptr;
  ASSERT_GE(root_moves_searched.size(), 2u);
  EXPECT_NE(root_moves_searched[0], root_moves_searched[1]);
}

}  // namespace

namespace {

TEST(SearchKillers, KillerUpdates) {
  ASSERT_GT(search_fixture::prepare("4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1"), 0);
  PlyRecord node{};
  const Move a1a5 = make_move_word(square_to_cell(0), square_to_cell(32));
  const Move e1d1 = make_move_word(square_to_cell(4), square_to_cell(3));
  const Move e2e3 = make_move_word(square_to_cell(12), square_to_cell(20));
  record_killer(&node, &a1a5);
  EXPECT_EQ(node.killer1 & ~kKillerSafe, a1a5);
  EXPECT_EQ(node.killer2, 0u);
  record_killer(&node, &e1d1);
  EXPECT_EQ(node.killer1 & ~kKillerSafe, e1d1);
  EXPECT_EQ(node.killer2, a1a5) << "the old killer 1 moves down without its mark";
  const PlyRecord before = node;
  record_killer(&node, &e1d1);  // killer 1 again: nothing moves
  EXPECT_EQ(node.killer1, before.killer1);
  EXPECT_EQ(node.killer2, before.killer2);
  // In check the move becomes the evasion killer and the killers stay.
  node.flags = 0x80;
  record_killer(&node, &e2e3);
  EXPECT_EQ(node.evasion_killer, e2e3);
  EXPECT_EQ(node.killer1, before.killer1);
  const Move promotion = e2e3 | kMovePromotion;
  node.evasion_killer = 0;
  record_killer(&node, &promotion);
  EXPECT_EQ(node.evasion_killer, 0u) << "a promotion is no evasion killer";
}

TEST(SearchTime, ExtraTimeOnlyWhenTheScoreFell) {
  struct Case {
    uint16_t previous, u;
    bool fell;
  } cases[] = {
      {1, 0x2000, false},                  // the first iteration
      {0x9000, 0x9000 - 961, true},        // 960 below
      {0x9000, 0x9000 - 960, false},
      {0x8000 + 100, 0x8000 - 733, true},  // 832 below, at the level or under
      {0x8400, 0x8400 - 833, false},       // 832 below but above the level
      {0x8000, 0x8000 + 500, false},       // rose
  };
  for (const Case& c : cases)
    EXPECT_EQ(score_fell(c.previous, c.u), c.fell) << std::hex << c.previous << " " << c.u;
}

}  // namespace

namespace {

TEST(SearchBudgets, BudgetLeafRules) {
  struct Shallow {
    uint32_t product, factor;
    bool endgame;
    uint32_t flags;
    bool leaf;
  } shallow[] = {
      {16, 16, false, 0, false},  {17, 16, false, 0, true},   {64, 16, true, 0, false},
      {65, 16, true, 0, true},    {17, 16, false, 0x10000000, false},
      {0xFFFFFFFF, 10000, true, 0, true},
  };
  for (const Shallow& c : shallow)
    EXPECT_EQ(shallow_budget_leaf(c.product, c.factor, c.endgame, c.flags), c.leaf)
        << c.product << " " << c.factor << " " << c.endgame << " " << std::hex << c.flags;
  struct Deep {
    int depth_word;
    uint32_t product, limit;
    bool leaf;
  } deep[] = {
      {2, 33, 16, true},  {2, 32, 16, false}, {3, 64, 16, false}, {3, 65, 16, true},
      {4, 33, 16, true},  {5, 64, 16, false}, {6, 33, 16, true},  {7, 1000, 16, false},
      {4, 1, 0, true},  // a limit of 0 (no null-move budget yet): every product passes
  };
  for (const Deep& c : deep)
    EXPECT_EQ(deep_budget_leaf(c.depth_word, c.product, c.limit), c.leaf)
        << c.depth_word << " " << c.product << " " << c.limit;
}

}  // namespace

namespace {

// A record deep in the line, after a search has prepared the records, for a position set up
// from a FEN.
PlyRecord* deep_record(int ply) {
  PlyRecord* node = root_ply_record() + ply;
  node->flag_word = 0;
  node->null_not_allowed = 1;
  node->hash_move = node->second_hash_move = node->threat_move = 0;
  node->research_word = 0;
  node->killer1 = node->killer2 = node->evasion_killer = 0;
  node->candidate_end = (node - 1)->candidate_end;
  // The list goes where the root's children put theirs.
  (node - 1)->next_list = root_ply_record()->next_list;
  return node;
}

// The first node entered below a given ply stops the search there.
int deepest_node = 0;
int watched_ply = 0;
void note_node(int ply, Move, int category) {
  if (category != -1) return;
  deepest_node = std::max(deepest_node, ply);
  if (ply > watched_ply) search_abort = kAbortStop;
}

TEST(SearchNode, NodeWithoutLegalMovesScoresMateOrTheDrawOfItsPly) {
  // The evaluation decides mates and stalemates at the move that reaches them, so a real search
  // seldom enters such a node; the node search keeps its own rule: mated, the mate score of
  // the ply (2 x (ply + 1), 8 at ply 3); stalemated, the draw score of the ply (153 - d at an
  // odd ply, d - 153 at an even one, bit 0 set).
  struct Case {
    const char* fen;
    int ply;
    bool in_check;
    uint16_t expected;
  } cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 3, true, 8},
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", 5, true, 12},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", 3, false, draw_score_for_ply(3)},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", 2, false, draw_score_for_ply(2)},
  };
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), 0);
    search_recorded(2);
    ASSERT_TRUE(setup_from_fen(c.fen).ok) << c.fen;
    PlyRecord* node = deep_record(c.ply);
    node->flags = c.in_check ? 0x80 : 0;
    const int mated_side = side_to_move();
    set_side_to_move(1 - mated_side);  // the node turns the side to its own
    search_abort = 0;
    const uint16_t score = search_node(0x7000, 0x7000, c.ply, node, 0, false, 0, 1, 1, nullptr);
    EXPECT_EQ(score, c.expected) << c.fen << " at ply " << c.ply;
    EXPECT_EQ(side_to_move(), 1 - mated_side);
    EXPECT_EQ((node - 1)->leaf_flag, 1);
  }
  // The Part's values with the default draw setting.
  if (kBuild.param_set != 2) {
    EXPECT_EQ(draw_score_for_ply(3), static_cast<uint16_t>((153 - 0x8010) | 1));
    EXPECT_EQ(draw_score_for_ply(2), static_cast<uint16_t>((0x8010 - 153) | 1));
  }
}

uint8_t always_full_width(PlyRecord*, uint16_t, Move*) { return 1; }

TEST(SearchNode, MoveAtPly42IsNotSearchedFurther) {
  // With handlers that always want a full-width child, the same checking move gets a node of
  // its own at ply 2; at ply 42 it is a leaf.
  const char* fen = "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";
  struct Case {
    int ply;
    bool child_searched;
  } cases[] = {{2, true}, {42, false}};
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(fen), 0);
    search_recorded(4);
    ASSERT_TRUE(setup_from_fen(fen).ok);
    std::memset(hash_table.table, 0, hash_table.size);  // no stored score decides the move
    PlyRecord* node = deep_record(c.ply);
    for (int k = 0; k < 3; ++k) (root_ply_record() + c.ply + k)->handler = always_full_width;
    Move move[2] = {make_move_word(cell_offset(3, 1), cell_offset(4, 1)), 0};
    uint16_t alpha = 0x7000, bound = 0x7000, best = 1;
    int tried = 0;
    deepest_node = 0;
    watched_ply = c.ply;
    search_trace_hook = note_node;
    search_abort = 0;
    const int r = search_move(&alpha, &bound, &best, move, c.ply, node, 0, 1, 1, &tried);
    search_trace_hook = nullptr;
    search_abort = 0;
    EXPECT_EQ(r == 2, c.child_searched) << c.ply;  // stopped in the child, or a leaf
    EXPECT_EQ(deepest_node > c.ply, c.child_searched) << c.ply << " deepest " << deepest_node;
  }
}

TEST(SearchNode, WithAWonAlphaDeepInTheTreeChessCdSearchesNoFurther) {
  // chess-cd: above ply 4 a move searched against an alpha above 0xE000 is a leaf (no table
  // probe, no child); the full builds search the child.
  const char* fen = "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";
  struct Case {
    int ply;
    uint16_t alpha;
    bool child_searched;
  } cases[] = {{6, 0xE100, !kBuild.release}, {4, 0xE100, true}, {6, 0xD000, true}};
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(fen), 0);
    search_recorded(4);
    ASSERT_TRUE(setup_from_fen(fen).ok);
    std::memset(hash_table.table, 0, hash_table.size);
    PlyRecord* node = deep_record(c.ply);
    for (int k = 0; k < 3; ++k) (root_ply_record() + c.ply + k)->handler = always_full_width;
    Move move[2] = {make_move_word(cell_offset(3, 1), cell_offset(4, 1)), 0};
    uint16_t alpha = c.alpha, bound = 0x1000, best = 1;
    int tried = 0;
    deepest_node = 0;
    watched_ply = c.ply;
    search_trace_hook = note_node;
    search_abort = 0;
    search_move(&alpha, &bound, &best, move, c.ply, node, 0, 1, 1, &tried);
    search_trace_hook = nullptr;
    search_abort = 0;
    EXPECT_EQ(deepest_node > c.ply, c.child_searched) << c.ply << " alpha " << std::hex << c.alpha;
  }
}

uint8_t leaf_verdict(PlyRecord*, uint16_t, Move*) { return 3; }

TEST(SearchNode, AMoveThatRaisesAlphaMarksTheNode) {
  // chess-cd sets 0x0800 of the flag word on the first move that raises alpha and 0x1000 on a
  // later one; the full builds clear 0x1000.
  const char* fen = "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";
  ASSERT_GT(search_fixture::prepare(fen), 0);
  search_recorded(2);
  ASSERT_TRUE(setup_from_fen(fen).ok);
  std::memset(hash_table.table, 0, hash_table.size);
  constexpr int kPly = 2;
  PlyRecord* node = deep_record(kPly);
  node->flag_word = kBuild.release ? 0 : 0x1000;
  (root_ply_record() + kPly)->handler = leaf_verdict;
  const uint16_t expected[2] = {uint16_t(kBuild.release ? 0x0800 : 0),
                                uint16_t(kBuild.release ? 0x1800 : 0)};
  for (uint16_t want : expected) {
    Move move[2] = {make_move_word(cell_offset(3, 1), cell_offset(4, 1)), 0};
    uint16_t alpha = 0x0100, bound = 0x0100, best = 1;
    int tried = 0;
    search_abort = 0;
    search_move(&alpha, &bound, &best, move, kPly, node, 0, 1, 1, &tried);
    EXPECT_GT(alpha, 0x0100) << "the move raised alpha";
    EXPECT_EQ(node->flag_word & 0x1800, want);
  }
}

}  // namespace

namespace {

uint8_t always_leaf(PlyRecord*, uint16_t, Move*) { return 3; }
std::vector<Move> moves_at_ply;
int traced_ply = 0;
void trace_moves(int ply, Move move, int category) {
  if (ply == traced_ply && category >= 0) moves_at_ply.push_back(move & kMoveSquaresMask);
}

TEST(SearchOrdering, ThreatCandidateOfKindTwoWaitsWhileItsStakeMissesAlpha) {
  // One candidate with order 0, so only the last ordering phase takes it: kind 2 with flags 3
  // or 4 is searched there only while static - 64 x value - 768 reaches alpha; other flags
  // are not held back.
  const char* fen = "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1";
  const uint16_t kStatic = 0x8000;
  struct Case {
    uint8_t sub_kind;
    uint16_t alpha;
    bool searched;
  } cases[] = {
      {3, kStatic - 64 * 2 - 768, true},
      {3, kStatic - 64 * 2 - 768 + 2, false},
      {4, kStatic - 64 * 2 - 768 + 2, false},
      {5, kStatic - 64 * 2 - 768 + 2, true},
  };
  const int ply = 2;
  const Move move = make_move_word(cell_offset(3, 1), cell_offset(0, 4));  // Qa5
  for (const Case& c : cases) {
    ASSERT_GT(search_fixture::prepare(fen), 0);
    search_recorded(2);
    ASSERT_TRUE(setup_from_fen(fen).ok);
    std::memset(hash_table.table, 0, hash_table.size);
    PlyRecord* node = deep_record(ply);
    for (int k = 0; k < 3; ++k) (root_ply_record() + ply + k)->handler = always_leaf;
    node->flags = 0;
    node->static_copy = kStatic;
    node->alpha = c.alpha;
    node->opponent_bound = 2;
    MoveListEntry& entry = candidate_area[0];
    entry = MoveListEntry{static_cast<int16_t>(move_from_cell(move)),
                          static_cast<int16_t>(move_to(move) & 0x0F70), 0, 0, 0, c.sub_kind, 2, 2};
    (node - 1)->candidate_end = candidate_area;
    node->candidate_end = candidate_area + 1;
    Move* list_end = (node - 1)->next_list;
    *list_end = 0;
    node->next_list = list_end + 1;
    bool found = false;
    uint16_t best = 1;
    int tried = 0;
    moves_at_ply.clear();
    traced_ply = ply;
    search_trace_hook = trace_moves;
    search_abort = 0;
    search_ordered_moves(node, &found, &best, ply, 1, 1, &tried, &list_end);
    search_trace_hook = nullptr;
    const bool searched = std::find(moves_at_ply.begin(), moves_at_ply.end(), move & kMoveSquaresMask) !=
                          moves_at_ply.end();
    EXPECT_EQ(searched, c.searched) << "flags " << int{c.sub_kind} << std::hex << " alpha " << c.alpha;
  }
}

}  // namespace
