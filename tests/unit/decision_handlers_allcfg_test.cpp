// The per-ply decision handlers: the two handler tables and their loading into the ply records,
// the verdicts of every handler on constructed nodes (flags, bounds, threat margins, king
// dangers, candidates), the child deductions they leave, and the hash test.
#include "engine/decision_handlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "control/playing_style.h"
#include "engine/candidate_moves.h"
#include "engine/engine_data.h"
#include "engine/evaluation_state.h"
#include "engine/hash_tables.h"
#include "engine/search.h"
#include "engine/transposition_table.h"
#include "system/build_config.h"

namespace {

// Score constants that differ between the parameter sets.
constexpr bool kSecond = kBuild.param_set == 2;
// Values for both parameter sets; each second-set value is 7/6 of the first (126/108, 294/252,
// 4032/3456), except kHanging, 10 against 9, and kDangerLimit, which is kDangerCheck + 2 in both.
constexpr int kNear = kSecond ? 126 : 108;
constexpr int kFar = kSecond ? 294 : 252;
constexpr int kLead = kSecond ? 336 : 288;
constexpr int kGain = kSecond ? 840 : 720;
constexpr int kMargin7 = kSecond ? 4032 : 3456;
constexpr int kMargin10 = kSecond ? 2912 : 2496;
constexpr int kMargin10b = kSecond ? 6496 : 5568;
constexpr int kFarMargin = kSecond ? 6720 : 5760;
constexpr int kHanging = kSecond ? 10 : 9;
constexpr int kDangerCheck = kSecond ? 896 : 768;
constexpr int kDangerLimit = kSecond ? 898 : 770;

// The node's move is e2-e4; kOtherMove lands elsewhere, and kSameCellMove lands on e4, the node
// move's destination, when a case sets same_cell.
constexpr Move kNodeMove = make_move_word(cell_offset(4, 1), cell_offset(4, 3));   // e2-e4
constexpr Move kOtherMove = make_move_word(cell_offset(6, 7), cell_offset(5, 5));  // g8-f6
constexpr Move kSameCellMove = make_move_word(cell_offset(3, 6), cell_offset(4, 3));  // d7xe4

// One handler call: the node's flags, bounds and margin, the move's flags and the evaluation's
// words. a is the move's score for the side to move; s = -a.
struct Case {
  const char* what;
  // F is the move's flags, written both to eval_flags and to the child's flags; Fn, Fp and Fg are
  // the node's, parent's and grandparent's record flags.
  uint32_t F = 0, Fn = 0, Fp = 0, Fg = 0;
  // The node's threat margin, stored as a 16-bit word.
  int T = 0;
  // At 0x8000 each, a, beta and alpha are level, the cases named at beta; beta is stored negated
  // as the node's opponent bound.
  int a = 0x8000, beta = 0x8000, alpha = 0x8000;
  int N = 0x8000;  // the node score (G = 64 q - N)
  // q goes to pending_second and p to pending_count; a verdict 2 leaves 64 × p as the child's
  // deduction, 64 at the default p of 1.
  int q = 0;
  int p = 1;
  // km and ks go to king_danger_white and king_danger_black, k to king_safety_margin.
  int km = 0, k = 0, ks = 0;
  // The node's depth word, D in the case names.
  int depth = 8;
  bool same_cell = false;
  // Writes the move's destination into the first threat word of the child and of the parent.
  bool threat_cell = false;
  // The handler's expected answer; search_normally gives 1, prune_always 3.
  uint8_t verdict = 0;
  int deduction = -1;  // the child's stand-pat deduction, when checked
};

// Saves the globals the cases change in SetUp and puts them back in TearDown, so switches and
// flags set by one test, the fuzz test's random ones among them, cannot reach another.
class DecisionHandlers : public testing::Test {
 protected:
  void SetUp() override {
    saved_eval_ = eval_state;
    saved_switches_ = engine_switches[2];
    saved_hash_ = hash_table;
    saved_danger_[0] = king_danger_white;
    saved_danger_[1] = king_danger_black;
    saved_hanging_ = hanging_total;
    saved_flags_ = eval_flags;
    // An empty hash table for every handler test; HashTest installs its own after this.
    hash_table = HashTable{};
    engine_switches[2] = kDefaultEngineSwitches[2];
    for (PlyRecord& r : recs_) r = PlyRecord{};
    reset_words();
  }
  void TearDown() override {
    eval_state = saved_eval_;
    engine_switches[2] = saved_switches_;
    hash_table = saved_hash_;
    king_danger_white = saved_danger_[0];
    king_danger_black = saved_danger_[1];
    hanging_total = saved_hanging_;
    eval_flags = saved_flags_;
    budget_flag = true;
    threat_extension_count = 0;
    explosion_flag = false;
    handler_offset = 0;
  }

  // Zeroes the evaluation words and counters; budget_flag starts true because a false one makes
  // every deeper handler answer 1 before its own rules.
  static void reset_words() {
    eval_state = EvalState{};
    budget_flag = true;
    threat_extension_count = 0;
    explosion_flag = false;
    handler_offset = 0;
    hanging_total = 0;
  }

  // Puts the case into the records and the evaluation's words.
  void load(const Case& c) {
    // Clears all five records first, so flags, marks and deductions from an earlier run never
    // reach this one.
    for (PlyRecord& r : recs_) r = PlyRecord{};
    node()->flags = c.Fn;
    (node() - 1)->flags = c.Fp;
    (node() - 2)->flags = c.Fg;
    node()->threat_margin = static_cast<int16_t>(c.T);
    node()->alpha = static_cast<uint16_t>(c.alpha);
    node()->opponent_bound = score_negate(static_cast<uint16_t>(c.beta));
    // The static score starts at 0x8000, so beta left at 0x8000 is beta at the static score, and a
    // danger deduction lowers it from there.
    node()->static_score = 0x8000;
    node()->depth_word = static_cast<uint16_t>(c.depth);
    node()->move = kNodeMove;
    move_ = c.same_cell ? kSameCellMove : kOtherMove;
    // Both the child and the parent get the move's destination as their first threat word.
    if (c.threat_cell) {
      child()->threat_words[0] = static_cast<int16_t>(move_to(move_));
      (node() - 1)->threat_words[0] = static_cast<int16_t>(move_to(move_));
    }
    eval_flags = c.F;
    child()->flags = c.F;
    eval_state.pending_count = c.p;
    eval_state.pending_second = c.q;
    eval_state.node_score = static_cast<uint16_t>(c.N);
    eval_state.king_safety_margin = static_cast<int16_t>(c.k);
    king_danger_white = static_cast<int16_t>(c.km);
    king_danger_black = static_cast<int16_t>(c.ks);
  }

  // Loads the case and calls the handler with a as the move's score; the handler may change move_
  // and the records, which is why load rebuilds them on every call.
  uint8_t run(PruneHandler h, const Case& c) {
    load(c);
    return h(node(), static_cast<uint16_t>(c.a), &move_);
  }

  // Runs each case under its name; the deduction is compared only when the case sets one.
  void check_cases(PruneHandler h, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(run(h, c), c.verdict);
      if (c.deduction >= 0) {
        EXPECT_EQ(child()->stand_pat_deduction, c.deduction);
      }
    }
  }

  // node is record 2, so node() - 2 is the grandparent at record 0, and record 4 is spare after
  // the child.
  PlyRecord* node() { return &recs_[2]; }
  PlyRecord* child() { return &recs_[3]; }

  PlyRecord recs_[5];  // grandparent, parent, node, child, one more
  Move move_ = 0;

 private:
  EvalState saved_eval_;
  uint32_t saved_switches_ = 0;
  HashTable saved_hash_{};
  int16_t saved_danger_[2] = {0, 0};
  int saved_hanging_ = 0;
  uint32_t saved_flags_ = 0;
};

// ---------------------------------------------------------------- tables and loading

TEST(DecisionHandlerTables, EachRemainingDepthHasItsHandler) {
  struct Row {
    int k;
    PruneHandler even, odd;
  };
  // Remaining depths 0 and 1 share the horizon handler; from 8 to 11 the even and odd tables
  // differ, with 10 and 11 trading prune_far between them.
  const Row rows[] = {
      {0, prune_near_horizon, prune_near_horizon}, {1, prune_near_horizon, prune_near_horizon},
      {2, prune_at_2, prune_at_2},                 {3, prune_at_3, prune_at_3},
      {4, prune_at_4, prune_at_4},                 {5, prune_at_5, prune_at_5},
      {6, prune_at_6, prune_at_6},                 {7, prune_at_7, prune_at_7},
      {8, prune_at_8_even, prune_at_8_odd},        {9, prune_at_9_even, prune_at_9_odd},
      {10, prune_far, prune_at_10_odd},            {11, search_normally, prune_far},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(prune_handler_for(r.k, 0), r.even) << "k " << r.k;
    EXPECT_EQ(prune_handler_for(r.k, 1), r.odd) << "k " << r.k;
  }
  // From 12 up to the table's size both tables only search normally.
  for (int k = 12; k < kPruneTableSize; ++k) {
    EXPECT_EQ(prune_handler_for(k, 0), search_normally) << "k " << k;
    EXPECT_EQ(prune_handler_for(k, 1), search_normally) << "k " << k;
  }
}

class LoadPruneHandlers : public testing::Test {
 protected:
  void SetUp() override {
    saved_iteration_ = iteration_depth;
    saved_max_ = max_search_ply;
  }
  void TearDown() override {
    iteration_depth = saved_iteration_;
    max_search_ply = saved_max_;
  }
  // Sets the ply limit to the iteration rounded up to even plus 6, capped at kMaxSearchPly:
  // iterations 3 and 4 both get 10, 41 and 42 both 48 unless the cap is lower.
  static void load(int iteration) {
    iteration_depth = iteration;
    max_search_ply = std::min(((iteration + 1) & ~1) + 6, kMaxSearchPly);
    load_prune_handlers(root_ply_record());
  }
  int saved_iteration_ = 0, saved_max_ = 0;
};

TEST_F(LoadPruneHandlers, RecordsGetTheHandlerOfTheirRemainingDepth) {
  PlyRecord* root = root_ply_record();
  for (int iteration : {1, 2, 3, 4, 9, 20, 41, 42}) {
    SCOPED_TRACE(iteration);
    load(iteration);
    const int odd = iteration & 1;
    // From two records before the root to ply 48: ply 46 and beyond always prune, records past
    // max_search_ply + 1 take the horizon handler, the rest the table entry for remaining depth
    // max_search_ply + 1 - ply of the iteration's parity.
    for (int ply = -2; ply <= 48; ++ply) {
      PruneHandler want;
      if (ply >= 46) want = prune_always;
      else if (ply > max_search_ply + 1) want = prune_near_horizon;
      else want = prune_handler_for(max_search_ply + 1 - ply, odd);
      EXPECT_EQ(root[ply].handler, want) << "ply " << ply;
    }
  }
  // Iteration 3: max ply 10, so the root judges with the far handler of the odd table and
  // plies 11 and beyond with the horizon handler.
  load(3);
  EXPECT_EQ(root[0].handler, prune_far);
  EXPECT_EQ(root[1].handler, prune_at_10_odd);
  EXPECT_EQ(root[-1].handler, search_normally);
  EXPECT_EQ(root[11].handler, prune_near_horizon);
  EXPECT_EQ(root[12].handler, prune_near_horizon);
}

TEST_F(LoadPruneHandlers, DepthWordsAndPlyCounters) {
  PlyRecord* root = root_ply_record();
  // Stale counters and margins that load must clear.
  root[5].leaf_flag = 1;
  root[5].threat_extensions = 3;
  root[5].checks = 2;
  root[0].threat_margin = 100;
  root[-1].threat_margin = -100;
  load(5);
  EXPECT_EQ(root[5].leaf_flag, 0);
  EXPECT_EQ(root[5].threat_extensions, 0u);
  EXPECT_EQ(root[5].checks, 0u);
  EXPECT_EQ(root[0].threat_margin, 0);
  EXPECT_EQ(root[-1].threat_margin, 0);
  // Odd iteration 5: depth word 16 two before the root, one less per record.
  EXPECT_EQ(root[-2].depth_word, 16);
  // Iteration 5 has max ply 12; the words checked fit 14 - ply: 16 at ply -2, 14 at the root, -31
  // at ply 45, read back as a signed 16-bit word.
  EXPECT_EQ(root[0].depth_word, 14);
  EXPECT_EQ(static_cast<int16_t>(root[45].depth_word), -31);
  // The ply counter falls by one per record, from 59 at ply -2 to 12 at ply 45 (59 - 47).
  EXPECT_EQ(root[-2].ply_counter, 59);
  EXPECT_EQ(root[45].ply_counter, 12);
  // Even iteration 6: from the record at distance 40 on, the ply counter is one less.
  load(6);
  // Iteration 6 keeps max ply 12 and the same depth words; its counters are 60 minus the distance
  // from ply -2, e.g. 21 at ply 37, but 19 rather than 20 at ply 38.
  EXPECT_EQ(root[-2].depth_word, 16);
  EXPECT_EQ(root[37].ply_counter, 60 - 39);
  EXPECT_EQ(root[38].ply_counter, 60 - 40 - 1);
  EXPECT_EQ(root[45].ply_counter, 60 - 47 - 1);
}

TEST_F(DecisionHandlers, FarFromTheHorizonEveryMoveIsSearchedAndAtThePlyLimitNone) {
  // search_normally answers 1 and prune_always 3 whatever the case.
  const Case c{.what = "any", .F = 0x8008, .a = 0xE100, .beta = 0xD000};
  EXPECT_EQ(run(search_normally, c), 1);
  EXPECT_EQ(run(prune_always, c), 3);
}

// ---------------------------------------------------------------- near the horizon

TEST_F(DecisionHandlers, NearHorizon) {
  // The line flag counts down to depth 0 but not at -3 unless the move also checks; with a at
  // 0xE100 and beta at 0xD000 the mate-class move goes from 3 at depth 6 to a danger deduction at
  // depth 7.
  check_cases(prune_near_horizon, {
      {.what = "above beta, line flag near the horizon", .F = 0x0800, .a = 0x8100, .depth = 0,
       .verdict = 1},
      {.what = "above beta, line flag too far past the horizon", .F = 0x0800, .a = 0x8100,
       .depth = -3, .verdict = 3},
      {.what = "above beta, line flag with check", .F = 0x0880, .a = 0x8100, .depth = -3,
       .verdict = 1},
      {.what = "lost mover, mate class, depth 6: leaf", .F = 0x8008, .a = 0xE100,
       .beta = 0xD000, .depth = 6, .verdict = 3},
      {.what = "lost mover, mate class, depth 7: danger deduction", .F = 0x8008, .a = 0xE100,
       .beta = 0xD000, .km = 801, .depth = 7, .verdict = 4, .deduction = 700},
      {.what = "lost mover with check: full width", .F = 0x8088, .a = 0xE100, .beta = 0xD000,
       .depth = 7, .verdict = 1},
      {.what = "mate class, alpha below -(a - M)", .F = 0x8008, .a = 0x8100, .alpha = 0x7000,
       .verdict = 4},
      {.what = "mate class, alpha not below -(a - M)", .F = 0x8008, .a = 0x8100,
       .alpha = 0x7F00, .verdict = 3},
      {.what = "M moves the bound: KS 0x200 puts a - M above beta", .F = 0x8008, .a = 0x8000,
       .alpha = 0x7000, .ks = 0x200, .verdict = 4},
      {.what = "within beta, mate class with check", .F = 0x8088, .verdict = 1},
      {.what = "within beta, mate class", .F = 0x8008, .verdict = 4},
      {.what = "within beta, nothing: the candidate filter", .verdict = 3},
  });
}

TEST_F(DecisionHandlers, DangerDeductionLowersTheNodeStaticScore) {
  // km 801 gives 801 × 7 / 8 = 700 with the remainder dropped; the node's static score falls from
  // 0x8000 by that much, kept even, and the child's deduction records it.
  Case c{.what = "danger", .F = 0x8008, .a = 0xE100, .beta = 0xD000, .km = 801, .depth = 7};
  EXPECT_EQ(run(prune_near_horizon, c), 4);
  EXPECT_EQ(node()->static_score, (0x8000 - 700) & ~1);
  c.km = -801;  // 7/8 rounds towards zero
  EXPECT_EQ(run(prune_near_horizon, c), 4);
  // A negative danger raises the static score by 700 and leaves a deduction of -700, read as a
  // signed 16-bit word.
  EXPECT_EQ(node()->static_score, 0x8000 + 700);
  EXPECT_EQ(static_cast<int16_t>(child()->stand_pat_deduction), -700);
}

TEST_F(DecisionHandlers, AtTwo) {
  // Cases with flags 0x8008 are the Q kind, 0x4008 the P kind; P answers 5 where Q answers 4, and
  // with a far below beta both need depth 7 to leave 3.
  check_cases(prune_at_2, {
      {.what = "above beta, flags 0x2400", .F = 0x2400, .a = 0x8100, .verdict = 1},
      {.what = "above beta, flag 0x0800", .F = 0x0800, .a = 0x8100, .verdict = 1},
      {.what = "lost mover, P, depth 7", .F = 0x4008, .a = 0xE100, .beta = 0xD000, .depth = 7,
       .verdict = 5},
      {.what = "lost mover, P, depth 6", .F = 0x4008, .a = 0xE100, .beta = 0xD000, .depth = 6,
       .verdict = 3},
      {.what = "lost mover, Q, depth 6", .F = 0x8008, .a = 0xE100, .beta = 0xD000, .depth = 6,
       .verdict = 3},
      {.what = "lost mover, Q, depth 7", .F = 0x8008, .a = 0xE100, .beta = 0xD000, .depth = 7,
       .verdict = 4},
      {.what = "Q, alpha below M - a", .F = 0x8008, .a = 0x8100, .alpha = 0x7000, .verdict = 4},
      {.what = "Q, alpha reaches M - a", .F = 0x8008, .a = 0x8100, .alpha = 0x7F00,
       .verdict = 3},
      {.what = "P, alpha below M - a", .F = 0x4008, .a = 0x8100, .alpha = 0x7000, .verdict = 5},
      {.what = "within beta, Q with check", .F = 0x8088, .verdict = 1},
      {.what = "within beta, P", .F = 0x4008, .verdict = 5},
      {.what = "within beta, Q", .F = 0x8008, .verdict = 4},
      {.what = "within beta, neither", .verdict = 3},
  });
}

TEST_F(DecisionHandlers, AtThree) {
  // 0x01000000 alone helps only at depth 8; with km = ks = 100 a checking 0x0800 move passes at
  // beta 0x8064 (0x8000 + 100, a + KS) and fails at 0x8062.
  check_cases(prune_at_3, {
      {.what = "above beta, 0x100000", .F = 0x100000, .a = 0x8100, .verdict = 1},
      {.what = "above beta, 0x01000000 at depth 8", .F = 0x01000000, .a = 0x8100, .verdict = 1},
      {.what = "above beta, 0x01000000 at depth 7", .F = 0x01000000, .a = 0x8100, .depth = 7,
       .verdict = 3},
      {.what = "above beta, 0x2400", .F = 0x2400, .a = 0x8100, .verdict = 1},
      {.what = "above beta, 0x200000 with alpha low", .F = 0x200000, .a = 0x8100,
       .alpha = 0x7000, .verdict = 5},
      {.what = "above beta, 0x200000 with alpha high", .F = 0x200000, .a = 0x8100,
       .verdict = 3},
      {.what = "lost mover, Q, depth 6", .F = 0x8008, .a = 0xE100, .beta = 0xD000, .depth = 6,
       .verdict = 3},
      {.what = "lost mover, Q, depth 7", .F = 0x8008, .a = 0xE100, .beta = 0xD000, .depth = 7,
       .verdict = 4},
      {.what = "lost mover, P, depth 7", .F = 0x4008, .a = 0xE100, .beta = 0xD000, .depth = 7,
       .verdict = 5},
      {.what = "P with alpha below -(a - M)", .F = 0x4008, .a = 0x8100, .alpha = 0x7000,
       .verdict = 5},
      {.what = "within beta, 0x8088", .F = 0x8088, .verdict = 1},
      {.what = "within beta, 0x200000", .F = 0x200000, .verdict = 5},
      {.what = "within beta, 0x800000 quiet", .F = 0x800000, .verdict = 5},
      {.what = "within beta, 0x800000 with check", .F = 0x800080, .verdict = 3},
      {.what = "within beta, P", .F = 0x4008, .verdict = 5},
      {.what = "within beta, Q", .F = 0x8008, .verdict = 4},
      {.what = "check with 0x0800, beta reaches a + KS", .F = 0x0880, .beta = 0x8064,
       .km = 100, .ks = 100, .verdict = 1},
      {.what = "check with 0x0800, beta below a + KS", .F = 0x0880, .beta = 0x8062, .km = 100,
       .ks = 100, .verdict = 3},
      {.what = "check with 0x2400", .F = 0x2480, .verdict = 1},
  });
}

// ---------------------------------------------------------------- the candidate filter

class MoveListFilter : public DecisionHandlers {
 protected:
  // Candidates for the child: kind, sub-kind, score.
  void give(std::initializer_list<MoveListEntry> entries) {
    // The child's candidates lie between the node's candidate_end and the child's, so both bounds
    // are set around list_.
    list_.assign(entries.begin(), entries.end());
    node()->candidate_end = list_.data();
    child()->candidate_end = list_.data() + list_.size();
  }
  uint8_t filter(const Case& c) {
    load(c);
    // load has cleared the records, so the bounds are set again after it.
    node()->candidate_end = list_.data();
    child()->candidate_end = list_.data() + list_.size();
    return prune_move_list(node(), static_cast<uint16_t>(c.a), &move_);
  }
  uint8_t filter_with(PruneHandler h, const Case& c) {
    load(c);
    node()->candidate_end = list_.data();
    child()->candidate_end = list_.data() + list_.size();
    return h(node(), static_cast<uint16_t>(c.a), &move_);
  }
  // A dropped candidate carries kCandidateTaken in its from word.
  bool marked(size_t i) const { return (list_[i].from & kCandidateTaken) != 0; }
  // Fixed squares; only score, sub-kind and kind come from the arguments.
  static MoveListEntry entry(int kind, int sub, int score) {
    return MoveListEntry{0x0810, 0x0820, static_cast<int16_t>(score), 0, 0,
                         static_cast<uint8_t>(sub), static_cast<uint8_t>(kind), 0};
  }
  std::vector<MoveListEntry> list_;
};

// a far above beta: no strict mode.
constexpr Case kLoose{.what = "loose", .a = 0x8000, .beta = 0x7000, .alpha = 0x7000, .p = 2};

// kLoose keeps a far above beta with p = 2, so strict mode drops nothing here; 10 is the answer
// when candidates stay, 3 when none do.
TEST_F(MoveListFilter, KeepsTheCandidateKindsThatMayRefuteAndMarksTheRest) {
  give({entry(2, 1, 5), entry(2, 2, 1), entry(2, 3, 5), entry(2, 4, 5), entry(3, 0, 11),
        entry(3, 0, 12), entry(1, 0x20, 5), entry(1, 0x01, 5), entry(4, 0, 50), entry(5, 0, 50),
        entry(2, 1, 0), entry(1, 0x01, -3)});
  Case c = kLoose;
  c.depth = -1;  // exchanges (kind 2, sub-kinds 3 and 4) only at D 0 or more
  EXPECT_EQ(filter(c), 10);
  // At depth -1 the exchanges, the kind 4 and 5 entries, the 0x20 checking candidate, the score-0
  // capture, the negative kind 1 entry and the kind 3 entry scoring 11 are marked; the one scoring
  // 12 stays.
  const bool want_marked[] = {false, false, true, true, true, false,
                              true,  false, true, true, true, true};
  for (size_t i = 0; i < list_.size(); ++i) EXPECT_EQ(marked(i), want_marked[i]) << "entry " << i;

  // At depth 0 with the node in check, the exchanges and the 0x20 checking candidate all stay.
  give({entry(2, 3, 5), entry(2, 4, 5), entry(1, 0x20, 5)});
  c.depth = 0;
  c.Fn = 0x80;  // the side to move is in check: checking candidates with 0x20 count too
  EXPECT_EQ(filter(c), 10);
  EXPECT_FALSE(marked(0));
  EXPECT_FALSE(marked(1));
  EXPECT_FALSE(marked(2));
}

TEST_F(MoveListFilter, AMarkedCandidateStaysDroppedAndNoneKeptIsALeaf) {
  MoveListEntry taken = entry(2, 1, 40);
  taken.from = static_cast<int16_t>(taken.from | kCandidateTaken);
  give({taken, entry(3, 0, 4)});
  // The marked entry is not counted, and the kind 3 entry scoring 4 is dropped too, so none stays
  // and the answer is 3.
  EXPECT_EQ(filter(kLoose), 3);
  EXPECT_TRUE(marked(0));
  EXPECT_TRUE(marked(1));
}

TEST_F(MoveListFilter, ChildDeductionIsTheLargestOfTheKeptCandidates) {
  give({entry(2, 1, 5)});
  Case c = kLoose;
  c.km = 400;
  c.k = 100;
  // A kept capture alone leaves 64 × p = 128; adding a kind 1 candidate raises it to (km - k) × 7
  // / 8 = 262.
  EXPECT_EQ(filter(c), 10);
  EXPECT_EQ(child()->stand_pat_deduction, 64 * 2);
  give({entry(2, 1, 5), entry(1, 0, 5)});
  EXPECT_EQ(filter(c), 10);
  EXPECT_EQ(child()->stand_pat_deduction, (400 - 100) * 7 / 8);
  // A negative king term never lowers the cleared deduction.
  give({entry(1, 0, 5)});
  c.km = 0;
  child()->stand_pat_deduction = 999;
  EXPECT_EQ(filter(c), 10);
  EXPECT_EQ(child()->stand_pat_deduction, 0);
}

TEST_F(MoveListFilter, StrictModeNeedsTheCandidateToReachBeta) {
  // a - KM + K - 64 p = 0x8000 - 128 is not above beta = 0x8000: strict. A capture worth s
  // passes when a - 128 + 64 s is above beta, so s = 3 passes and s = 2 does not.
  give({entry(2, 1, 2), entry(2, 1, 3), entry(3, 0, 12), entry(1, 0, 1)});
  Case c = kLoose;
  c.beta = 0x8000;
  EXPECT_EQ(filter(c), 10);
  EXPECT_TRUE(marked(0));
  EXPECT_FALSE(marked(1));
  EXPECT_FALSE(marked(2));
  EXPECT_FALSE(marked(3));  // kind 1 is never dropped by strict mode
}

TEST_F(MoveListFilter, EarlyLeaves) {
  give({entry(2, 1, 5)});
  {
    SCOPED_TRACE("selective switches off");
    // With both switches off the filter answers 3 at once; the mate-threat switch alone brings
    // back 10.
    engine_switches[2] &= ~(kSwSelective | kSwMateThreats);
    EXPECT_EQ(filter(kLoose), 3);
    engine_switches[2] |= kSwMateThreats;
    EXPECT_EQ(filter(kLoose), 10);
    engine_switches[2] = kDefaultEngineSwitches[2];
  }
  Case c = kLoose;
  // Depth -6 is a leaf, -5 is not.
  c.depth = -6;
  EXPECT_EQ(filter(c), 3) << "D below -5";
  c.depth = -5;
  EXPECT_EQ(filter(c), 10) << "D of -5";
  c = kLoose;
  // A danger above kDangerLimit on either king is a leaf; at the limit itself it is not.
  c.km = kDangerLimit + 1;
  EXPECT_EQ(filter(c), 3) << "mover's king in danger";
  c.km = kDangerLimit;
  EXPECT_EQ(filter(c), 10);
  c = kLoose;
  c.ks = kDangerLimit + 1;
  EXPECT_EQ(filter(c), 3) << "the other king in danger";
  c = kLoose;
  c.alpha = 0x8080;  // KM - K + 64 p - a = 0x8080: not above alpha
  EXPECT_EQ(filter(c), 3);
  // Two lower, alpha is exceeded and the candidates are filtered again.
  c.alpha = 0x807E;
  EXPECT_EQ(filter(c), 10);
  give({});
  EXPECT_EQ(filter(kLoose), 3) << "no candidates";
}

TEST_F(MoveListFilter, CheckingCaptureUnderAClassZeroNode) {
  give({});
  // a is 0x100 below beta; the node's flag word 0x0100 is set after each load for this branch.
  Case c{.what = "check", .F = 0xC0, .a = 0x8000, .beta = 0x8100, .alpha = 0x7000, .p = 1};
  auto with_word = [&](const Case& k) {
    load(k);
    node()->flag_word = 0x0100;
    return prune_move_list(node(), static_cast<uint16_t>(k.a), &move_);
  };
  // a below beta: a + KS + 64 H must reach beta.
  hanging_total = 4;
  // 64 × 4 = 256 = 0x100 reaches beta; 64 × 3 = 192 does not.
  EXPECT_EQ(with_word(c), 1);
  hanging_total = 3;
  EXPECT_EQ(with_word(c), 3);
  // a not below beta: s above alpha and enough hanging material or danger.
  c.beta = 0x8000;
  c.alpha = 0x7000;
  // Hanging material must exceed kHanging; at kHanging itself a danger above kDangerCheck on the
  // other king answers 1 instead.
  hanging_total = kHanging + 1;
  EXPECT_EQ(with_word(c), 1);
  hanging_total = kHanging;
  EXPECT_EQ(with_word(c), 3);
  c.ks = kDangerCheck + 1;
  EXPECT_EQ(with_word(c), 1);
  c.alpha = 0x8000;  // s not above alpha
  EXPECT_EQ(with_word(c), 3);
}

// ---------------------------------------------------------------- the deeper handlers

TEST_F(DecisionHandlers, DeeperHandlersStartWithTheBudgetAndExtensionTests) {
  // prune_default answers 1 here (D 11, beta at the static score, node flag 0x1000), the
  // candidate filter 3 (no candidates).
  const Case c{.what = "start", .Fn = 0x1000, .depth = 11};
  for (PruneHandler h : {prune_at_4, prune_at_5, prune_at_6, prune_at_7, prune_at_8_even,
                         prune_at_8_odd, prune_at_9_even, prune_at_9_odd, prune_at_10_odd,
                         prune_far}) {
    // A false budget flag makes every deeper handler answer 1, and one pending threat extension 3,
    // before the default rule's 1.
    budget_flag = false;
    EXPECT_EQ(run(h, c), 1);
    budget_flag = true;
    threat_extension_count = 1;
    EXPECT_EQ(run(h, c), 3);
    threat_extension_count = 0;
  }
}

TEST_F(DecisionHandlers, DefaultRule) {
  check_cases(prune_default, {
      {.what = "D 11, beta at the static score, flag 0x1000", .Fn = 0x1000, .depth = 11,
       .verdict = 1},
      {.what = "D 10", .Fn = 0x1000, .depth = 10, .verdict = 3},
      {.what = "beta below the static score", .Fn = 0x1000, .beta = 0x7FFE, .depth = 11,
       .verdict = 3},
      {.what = "no flag 0x1000", .depth = 11, .verdict = 3},
  });
  handler_offset = 2;  // D counts the handler offset
  Case c{.what = "offset", .Fn = 0x1000, .depth = 9};
  // Depth 9 plus offset 2 counts as 11, the depth the rule needs.
  EXPECT_EQ(run(prune_default, c), 1);
}

TEST_F(DecisionHandlers, AtFour) {
  // The checking node's margin boundary lies between 268, answering 6, and 270, answering 3.
  check_cases(prune_at_4, {
      {.what = "above beta, check", .F = 0x80, .a = 0x8100, .verdict = 1},
      {.what = "above beta, 0x2000 means nothing to variant 5", .F = 0x2000, .a = 0x8002,
       .p = 6, .verdict = 3},
      {.what = "above beta, capture of class 0x100 means nothing to variant 5", .F = 0x0300,
       .a = 0x8002, .p = 6, .verdict = 3},
      {.what = "above beta, 0x0200 with 0x10: static score stands", .F = 0x0210, .a = 0x8002,
       .p = 6, .verdict = 2, .deduction = 384},
      {.what = "class-two node, hanging threat", .F = 0x08, .Fn = 0x0200, .verdict = 2,
       .deduction = 64},
      {.what = "checking node, margin 268", .Fn = 0x0280, .T = 268, .verdict = 6},
      {.what = "checking node, margin 270", .Fn = 0x0280, .T = 270, .verdict = 3},
      {.what = "checking node, move gives check", .F = 0x80, .Fn = 0x0280, .verdict = 1},
      {.what = "node flag 0x04 blocks the class-two test", .Fn = 0x0284, .verdict = 3},
      {.what = "... unless F has 0x44", .F = 0x44, .Fn = 0x0284, .verdict = 6},
      {.what = "hanging threat with 0x40000 does not count", .F = 0x00040008, .Fn = 0x0200,
       .verdict = 3},
  });
  // Without switch 0x02 the node flag 0x04 no longer blocks the answer 6.
  engine_switches[2] &= ~kSwSearch02;
  Case c{.what = "switch 0x02 off", .Fn = 0x0284};
  EXPECT_EQ(run(prune_at_4, c), 6);
}

TEST_F(DecisionHandlers, AtFive) {
  // Margins sit on both sides of each boundary: -276 against -278, 390 against 392 for a capture
  // with 0x20, 464 against 466 for the pawn threat, -196 against -198 in a deep threat line.
  check_cases(prune_at_5, {
      {.what = "at beta: bound routine, class-two node", .F = 0x08, .Fn = 0x0200,
       .verdict = 1},
      {.what = "at beta: bound routine, node flag 0x04", .F = 0x08, .Fn = 0x0204, .verdict = 2},
      {.what = "at beta: margin -276 takes the plain tail", .Fn = 0x0200, .T = -276,
       .verdict = 3},
      {.what = "at beta: margin -278", .Fn = 0x0200, .T = -278, .verdict = 1},
      {.what = "at beta: margin -278 but no threat node", .T = -278, .verdict = 3},
      {.what = "above beta: margin 0, G not above alpha", .a = 0x8100, .verdict = 3},
      {.what = "capture with 0x20 costs 392: margin 390", .F = 0x0220, .T = 390, .a = 0x8100,
       .verdict = 1},
      {.what = "capture with 0x20 costs 392: margin 392", .F = 0x0220, .T = 392, .a = 0x8100,
       .verdict = 3},
      {.what = "follow-up: checking capture in a threat line", .F = 0x0281, .Fn = 0x10,
       .T = 196, .a = 0x8100, .N = 0x7000, .verdict = 1},
      {.what = "follow-up needs G above alpha", .F = 0x0281, .Fn = 0x10, .T = 196,
       .a = 0x8100, .verdict = 3},
      {.what = "pawn-threat margin 268: follow-up", .F = 0x0281, .Fn = 0x10, .T = 464,
       .a = 0x8100, .N = 0x7000, .verdict = 1},
      {.what = "pawn-threat margin 270: prune_at_3", .F = 0x0281, .Fn = 0x10, .T = 466,
       .a = 0x8100, .N = 0x7000, .verdict = 3},
      {.what = "node flags 0x0F60 skip the follow-up", .F = 0x0281, .Fn = 0x20, .T = 196,
       .a = 0x8100, .N = 0x7000, .verdict = 3},
      {.what = "G from the passed-pawn counter", .F = 0x0281, .Fn = 0x10, .T = 196,
       .a = 0x8100, .N = 0x7FC0, .q = 1, .verdict = 1},
      {.what = "check without a lost piece", .F = 0x80, .T = -2, .a = 0x8100, .verdict = 1},
      {.what = "check with a lost piece", .F = 0x84, .T = -2, .a = 0x8100, .verdict = 3},
      {.what = "above alpha, node flags 0x08000FE0", .F = 0x20, .Fn = 0x20, .a = 0x8100,
       .alpha = 0x7E00, .verdict = 1},
      {.what = "above alpha, quiet node", .F = 0x20, .a = 0x8100, .alpha = 0x7E00,
       .verdict = 3},
      {.what = "G above alpha, marked node in a deep threat line", .F = 0x20,
       .Fn = 0x00010000, .Fp = 0xE0, .T = -198, .a = 0x8100, .N = 0x7000, .verdict = 1},
      {.what = "... margin -196 is not enough", .F = 0x20, .Fn = 0x00010000, .Fp = 0xE0,
       .T = -196, .a = 0x8100, .N = 0x7000, .verdict = 3},
      {.what = "parent checked and failed low", .F = 0x20, .Fp = 0x2080, .a = 0x8100,
       .verdict = 1},
      {.what = "same cell and parent failed low", .F = 0x20, .Fp = 0x2000, .a = 0x8100,
       .same_cell = true, .verdict = 1},
      {.what = "parent failed low alone", .F = 0x20, .Fp = 0x2000, .a = 0x8100, .verdict = 3},
  });
  // The explosion flag turns the check without a lost piece from 1 into 3.
  explosion_flag = true;
  Case c{.what = "explosion", .F = 0x80, .T = -2, .a = 0x8100};
  EXPECT_EQ(run(prune_at_5, c), 3);
}

TEST_F(DecisionHandlers, AtFiveBoundRoutineHonoursSwitch08) {
  // Without switch 0x08 the bound routine keeps the static score (2) for a class-two node, but a
  // node in check still answers 1.
  engine_switches[2] &= ~kSwSearch08;
  const Case c{.what = "switch 0x08 off", .F = 0x08, .Fn = 0x0200};
  EXPECT_EQ(run(prune_at_5, c), 2);
  const Case checked{.what = "node in check", .F = 0x08, .Fn = 0x0280};
  EXPECT_EQ(run(prune_at_5, checked), 1);
}

TEST_F(DecisionHandlers, AtSix) {
  // The first case's deduction is 64 × 6 = 384.
  check_cases(prune_at_6, {
      {.what = "above beta, 0x2000 keeps the static score (variant 7)", .F = 0x2000,
       .a = 0x8002, .p = 6, .verdict = 2, .deduction = 384},
      {.what = "above beta with a lead of the margin", .F = 0x2000, .a = 0x8100,
       .verdict = 1},
      {.what = "quiet node, capture after a threat two plies up", .F = 0x40, .Fn = 0x10,
       .Fg = 0x0200, .verdict = 2, .deduction = 64},
      {.what = "... the parent's flags count as well", .F = 0x40, .Fp = 0x10, .Fg = 0x0200,
       .verdict = 2},
      {.what = "... margin 2", .F = 0x40, .Fn = 0x10, .Fg = 0x0200, .T = 2, .verdict = 3},
      {.what = "... no threat two plies up", .F = 0x40, .Fn = 0x10, .verdict = 3},
      {.what = "threat node, margin 275, quiet", .Fn = 0x80, .T = 275, .verdict = 3},
      {.what = "threat node, margin 275, hanging threat", .F = 0x08, .Fn = 0x80, .T = 275,
       .verdict = 2},
      {.what = "threat node, margin 275, hanging threat with 0x40000", .F = 0x00040008,
       .Fn = 0x80, .T = 275, .verdict = 3},
      {.what = "threat node, F 0x44", .F = 0x44, .Fn = 0x80, .verdict = 2},
      {.what = "threat node, flag 0x0400", .Fn = 0x0400, .verdict = 2},
      {.what = "threat node, nothing else", .Fn = 0x80, .verdict = 3},
  });
}

TEST_F(DecisionHandlers, AtSeven) {
  // The last two cases put beta kMargin7 above 0x8000 or 2 less, which moves the answer from 1 to
  // 2.
  check_cases(prune_at_7, {
      {.what = "above beta, margin 0: pawn-threat test", .a = 0x8100, .verdict = 3},
      {.what = "above beta, capture: margin -98, recapture on the node's cell", .F = 0x40,
       .Fn = 0x45, .a = 0x8100, .same_cell = true, .verdict = 1},
      {.what = "above beta, capture: margin -98, elsewhere", .F = 0x40, .Fn = 0x45,
       .a = 0x8100, .verdict = 3},
      {.what = "above beta, capture with margin 98", .F = 0x40, .Fn = 0x45, .T = 98,
       .a = 0x8100, .same_cell = true, .verdict = 3},
      {.what = "above alpha, hanging threat", .F = 0x08, .a = 0x8100, .alpha = 0x7E00,
       .verdict = 1},
      {.what = "above alpha, node flag 0x1000", .Fn = 0x1000, .a = 0x8100, .alpha = 0x7E00,
       .verdict = 2},
      {.what = "above alpha, checking capture: margin 0 after 294", .F = 0x0281, .Fn = 0x10,
       .T = 294, .a = 0x8100, .alpha = 0x7E00, .verdict = 1},
      {.what = "above alpha, margin 270 still follows up", .F = 0x0281, .Fn = 0x10,
       .T = 564, .a = 0x8100, .alpha = 0x7E00, .verdict = 1},
      {.what = "above alpha, margin 272 goes to prune_at_3", .F = 0x0281, .Fn = 0x10,
       .T = 566, .a = 0x8100, .alpha = 0x7E00, .verdict = 3},
      {.what = "within beta, hanging threat", .F = 0x08, .verdict = 2, .deduction = 64},
      {.what = "within beta, margin 2", .Fn = 0x84, .T = 2, .verdict = 3},
      {.what = "capture, margin 98", .F = 0x40, .Fn = 0x84, .T = 98, .verdict = 2},
      {.what = "capture, margin 100", .F = 0x40, .Fn = 0x84, .T = 100, .verdict = 3},
      {.what = "no threat flags at the node", .verdict = 3},
      {.what = "threat flags without 0x0E80", .Fn = 0x04, .verdict = 3},
      {.what = "far below beta: bound routine", .Fn = 0x84, .T = -300,
       .beta = 0x8000 + kMargin7, .verdict = 1},
      {.what = "just within the margin", .Fn = 0x84, .T = -300, .beta = 0x8000 + kMargin7 - 2,
       .verdict = 2},
  });
}

TEST_F(DecisionHandlers, AtEightEven) {
  // Thresholds sit kNear and kFar above 0x8000 for beta and alpha, and kLead below it; each is
  // tried with values 2 apart.
  check_cases(prune_at_8_even, {
      {.what = "near beta, quiet node: static score", .beta = 0x8000 + kNear, .verdict = 2,
       .deduction = 64},
      {.what = "threat cell, far below alpha", .Fp = 0x20, .beta = 0x8000 + kNear,
       .alpha = 0x8000 + kFar, .threat_cell = true, .verdict = 3},
      {.what = "threat cell, just above", .Fp = 0x20, .beta = 0x8000 + kNear,
       .alpha = 0x8000 + kFar - 2, .threat_cell = true, .verdict = 2},
      {.what = "no threat cell: static score", .Fp = 0x20, .beta = 0x8000 + kNear,
       .alpha = 0x8000 + kFar, .verdict = 2},
      {.what = "far below beta, margin 0", .Fn = 0x10, .beta = 0x8000 + kFar, .verdict = 2},
      {.what = "far below beta, 0x20 costs 392, margin 0: tail", .F = 0x20, .Fn = 0x10,
       .beta = 0x8000 + kFar, .verdict = 1},
      {.what = "far below beta, 0x20, margin 390: far below alpha", .F = 0x20, .Fn = 0x10,
       .T = 390, .beta = 0x8000 + kFar, .verdict = 2},
      {.what = "node flag 0x1000 costs 196: margin 196", .Fn = 0x1010, .T = 196,
       .beta = 0x8000 + kFar, .alpha = 0x8000 + kFar, .verdict = 2},
      {.what = "node flag 0x1000 costs 196: margin 194", .Fn = 0x1010, .T = 194,
       .beta = 0x8000 + kFar, .alpha = 0x8000 + kFar, .verdict = 3},
      {.what = "not near beta, F without 0x01", .beta = 0x8000 + kNear - 2,
       .alpha = 0x8000 + kFar - 2, .verdict = 1},
      {.what = "not near beta, F 0x01, margin 0", .F = 0x01, .beta = 0x8000 + kNear - 2,
       .alpha = 0x8000 + kFar - 2, .verdict = 2},
      {.what = "not near beta, F 0x01, node 0x0E00 costs 392", .F = 0x01, .Fn = 0x0200,
       .beta = 0x8000 + kNear - 2, .alpha = 0x8000 + kFar - 2, .verdict = 1},
      {.what = "well above beta", .F = 0x01, .beta = 0x8000 - kLead - 2,
       .alpha = 0x8000 + kFar - 2, .verdict = 1},
      {.what = "above beta within the lead", .F = 0x01, .beta = 0x8000 - kLead,
       .alpha = 0x8000 + kFar - 2, .verdict = 2},
      {.what = "far below alpha with a lost piece uses the near margin", .F = 0x04, .Fp = 0x20,
       .beta = 0x8000 + kNear, .alpha = 0x8000 + kNear, .threat_cell = true, .verdict = 3},
  });
}

TEST_F(DecisionHandlers, AtEightEvenMarksTheChildBelowAlpha) {
  Case c{.what = "mark", .beta = 0x8000 + kNear};
  // Each run rewrites the child's flags from F in load, so bit 0x00010000 seen afterwards was set
  // by this call.
  run(prune_at_8_even, c);
  EXPECT_EQ(child()->flags & 0x00010000, 0x00010000u);
  load(c);
  // Flag word 0x0001 on the node, set after load, keeps the mark off.
  node()->flag_word = 0x0001;
  prune_at_8_even(node(), static_cast<uint16_t>(c.a), &move_);
  EXPECT_EQ(child()->flags & 0x00010000, 0u) << "static cutoff allowed";
  // With alpha at 0x7FFE, s lies above it and the child is not marked.
  c.alpha = 0x7FFE;
  run(prune_at_8_even, c);
  EXPECT_EQ(child()->flags & 0x00010000, 0u) << "s above alpha";
}

TEST_F(DecisionHandlers, AtEightOdd) {
  // Below beta a checking move answers 1 at margin 2254 and 3 at 2256.
  check_cases(prune_at_8_odd, {
      {.what = "at beta, check", .F = 0x80, .verdict = 1},
      {.what = "at beta, capture of class 0x100 (variant 9)", .F = 0x0300, .p = 6,
       .verdict = 2, .deduction = 384},
      {.what = "at beta, the lead decides", .F = 0x0300, .verdict = 1},
      {.what = "at beta, above alpha", .alpha = 0x7E00, .p = 6, .verdict = 2},
      {.what = "at beta, parent checked and failed low", .Fp = 0x2080, .verdict = 1},
      {.what = "at beta, same cell after 0x05", .Fn = 0x05, .Fp = 0x2000, .same_cell = true,
       .verdict = 1},
      {.what = "at beta, 0x05 elsewhere", .Fn = 0x05, .Fp = 0x2000, .verdict = 3},
      {.what = "below beta, margin -100", .Fn = 0x10, .T = -100, .beta = 0x8002, .verdict = 1},
      {.what = "below beta, margin 0", .Fn = 0x10, .beta = 0x8002, .verdict = 3},
      {.what = "below beta, node flag 0x1000", .Fn = 0x1010, .beta = 0x8002, .verdict = 2},
      {.what = "below beta, hanging threat", .F = 0x08, .Fn = 0x10, .beta = 0x8002,
       .verdict = 2},
      {.what = "below beta, check: margin 2254", .F = 0x80, .Fn = 0x10, .T = 2254,
       .beta = 0x8002, .verdict = 1},
      {.what = "below beta, check: margin 2256", .F = 0x80, .Fn = 0x10, .T = 2256,
       .beta = 0x8002, .verdict = 3},
      {.what = "below beta, quiet node", .beta = 0x8002, .verdict = 3},
  });
}

TEST_F(DecisionHandlers, BoundRoutineAboveBeta) {
  // a = 0x8002 is just above beta; p = 6 keeps the lead test from answering 1, so a kept
  // static score shows as verdict 2 with the deduction 384.
  check_cases(prune_at_4, {
      {.what = "G above alpha, threat without a lost piece", .F = 0x01, .a = 0x8002,
       .N = 0x7000, .p = 6, .verdict = 2, .deduction = 384},
      {.what = "G above alpha, lost piece within the gain margin", .F = 0x04, .a = 0x8002,
       .N = 0x7000, .p = 6, .verdict = 2},
      {.what = "G above alpha, lost piece beyond the gain margin", .F = 0x04, .a = 0x8002,
       .alpha = 0x7FFE + kGain, .N = 0x7000 - kGain, .p = 6, .verdict = 3},
      {.what = "G not above alpha", .F = 0x01, .a = 0x8002, .p = 6, .verdict = 3},
      {.what = "s above alpha, checking threat node", .Fn = 0x0280, .a = 0x8002,
       .alpha = 0x7F00, .p = 6, .verdict = 2},
      {.what = "s above alpha, threat node with margin 275", .Fn = 0x0480, .T = 275,
       .a = 0x8002, .alpha = 0x7F00, .p = 6, .verdict = 3},
      {.what = "s above alpha, threat node with margin 273", .Fn = 0x0480, .T = 273,
       .a = 0x8002, .alpha = 0x7F00, .p = 6, .verdict = 2},
      {.what = "s above alpha, quiet node, capture after a threat", .F = 0x40, .Fn = 0x10,
       .Fg = 0x0200, .a = 0x8002, .alpha = 0x7F00, .p = 6, .verdict = 2},
      {.what = "s above alpha, quiet node, no threat two plies up", .F = 0x40, .Fn = 0x10,
       .a = 0x8002, .alpha = 0x7F00, .p = 6, .verdict = 3},
      {.what = "s above alpha, capture of class 0x100", .F = 0x0300, .a = 0x8002,
       .alpha = 0x7F00, .p = 6, .verdict = 2},
      {.what = "s above alpha, check", .F = 0x80, .a = 0x8002, .alpha = 0x7F00, .p = 6,
       .verdict = 1},
      {.what = "s above alpha, 0x2000 means nothing to variant 5", .F = 0x2000, .a = 0x8002,
       .alpha = 0x7F00, .p = 6, .verdict = 3},
  });
  // prune_at_6 keeps the static score for flag 0x2000 where prune_at_4 answers 3.
  const Case v7{.what = "variant 7", .F = 0x2000, .a = 0x8002, .alpha = 0x7F00, .p = 6};
  EXPECT_EQ(run(prune_at_6, v7), 2);
}

TEST_F(DecisionHandlers, BoundRoutineMarksTheNodeBelowAlpha) {
  // Below alpha the bound routine marks the node itself with 0x00010000, where prune_at_8_even
  // marks the child; alpha 0x7E00 puts s above it and the mark stays off.
  Case c{.what = "mark", .a = 0x8002};
  run(prune_at_4, c);
  EXPECT_EQ(node()->flags & 0x00010000, 0x00010000u);
  c.alpha = 0x7E00;
  run(prune_at_4, c);
  EXPECT_EQ(node()->flags & 0x00010000, 0u);
}

TEST_F(DecisionHandlers, AtNineEven) {
  // kFar is the boundary for both beta and alpha here.
  check_cases(prune_at_9_even, {
      {.what = "far below beta, margin -2", .T = -2, .beta = 0x8000 + kFar, .verdict = 1},
      {.what = "far below beta, hanging threat", .F = 0x08, .beta = 0x8000 + kFar,
       .verdict = 1},
      {.what = "far below beta, nothing", .beta = 0x8000 + kFar, .verdict = 3},
      {.what = "near beta, far below alpha", .beta = 0x8000 + kFar - 2,
       .alpha = 0x8000 + kFar, .verdict = 3},
      {.what = "near beta, parent failed low", .Fp = 0x2000, .beta = 0x8000 + kFar - 2,
       .alpha = 0x8000 + kFar, .verdict = 1},
      {.what = "near beta, near alpha", .beta = 0x8000 + kFar - 2,
       .alpha = 0x8000 + kFar - 2, .verdict = 1},
      {.what = "threat node", .Fn = 0x10, .beta = 0x8000 + kFar, .alpha = 0x8000 + kFar,
       .verdict = 3},
      {.what = "threat node, threat move", .F = 0x10, .Fn = 0x10, .beta = 0x8000 + kFar,
       .alpha = 0x8000 + kFar, .verdict = 1},
  });
}

TEST_F(DecisionHandlers, AtNineOdd) {
  // G = 64 q - N is low with N left at 0x8000 and high with N = 0x7000; the checking threat node
  // flips between margins -180 and -182.
  check_cases(prune_at_9_odd, {
      {.what = "above beta, check", .F = 0x80, .a = 0x8100, .verdict = 1},
      {.what = "above beta, above alpha", .a = 0x8100, .alpha = 0x7E00, .verdict = 1},
      {.what = "threat class 0x0E00, margin 0", .F = 0x0400, .a = 0x8100, .verdict = 1},
      {.what = "threat class 0x0E00, margin 2", .F = 0x0400, .T = 2, .a = 0x8100,
       .verdict = 3},
      {.what = "capture costs 392: margin 392", .F = 0x0440, .T = 392, .a = 0x8100,
       .verdict = 1},
      {.what = "capture costs 392: margin 394", .F = 0x0440, .T = 394, .a = 0x8100,
       .verdict = 3},
      {.what = "node flags 0xC0 cost 196", .F = 0x0400, .Fn = 0x40, .T = 196, .a = 0x8100,
       .verdict = 1},
      {.what = "0x0100 with the class", .F = 0x0500, .T = 1000, .a = 0x8100, .verdict = 1},
      {.what = "G low: recapture on the node's cell", .Fn = 0x45, .a = 0x8100,
       .same_cell = true, .verdict = 1},
      {.what = "G low: elsewhere", .Fn = 0x45, .a = 0x8100, .verdict = 3},
      {.what = "G high, lost piece, node in check", .F = 0x14, .Fn = 0x80, .a = 0x8100,
       .N = 0x7000, .verdict = 1},
      {.what = "G high, lost piece", .F = 0x14, .a = 0x8100, .N = 0x7000, .verdict = 3},
      {.what = "G high, lost piece, capture", .F = 0x54, .a = 0x8100, .N = 0x7000,
       .verdict = 1},
      {.what = "G high, 0x10 with node threat", .F = 0x10, .Fn = 0x10, .a = 0x8100,
       .N = 0x7000, .verdict = 1},
      {.what = "G high, 0x10 with parent threat", .F = 0x10, .Fp = 0x20, .a = 0x8100,
       .N = 0x7000, .verdict = 1},
      {.what = "G high, 0x10 alone", .F = 0x10, .a = 0x8100, .N = 0x7000, .verdict = 3},
      {.what = "G high, capture on the node's cell", .F = 0x40, .a = 0x8100, .N = 0x7000,
       .same_cell = true, .verdict = 1},
      {.what = "G high, capture elsewhere", .F = 0x40, .a = 0x8100, .N = 0x7000, .verdict = 3},
      {.what = "G high, 0x20", .F = 0x20, .a = 0x8100, .N = 0x7000, .verdict = 1},
      {.what = "parent failed low", .Fp = 0x2000, .a = 0x8100, .verdict = 1},
      {.what = "within beta, hanging threat", .F = 0x08, .verdict = 1},
      {.what = "within beta, threat cell", .threat_cell = true, .verdict = 2, .deduction = 64},
      {.what = "within beta, nothing", .verdict = 3},
      {.what = "checking threat node, margin -180", .Fn = 0x0280, .T = -180, .verdict = 3},
      {.what = "checking threat node, margin -182", .Fn = 0x0280, .T = -182, .verdict = 1},
      {.what = "threat node without 0x05", .Fn = 0x0200, .T = -182, .verdict = 1},
      {.what = "threat node with 0x01", .Fn = 0x0201, .T = -182, .verdict = 2},
      {.what = "threat node with 0x04", .Fn = 0x0204, .T = -182, .verdict = 2},
  });
}

TEST_F(DecisionHandlers, AtTenOdd) {
  // Below kMargin10 the nine-even tail decides, from it the threat-cell test; with flag 0x01 the
  // second margin kMargin10b takes that role.
  check_cases(prune_at_10_odd, {
      {.what = "within the first margin: nine-even tail", .F = 0x08,
       .beta = 0x8000 + kMargin10 - 2, .verdict = 1},
      {.what = "beyond it: threat-cell test", .F = 0x08, .beta = 0x8000 + kMargin10,
       .verdict = 2},
      {.what = "threat node", .Fn = 0x10, .beta = 0x8000 + kMargin10, .verdict = 1},
      {.what = "negative margin", .T = -2, .beta = 0x8000 + kMargin10, .verdict = 1},
      {.what = "0x01 within the second margin", .F = 0x01, .beta = 0x8000 + kMargin10b - 2,
       .verdict = 1},
      {.what = "0x01 beyond the second margin", .F = 0x01, .beta = 0x8000 + kMargin10b,
       .verdict = 2},
  });
}

TEST_F(DecisionHandlers, Far) {
  // alpha sits kFarMargin above 0x8000 or 2 less; with N = 0x9000 G drops while s does not, so
  // only a lost piece (F 0x04) judges by s.
  check_cases(prune_far, {
      {.what = "G within the margin of alpha", .alpha = 0x8000 + kFarMargin - 2, .verdict = 1},
      {.what = "G below, margin 98", .T = 98, .alpha = 0x8000 + kFarMargin, .verdict = 3},
      {.what = "margin 96", .T = 96, .alpha = 0x8000 + kFarMargin, .verdict = 1},
      {.what = "threat move", .F = 0x10, .T = 98, .alpha = 0x8000 + kFarMargin, .verdict = 1},
      {.what = "parent failed low", .Fp = 0x2000, .T = 98, .alpha = 0x8000 + kFarMargin,
       .verdict = 1},
      {.what = "G, not s, without a lost piece", .T = 98, .alpha = 0x8000 + kFarMargin - 2,
       .N = 0x9000, .verdict = 3},
      {.what = "s with a lost piece", .F = 0x04, .T = 98, .alpha = 0x8000 + kFarMargin - 2,
       .N = 0x9000, .verdict = 1},
      {.what = "lost piece: parent's fail-low not asked", .F = 0x04, .Fp = 0x2000, .T = 98,
       .alpha = 0x8000 + kFarMargin, .verdict = 3},
  });
}

TEST_F(MoveListFilter, EveryHandlerAnswersAKnownVerdictOnAnyInput) {
  // Random nodes, moves and candidates: the tables' handlers answer only 1-6 and 10, a
  // static-score verdict leaves a deduction of 64 x p, and dropped candidates stay marked.
  const uint32_t bits[] = {0x01, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x0100, 0x0200, 0x0400,
                           0x0800, 0x1000, 0x2000, 0x4000, 0x8000, 0x00010000, 0x00040000,
                           0x00100000, 0x00200000, 0x00800000, 0x01000000, 0x04000000,
                           0x08000000};
  // Fixed seed, so a failing round can be run again.
  std::mt19937 rng(20261214);
  // Each of the 23 listed bits is set with chance 1/4.
  auto flags = [&] {
    uint32_t f = 0;
    for (uint32_t b : bits)
      if (rng() % 4 == 0) f |= b;
    return f;
  };
  // Even scores from three ranges: within 1000 of 0x8000, the band 0x3000 to 0xCFFE, or any 16-bit
  // value.
  auto score = [&] {
    switch (rng() % 3) {
      case 0: return static_cast<int>(0x8000 + static_cast<int>(rng() % 2001) - 1000) & ~1;
      case 1: return static_cast<int>(0x3000 + rng() % 0xA000) & ~1;
      default: return static_cast<int>(rng() & 0xFFFE);
    }
  };
  const PruneHandler handlers[] = {prune_near_horizon, prune_at_2,     prune_at_3,
                                   prune_at_4,         prune_at_5,     prune_at_6,
                                   prune_at_7,         prune_at_8_even, prune_at_8_odd,
                                   prune_at_9_even,    prune_at_9_odd, prune_at_10_odd,
                                   prune_far,          prune_default,  prune_move_list};
  for (int round = 0; round < 3000; ++round) {
    Case c{.what = "random"};
    c.F = flags();
    c.Fn = flags();
    c.Fp = flags();
    c.Fg = flags();
    c.T = static_cast<int>(rng() % 1601) - 800;
    c.a = score();
    c.beta = score();
    c.alpha = score();
    c.N = score();
    c.q = static_cast<int>(rng() % 4);
    c.p = static_cast<int>(rng() % 6);
    c.km = static_cast<int>(rng() % 1201) - 200;
    c.k = static_cast<int>(rng() % 401) - 200;
    c.ks = static_cast<int>(rng() % 1201) - 200;
    c.depth = static_cast<int>(rng() % 20) - 8;
    c.same_cell = rng() % 4 == 0;
    c.threat_cell = rng() % 4 == 0;
    // Random switches, budget, extension and explosion flags too; TearDown restores them.
    engine_switches[2] = rng() & 0xFF;
    budget_flag = rng() % 4 != 0;
    threat_extension_count = rng() % 6 == 0;
    explosion_flag = rng() % 6 == 0;
    // Up to five candidates with kinds 0-5, sub-kinds below 0x40 and scores from -10 to 29.
    std::vector<MoveListEntry> entries(rng() % 6);
    for (MoveListEntry& e : entries)
      e = entry(static_cast<int>(rng() % 6), static_cast<int>(rng() % 0x40),
                static_cast<int>(rng() % 40) - 10);
    // Every handler sees the same case and a fresh copy of the candidates.
    for (PruneHandler h : handlers) {
      list_ = entries;
      const uint8_t v = filter_with(h, c);
      ASSERT_TRUE((v >= 1 && v <= 6) || v == 10) << "round " << round << " verdict " << int(v);
      if (v == 2) {
        ASSERT_EQ(child()->stand_pat_deduction, static_cast<uint16_t>(64 * c.p))
            << "round " << round;
      }
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].from & kCandidateTaken) {
          ASSERT_TRUE(marked(i));
        }
      }
    }
  }
}

// ---------------------------------------------------------------- the hash test

class HashTest : public DecisionHandlers {
 protected:
  void SetUp() override {
    DecisionHandlers::SetUp();
    // The position key is fixed so slot() can predict where probe_hash_for_cutoff looks; the saved
    // key goes back before the base TearDown.
    saved_key_[0] = board_state().position_key[0];
    saved_key_[1] = board_state().position_key[1];
    board_state().position_key[0] = kKeyLow;
    board_state().position_key[1] = kKeyHigh;
  }
  void TearDown() override {
    board_state().position_key[0] = saved_key_[0];
    board_state().position_key[1] = saved_key_[1];
    DecisionHandlers::TearDown();
  }
  // A zeroed table held in 64-bit words; the mask clears the low 4 bits in release builds and 5
  // otherwise, giving 16- or 32-byte buckets. probe_step is a 32nd of the size with the low 11
  // bits cleared: 0x800 for 0x10000 bytes, 0 for 0x8000.
  void use_table(uint32_t bytes) {
    buffer_.assign(bytes / 8, 0);
    hash_table.size = bytes;
    hash_table.mask = (bytes - 1) & (kBuild.release ? ~15u : ~31u);
    hash_table.table = reinterpret_cast<uint8_t*>(buffer_.data());
    hash_table.probe_step = (bytes / 32) & ~0x7FFu;
  }
  // Address of probe number probe: the low key word plus that many steps, masked into the table.
  HashEntry* slot(int probe) {
    const uint32_t h = kKeyLow + static_cast<uint32_t>(probe) * hash_table.probe_step;
    return reinterpret_cast<HashEntry*>(hash_table.table + (h & hash_table.mask));
  }
  // A mismatched entry flips key bit 0x100; the low byte holds the depth in place of the key's low
  // byte.
  static void fill(HashEntry* e, bool match, int depth, uint16_t best, int kind) {
    e->key_depth = ((match ? kKeyLow : kKeyLow ^ 0x100) & ~0xFFu) | static_cast<uint32_t>(depth);
    e->key_high = kKeyHigh;
    e->score = 0x8000;
    e->best_move = best;
    e->search_kind = static_cast<uint8_t>(kind);
  }
  // Sets flag_word 0x0002, the first move pending that the hash test needs, before probing.
  bool probe() {
    node()->flag_word = 0x0002;
    return probe_hash_for_cutoff(node());
  }
  static constexpr uint32_t kKeyLow = 0x12345678;
  static constexpr uint32_t kKeyHigh = 0x9ABCDEF0;
  std::vector<uint64_t> buffer_;
  uint32_t saved_key_[2] = {0, 0};
};

TEST_F(HashTest, AnEntryWithABestMoveOfAFullOrClassZeroSearchQualifies) {
  use_table(0x10000);
  struct Row {
    uint16_t best;
    int kind;
    bool want;
  } rows[] = {{0x2448, 0, true}, {0x2448, 1, true}, {0x2448, 2, false},
              {0x2448, 3, false}, {0x0011, 0, false}, {0x2459, 0, true}};
  for (const Row& r : rows) {
    fill(slot(0), true, 9, r.best, r.kind);
    EXPECT_EQ(probe(), r.want) << std::hex << r.best << " kind " << r.kind;
  }
}

TEST_F(HashTest, FiveBucketsAlongTheProbeStepAndTheFirstMatchDecides) {
  use_table(0x10000);
  ASSERT_EQ(hash_table.probe_step, 0x800u);
  // With step 0x800, slots 0-4 are five distinct buckets; each fill keeps the earlier ones, so the
  // checks build on each other until the table is cleared.
  fill(slot(4), true, 9, 0x2448, 0);
  EXPECT_TRUE(probe()) << "fifth bucket";
  fill(slot(2), true, 9, 0x2448, 2);
  EXPECT_FALSE(probe()) << "an earlier match decides";
  fill(slot(2), true, 0, 0x2448, 2);
  EXPECT_TRUE(probe()) << "depth 0 is skipped";
  fill(slot(2), false, 9, 0x2448, 2);
  EXPECT_TRUE(probe()) << "another key is skipped";
  std::fill(buffer_.begin(), buffer_.end(), 0);
  fill(slot(5), true, 9, 0x2448, 0);
  EXPECT_FALSE(probe()) << "a sixth bucket is not probed";
  // Only builds with 32-byte buckets hold a second entry right after the first in the same bucket.
  if constexpr (!kBuild.release) {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    fill(slot(0) + 1, true, 9, 0x2448, 0);
    EXPECT_FALSE(probe()) << "the second entry of a bucket is not probed";
  }
}

TEST_F(HashTest, SmallestTableProbesOneBucket) {
  use_table(0x8000);
  // A step of 0 makes all five probes land in one bucket, so a depth 0 entry there leaves nothing
  // to find.
  ASSERT_EQ(hash_table.probe_step, 0u);
  fill(slot(0), true, 9, 0x2448, 0);
  EXPECT_TRUE(probe());
  fill(slot(0), true, 0, 0x2448, 0);
  EXPECT_FALSE(probe());
}

TEST_F(HashTest, NeedsATableAndAFirstMovePending) {
  use_table(0x8000);
  fill(slot(0), true, 9, 0x2448, 0);
  // Without flag_word 0x0002, or with an empty table, the probe fails even with a qualifying
  // entry.
  node()->flag_word = 0;
  EXPECT_FALSE(probe_hash_for_cutoff(node()));
  hash_table = HashTable{};
  EXPECT_FALSE(probe());
}

TEST_F(HashTest, HashTestNeedsTheNodeAndItsTwoPredecessorsOnTheirFirstMove) {
  use_table(0x8000);
  fill(slot(0), true, 9, 0x2448, 0);
  // prune_far falls through to the hash test when nothing else holds.
  const Case c{.what = "far", .T = 98, .alpha = 0x8000 + kFarMargin};
  // missing -1 gives all three records flag 0x0002, and only then does prune_far answer 1; 0-2
  // leave the node, parent or grandparent without it.
  for (int missing = -1; missing < 3; ++missing) {
    load(c);
    for (int i = 0; i < 3; ++i)
      if (i != missing) (node() - i)->flag_word |= 0x0002;
    EXPECT_EQ(prune_far(node(), static_cast<uint16_t>(c.a), &move_), missing < 0 ? 1 : 3)
        << "record without first move pending: " << missing;
  }
}

}  // namespace
