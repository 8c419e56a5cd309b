// The transposition table: packed moves, claims, matches, the depth judgement, cut-offs,
// stores, replacement, and that no key ever leads outside the table. The release build's table
// (single entries, five probes, its own store rules) is checked in the cd configuration.
#include "engine/transposition_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/engine_data.h"
#include "support/hash_clearing_reference.h"
#include "system/build_config.h"

namespace {

constexpr Move kE2E4 = make_move_word(cell_offset(4, 1), cell_offset(4, 3));
constexpr Move kG1F3 = make_move_word(cell_offset(6, 0), cell_offset(5, 2));
constexpr Move kD7D5 = make_move_word(cell_offset(3, 6), cell_offset(3, 4));

struct ProbeResult {
  bool found;
  int verdict;
  uint16_t score;
  Move move;
};

class TranspositionTable : public testing::Test {
 protected:
  void SetUp() override {
    saved_state_ = board_state();
    set_side_to_move(kWhite);
    use_table(0x8000);
    root_bias_words[0] = root_bias_words[1] = 0;
    reset_hash_counters();
    for (PlyRecord& p : plies_) p = PlyRecord{};
    node_ = &plies_[1];
    child_ = &plies_[2];
    set_required_depth(20);
  }
  void TearDown() override {
    free_hash_tables();
    hash_size_setting = pawn_hash_size_setting = kHashSizeAutomatic;
    root_bias_words[0] = root_bias_words[1] = 0;
    board_state() = saved_state_;
  }

  static void use_table(int32_t bytes) {
    hash_size_setting = bytes;
    pawn_hash_size_setting = 0;
    allocate_hash_tables();
    ASSERT_EQ(hash_table.size, static_cast<uint32_t>(bytes));
  }
  static void set_key(uint32_t low, uint32_t high) {
    board_state().position_key[0] = low;
    board_state().position_key[1] = high;
  }
  void set_required_depth(int depth, PlyRecord* node = nullptr) {
    node = node ? node : node_;
    node->ply_counter = static_cast<int16_t>(depth);
    node->threat_extensions = 0;
  }
  ProbeResult probe(PlyRecord* node = nullptr) {
    ProbeResult r{};
    r.found = probe_hash(node ? node : node_, &r.verdict, &r.score, &r.move);
    return r;
  }

  // The first place a key is probed at: the second entry of its bucket in the full build, its
  // own slot in the release.
  static HashEntry* first_place(uint32_t low) {
    const uint32_t offset = (low & hash_table.mask) + (kBuild.release ? 0 : 16);
    return reinterpret_cast<HashEntry*>(hash_table.table + offset);
  }
  // The i-th place of a key (release: 0-4; full build: 0-1 first stage, 2-5 second stage).
  static HashEntry* place(uint32_t low, int i) {
    const uint32_t h = low + static_cast<uint32_t>(i) * hash_table.probe_step;
    const bool first_stage = !kBuild.release && i < 2;
    return reinterpret_cast<HashEntry*>(hash_table.table + (h & hash_table.mask) +
                                        (first_stage ? 16 : 0));
  }
  static void put(HashEntry* e, uint32_t low, uint32_t high, uint8_t depth, uint16_t score,
                  uint16_t best = 0, uint8_t kind = 0) {
    mark_hash_line_written(e);
    *e = HashEntry{};
    e->key_depth = (low & 0xFFFFFF00u) | depth;
    e->key_high = high;
    e->score = score;
    e->best_move = best;
    e->search_kind = kind;
  }
  // Claims an entry for the key, stores `score` as an exact entry with the child's best move,
  // and releases it, as the search does for one move.
  void search_and_store(uint32_t low, uint32_t high, int depth, uint16_t score, Move best = kE2E4) {
    set_key(low, high);
    set_required_depth(depth);
    probe();
    child_->best_move = best;
    store_hash(node_, kHashExact, score);
    release_hash_entry(node_);
  }
  static Move best_move_of(uint32_t low, uint32_t high) {
    set_key(low, high);
    Move m = 0xDEAD;
    hash_best_move(&m);
    return m;
  }
  static bool inside_table(const HashEntry* e) {
    const auto* p = reinterpret_cast<const uint8_t*>(e);
    return p >= hash_table.table && p + sizeof(HashEntry) <= hash_table.table + hash_table.size &&
           (p - hash_table.table) % sizeof(HashEntry) == 0;
  }

  PlyRecord plies_[6];
  PlyRecord* node_ = nullptr;
  PlyRecord* child_ = nullptr;

 private:
  BoardState saved_state_{};
};

}  // namespace

TEST(PackedMove, SquaresRoundTripAndFlagsAreDropped) {
  EXPECT_EQ(pack_move(kE2E4), 0x2868);  // e2 = rank 1 x 32 + file 4 x 2, e4 = 3 x 32 + 8
  EXPECT_EQ(pack_move(0), 0);
  EXPECT_EQ(unpack_move(0), 0u);
  EXPECT_EQ(unpack_move(0x1111), 0u);  // flag bits only: no move
  for (int from = 0; from < 64; ++from) {
    for (int to = 0; to < 64; ++to) {
      if (from == to) continue;
      const Move m = make_move_word(square_to_cell(from), square_to_cell(to));
      const PackedMove p = pack_move(m);
      ASSERT_EQ(p & ~kPackedSquaresMask, 0) << from << " " << to;
      ASSERT_NE(p, 0) << from << " " << to;
      ASSERT_EQ(unpack_move(p), m) << from << " " << to;
      ASSERT_EQ(unpack_move(static_cast<PackedMove>(p | 0x1111)), m);
      // Capture, promotion (with its piece) and double-step flags do not survive.
      const Move flagged =
          make_move_word(static_cast<uint16_t>(square_to_cell(from) | kMoveCapture |
                                               kMovePromotion | kPromoQueen | kMoveDoubleStep),
                         square_to_cell(to));
      ASSERT_EQ(pack_move(flagged), p);
    }
  }
}

TEST_F(TranspositionTable, ClaimStoreAndFind) {
  set_key(0x12345678, 0x9ABCDEF0);
  ProbeResult r = probe();
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.verdict, kHashVerdictNone);
  HashEntry* e = node_->hash_entry;
  ASSERT_EQ(e, first_place(0x12345678));
  EXPECT_EQ(e->key_depth, 0x12345600u | 20);
  EXPECT_EQ(e->key_high, 0x9ABCDEF0u);
  EXPECT_EQ(e->score, kHashScoreSearching);
  EXPECT_EQ(e->best_move | e->second_move | e->category | e->search_kind, 0);
  EXPECT_EQ(hash_probe_count, 1u);
  EXPECT_EQ(hash_found_count, 0u);

  // Another node probing the same position while it is being searched does not find it and
  // leaves it alone.
  PlyRecord* other = &plies_[3];
  set_required_depth(20, other);
  r = probe(other);
  EXPECT_FALSE(r.found);
  EXPECT_NE(other->hash_entry, e);
  EXPECT_EQ(e->score, kHashScoreSearching);
  EXPECT_EQ(e->key_high, 0x9ABCDEF0u);

  child_->best_move = kE2E4;
  child_->best_category = 5;
  child_->flag_word = 0x0014;
  store_hash(node_, kHashExact, 0x8100);
  release_hash_entry(node_);
  EXPECT_EQ(e->score, 0x8100);
  EXPECT_EQ(e->best_move, pack_move(kE2E4));
  EXPECT_EQ(e->category, 5);
  EXPECT_EQ(e->search_kind, 2);

  node_->hash_entry = nullptr;
  r = probe();
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.verdict, kHashVerdictCutoff);
  EXPECT_EQ(r.score, 0x8100);
  EXPECT_EQ(node_->hash_entry, e);
  EXPECT_EQ(hash_found_count, 1u);
  EXPECT_EQ(hash_probe_count, 3u);
}

TEST_F(TranspositionTable, ReleaseOnlyTouchesAnEntryStillBeingSearched) {
  set_key(0x1000, 1);
  probe();
  HashEntry* e = node_->hash_entry;
  release_hash_entry(node_);
  EXPECT_EQ(e->score, kHashScoreNone);
  e->score = 0x8000;
  release_hash_entry(node_);
  EXPECT_EQ(e->score, 0x8000);
  node_->hash_entry = nullptr;
  release_hash_entry(node_);
}

TEST_F(TranspositionTable, DepthJudgement) {
  struct Case {
    int stored;
    int ply_counter;
    int threat_extensions;
    uint16_t depth_word;
    uint16_t bound;
    uint8_t kind;
    uint16_t child_flags;
    bool usable;
  };
  const Case cases[] = {
      {20, 20, 0, 5, 0, 1, 0, true},                 // as deep as required
      {25, 20, 0, 5, 0, 1, 0, true},                 // deeper
      {20, 23, 3, 5, 0, 1, 0, true},                 // required: ply counter less extensions
      {19, 23, 3, 5, 0, 1, 0, false},                // one short at another depth word
      {19, 20, 0, 9, 0, 0, 0, true},                 // one short: full-width entry
      {19, 20, 0, 9, kHashBoundUpper, 1, 0, true},   // one short: upper bound
      {19, 20, 0, 9, kHashBoundLower, 1, 0, false},  // one short: a selective lower bound
      {19, 20, 0, 9, 0, 2, 0x0010, true},            // child with a class
      {19, 20, 0, 9, 0, 2, 0x0100, true},            // child with handler class 0x0100
      {19, 20, 0, 9, 0, 1, 0x0004, true},            // selective child, selective entry
      {19, 20, 0, 9, 0, 2, 0x0004, false},           // selective child, entry with a class
      {19, 20, 0, 9, 0, 3, 0x0400, false},           // full-width child, selective entry
      {20, 21, 0, 9, 0, 0, 0, false},                // one short but odd required depth
      {19, 20, 0, 8, 0, 0, 0, false},                // depth word not 9
      {18, 20, 0, 9, 0, 0, 0, false},                // two short
  };
  for (const Case& c : cases) {
    const uint32_t low = 0x00ABCD00, high = 0x55;
    HashEntry* e = first_place(low);
    put(e, low, high, static_cast<uint8_t>(c.stored), 0x8000,
        static_cast<uint16_t>(pack_move(kE2E4) | c.bound), c.kind);
    set_key(low, high);
    node_->ply_counter = static_cast<int16_t>(c.ply_counter);
    node_->threat_extensions = static_cast<uint32_t>(c.threat_extensions);
    node_->depth_word = c.depth_word;
    node_->alpha = 0xF000;           // every kind of bound would cut
    node_->opponent_bound = 0xF000;
    child_->flag_word = c.child_flags;
    const ProbeResult r = probe();
    EXPECT_TRUE(r.found) << c.stored << "/" << c.ply_counter;
    EXPECT_EQ(r.verdict, c.usable ? kHashVerdictCutoff : kHashVerdictMove)
        << "stored " << c.stored << " ply counter " << c.ply_counter << " depth word "
        << c.depth_word << " kind " << int{c.kind} << " child flags " << c.child_flags;
    // A shallow entry is searched again: it is marked until its node releases it.
    EXPECT_EQ(e->score, c.usable ? 0x8000 : kHashScoreSearching);
  }
}

TEST_F(TranspositionTable, CutoffsByBoundKind) {
  struct Case {
    uint16_t bound;
    uint16_t alpha;
    uint16_t opponent_bound;
    bool cutoff;
  };
  // Stored score 0x8200 (from the side to move after the move); the mover's score is 0x7E00.
  const Case cases[] = {
      {0, 0x1000, 0x1000, true},                     // exact: always
      {kHashBoundLower, 0x1000, 0x8200, true},       // the mover's beta reached
      {kHashBoundLower, 0xF000, 0x81FE, false},
      {kHashBoundUpper, 0x7E00, 0x1000, true},       // the mover cannot reach alpha
      {kHashBoundUpper, 0x7DFE, 0xF000, false},
  };
  for (const Case& c : cases) {
    const uint32_t low = 0x00770000, high = 0x66;
    HashEntry* e = first_place(low);
    put(e, low, high, 30, 0x8200, static_cast<uint16_t>(pack_move(kG1F3) | c.bound), 0);
    set_key(low, high);
    node_->alpha = c.alpha;
    node_->opponent_bound = c.opponent_bound;
    child_->hash_move = 0;
    const ProbeResult r = probe();
    ASSERT_TRUE(r.found);
    if (c.cutoff) {
      EXPECT_EQ(r.verdict, kHashVerdictCutoff) << c.bound << " " << c.alpha;
      EXPECT_EQ(r.score, 0x8200);
      EXPECT_EQ(e->score, 0x8200);
    } else {
      EXPECT_EQ(r.verdict, kHashVerdictMove) << c.bound << " " << c.alpha;
      EXPECT_EQ(r.move, kG1F3);
      EXPECT_EQ(child_->hash_move, kG1F3);
      EXPECT_EQ(e->score, kHashScoreSearching);
    }
  }
}

TEST_F(TranspositionTable, ProbeHandsTheStoredMovesToTheChild) {
  const uint32_t low = 0x0F0F0F00, high = 0x77;
  HashEntry* e = first_place(low);
  put(e, low, high, 3, 0x8000, static_cast<uint16_t>(pack_move(kE2E4) | kHashBoundLower), 3);
  e->category = 6;
  e->second_move = static_cast<uint16_t>(pack_move(kD7D5) | kHashNullBelow | kHashMuchBetter);
  set_key(low, high);
  child_->second_hash_move = 0x1234;
  const ProbeResult r = probe();
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.verdict, kHashVerdictMove);
  EXPECT_EQ(r.move, kE2E4);
  EXPECT_EQ(child_->hash_move, kE2E4);
  EXPECT_EQ(child_->best_category, 6);
  if constexpr (kBuild.release) {
    // The release gives no search-kind hint and has no second move.
    EXPECT_EQ(child_->hash_flag, 0);
    EXPECT_EQ(child_->second_hash_move, 0x1234u);
  } else {
    EXPECT_EQ(child_->hash_flag, 3);
    EXPECT_EQ(child_->second_hash_move, kD7D5);
    EXPECT_EQ(child_->null_not_allowed, 1);
  }

  // A probe that finds nothing takes the hints away again.
  release_hash_entry(node_);
  set_key(0x0F0F1F00, 0x78);
  EXPECT_FALSE(probe().found);
  EXPECT_EQ(child_->hash_move, 0u);
  EXPECT_EQ(child_->hash_flag, 0);
  if constexpr (!kBuild.release) {
    EXPECT_EQ(child_->second_hash_move, 0u);
    EXPECT_EQ(child_->null_not_allowed, 0);
  }
}

TEST_F(TranspositionTable, AMatchWithoutAMoveIsClaimedButNotFound) {
  const uint32_t low = 0x00C0FF00, high = 0x99;
  HashEntry* e = first_place(low);
  put(e, low, high, 3, 0x8000, kHashBoundUpper, 0);
  set_key(low, high);
  const ProbeResult r = probe();
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.verdict, kHashVerdictNone);
  EXPECT_EQ(node_->hash_entry, e);
  EXPECT_EQ(e->score, kHashScoreSearching);
  EXPECT_EQ(hash_found_count, 1u);
}

TEST_F(TranspositionTable, AnEntryLeftWithoutAScoreNeverDecides) {
  // Claimed, then released without a store (an interrupted child): score 0, exact, deep enough.
  set_key(0x00DD0000, 0x42);
  probe();
  HashEntry* e = node_->hash_entry;
  release_hash_entry(node_);
  ASSERT_EQ(e->score, kHashScoreNone);
  node_->alpha = node_->opponent_bound = 0xF000;
  const ProbeResult r = probe();
  EXPECT_FALSE(r.found);
  EXPECT_NE(r.verdict, kHashVerdictCutoff);
  EXPECT_EQ(node_->hash_entry, e);
  EXPECT_EQ(e->score, kHashScoreSearching);
}

TEST_F(TranspositionTable, OrdinaryScoresAreStoredWithoutTheRootBias) {
  struct Case {
    uint16_t score;
    uint16_t stored;  // with a bias of 200 while White moves
  };
  const Case cases[] = {
      {0x8000, 0x8000 - 200},
      {0x3100, 0x3100 - 200},
      {0xCFFE, 0xCFFE - 200},
      {0x8001, 0x8001},  // bit 0: a special result
      {0x0010, 0x0010},  // mate scores
      {0xF000, 0xF000},
  };
  for (const Case& c : cases) {
    root_bias_words[kWhite] = 200;
    root_bias_words[kBlack] = static_cast<uint16_t>(-200);
    search_and_store(0x00440000, 0x11, 20, c.score);
    HashEntry* e = node_->hash_entry;
    EXPECT_EQ(e->score, c.stored) << c.score;
    // Probed under another root move's bias, the stored score gets that bias back.
    root_bias_words[kWhite] = 100;
    const ProbeResult r = probe();
    ASSERT_EQ(r.verdict, kHashVerdictCutoff);
    EXPECT_EQ(r.score, c.stored == c.score ? c.score : static_cast<uint16_t>(c.stored + 100));
    // Black's bias is used while Black moves.
    set_side_to_move(kBlack);
    EXPECT_EQ(probe().score,
              c.stored == c.score ? c.score : static_cast<uint16_t>(c.stored - 200));
    set_side_to_move(kWhite);
  }
}

TEST(TranspositionTableKinds, SearchKindFromTheChildFlagWord) {
  EXPECT_EQ(search_kind_of(0x0000), 0);
  EXPECT_EQ(search_kind_of(0x0400), 0);
  EXPECT_EQ(search_kind_of(0x0004), 1);
  EXPECT_EQ(search_kind_of(0x0014), 2);
  EXPECT_EQ(search_kind_of(0x0044), 2);
  EXPECT_EQ(search_kind_of(0x0214), 2);
  EXPECT_EQ(search_kind_of(0x0104), 3);
}

TEST_F(TranspositionTable, StoreOfTheFullBuild) {
  if constexpr (kBuild.release) GTEST_SKIP() << "the release stores differently";
  const uint32_t low = 0x00660000, high = 0x21;
  set_key(low, high);
  probe();
  HashEntry* e = node_->hash_entry;
  set_required_depth(17);  // the depth stored is the node's at the store

  struct Case {
    uint16_t best_child;
    uint16_t second_child;
    bool much_better;
  };
  const Case cases[] = {
      {0x9000, static_cast<uint16_t>(0x9000 - kMuchBetterMargin - 1), true},
      {0x9000, static_cast<uint16_t>(0x9000 - kMuchBetterMargin), false},
      {0x9000, 1, false},  // no second-best score
      {0x9000, 2, true},
  };
  for (const Case& c : cases) {
    child_->best_move = kE2E4;
    child_->best_category = 7;
    child_->best_child_move = kD7D5;  // (any move: the table does not judge it)
    child_->null_done = 1;
    child_->flag_word = 0x0004;
    child_->best_child_score = c.best_child;
    child_->second_best_child_score = c.second_child;
    store_hash(node_, kHashLowerBound, 0x7000);
    EXPECT_EQ(e->key_depth, (low & 0xFFFFFF00u) | 17);
    EXPECT_EQ(e->key_high, high);
    EXPECT_EQ(e->score, 0x7000);
    EXPECT_EQ(e->best_move, pack_move(kE2E4) | kHashBoundLower);
    EXPECT_EQ(e->category, 7);
    EXPECT_EQ(e->search_kind, 1);
    EXPECT_EQ(e->second_move,
              pack_move(kD7D5) | kHashNullBelow | (c.much_better ? kHashMuchBetter : 0))
        << c.second_child;
  }

  // The null-move flag stays once set.
  child_->null_done = 0;
  child_->second_best_child_score = 1;
  child_->best_child_move = kG1F3;
  store_hash(node_, kHashExact, 0x7000);
  EXPECT_EQ(e->second_move, pack_move(kG1F3) | kHashNullBelow);
  EXPECT_EQ(e->best_move, pack_move(kE2E4));

  // Without a best move the stored move stays; only the bound changes.
  child_->best_move = 0;
  child_->best_category = 2;
  store_hash(node_, kHashUpperBound, 0x6000);
  EXPECT_EQ(e->best_move, pack_move(kE2E4) | kHashBoundUpper);
  EXPECT_EQ(e->category, 7);
  EXPECT_EQ(e->score, 0x6000);
  // ... or, without a stored move, the child's best reply comes in.
  e->best_move = kHashBoundLower;
  store_hash(node_, kHashUpperBound, 0x6000);
  EXPECT_EQ(e->best_move, pack_move(kG1F3) | kHashBoundUpper);
}

TEST_F(TranspositionTable, StoreOfTheRelease) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "the release build's rules";
  const uint32_t low = 0x00660000, high = 0x21;
  HashEntry* e = first_place(low);
  auto start = [&](uint8_t depth, uint16_t score, uint16_t best) {
    put(e, low, high, depth, score, best, 0);
    node_->hash_entry = e;
  };
  set_key(low, high);
  set_required_depth(10);
  child_->best_move = kE2E4;
  child_->best_category = 4;
  child_->best_child_move = kD7D5;
  child_->flag_word = 0x0014;

  // A fresh claim takes any kind; the second word stays empty.
  start(10, kHashScoreSearching, 0);
  store_hash(node_, kHashUpperBound, 0x7000);
  EXPECT_EQ(e->best_move, pack_move(kE2E4) | kHashBoundUpper);
  EXPECT_EQ(e->category, 4);
  EXPECT_EQ(e->search_kind, 2);
  EXPECT_EQ(e->second_move, 0);
  EXPECT_EQ(e->score, 0x7000);

  struct Case {
    uint8_t depth;
    uint16_t held_bound;
    int kind;
    bool stored;
  };
  const Case cases[] = {
      {11, 0, kHashLowerBound, false},               // a deeper entry stays against a bound
      {11, 0, kHashUpperBound, false},
      {11, kHashBoundLower, kHashExact, true},       // but not against an exact score
      {10, 0, kHashLowerBound, false},               // as deep and exact
      {10, kHashBoundLower, kHashUpperBound, false}, // as deep, lower against upper
      {10, kHashBoundLower, kHashLowerBound, true},
      {10, kHashBoundUpper, kHashUpperBound, true},
      {10, kHashBoundUpper, kHashLowerBound, true},
      {9, 0, kHashUpperBound, true},                 // shallower
      {0, 0, kHashUpperBound, true},                 // empty
  };
  for (const Case& c : cases) {
    start(c.depth, 0x5000, static_cast<uint16_t>(pack_move(kG1F3) | c.held_bound));
    store_hash(node_, c.kind, 0x7000);
    EXPECT_EQ(e->score, c.stored ? 0x7000 : 0x5000)
        << int{c.depth} << " " << c.held_bound << " " << c.kind;
    if (c.stored) {
      EXPECT_EQ(e->key_depth & 0xFF, 10u);
    }
  }

  // A lower bound keeps a stored move; without one it takes the child's best with category 0.
  start(10, kHashScoreSearching, pack_move(kG1F3));
  e->category = 9;
  store_hash(node_, kHashLowerBound, 0x7000);
  EXPECT_EQ(e->best_move, pack_move(kG1F3) | kHashBoundLower);
  EXPECT_EQ(e->category, 9);
  start(10, kHashScoreSearching, 0);
  e->category = 9;
  store_hash(node_, kHashLowerBound, 0x7000);
  EXPECT_EQ(e->best_move, pack_move(kE2E4) | kHashBoundLower);
  EXPECT_EQ(e->category, 0);
  // Without a best move of the child the stored move stays.
  child_->best_move = 0;
  start(10, kHashScoreSearching, pack_move(kG1F3));
  store_hash(node_, kHashExact, 0x7000);
  EXPECT_EQ(e->best_move, pack_move(kG1F3));
}

TEST_F(TranspositionTable, ReplacementMovesTheCandidateToAShallowerSecondStageEntry) {
  if constexpr (kBuild.release) GTEST_SKIP() << "the release has no buckets";
  // A 32 KB table: every probe of a key lands in its own bucket. Keys that share the bucket:
  const uint32_t a = 0x00010120, b = 0x00020120, c = 0x00030120, d = 0x00040120;
  HashEntry* second_entry = first_place(a);
  HashEntry* first_entry = second_entry - 1;

  search_and_store(a, 1, 10, 0x8000);
  EXPECT_EQ(second_entry->key_high, 1u);
  search_and_store(b, 2, 20, 0x8000, kG1F3);  // a moves to the empty first entry
  EXPECT_EQ(first_entry->key_high, 1u);
  EXPECT_EQ(second_entry->key_high, 2u);
  EXPECT_EQ(best_move_of(a, 1), kE2E4);
  EXPECT_EQ(hash_overwrite_count, 0u);

  search_and_store(c, 3, 5, 0x8000);  // b (20) moves over a (10), which is lost
  EXPECT_EQ(best_move_of(a, 1), 0u);
  EXPECT_EQ(best_move_of(b, 2), kG1F3);
  EXPECT_EQ(second_entry->key_high, 3u);
  EXPECT_EQ(hash_overwrite_count, 0u);

  search_and_store(d, 4, 7, 0x8000);  // b (20) is deeper than c (5): c is overwritten
  EXPECT_EQ(hash_overwrite_count, 1u);
  EXPECT_EQ(best_move_of(c, 3), 0u);
  EXPECT_EQ(best_move_of(b, 2), kG1F3);
  EXPECT_EQ(best_move_of(d, 4), kE2E4);
}

TEST_F(TranspositionTable, ReplacementTiesAndClaimedEntries) {
  if constexpr (kBuild.release) GTEST_SKIP() << "the release has no buckets";
  use_table(0x10000);  // 64 KB: six different places per key
  const uint32_t key = 0x00AB0040;
  struct Case {
    uint16_t bounds2, bounds3;  // of two equally shallow second-stage entries
    bool candidate_claimed;     // the shallower first-stage entry is being searched
    int target;                 // the place the candidate moves to
  };
  const Case cases[] = {
      {0, kHashBoundLower, false, 3},  // the later one has the candidate's bound bits
      {kHashBoundLower, 0, false, 2},
      {kHashBoundLower, kHashBoundLower, false, 3},
      {0, kHashBoundLower, true, 3},
  };
  for (const Case& c : cases) {
    clear_hash_tables();
    put(place(key, 0), 0x11000000, 10, 12, c.candidate_claimed ? kHashScoreSearching : 0x8000,
        static_cast<uint16_t>(pack_move(kE2E4) | kHashBoundLower));
    put(place(key, 1), 0x22000000, 20, 15, 0x8000,
        static_cast<uint16_t>(pack_move(kG1F3) | kHashBoundLower));
    put(place(key, 2), 0x33000000, 30, 5, 0x8000, static_cast<uint16_t>(pack_move(kD7D5) | c.bounds2));
    put(place(key, 3), 0x44000000, 40, 5, 0x8000, static_cast<uint16_t>(pack_move(kD7D5) | c.bounds3));
    put(place(key, 4), 0x55000000, 50, 9, 0x8000, pack_move(kD7D5));
    put(place(key, 5), 0x66000000, 60, 9, 0x8000, pack_move(kD7D5));
    set_key(key, 99);
    set_required_depth(3);
    probe();
    if (c.candidate_claimed) {
      // The claimed entry stays put; the other first-stage entry is taken and moved instead.
      EXPECT_EQ(place(key, 0)->key_high, 10u);
      EXPECT_EQ(node_->hash_entry, place(key, 1));
      EXPECT_EQ(place(key, c.target)->key_high, 20u);
    } else {
      EXPECT_EQ(node_->hash_entry, place(key, 0));
      EXPECT_EQ(place(key, c.target)->key_high, 10u) << c.bounds2 << " " << c.bounds3;
    }
    EXPECT_EQ(node_->hash_entry->key_high, 99u);
    EXPECT_EQ(place(key, 5 - c.target)->key_high, c.target == 2 ? 40u : 30u);
  }
}

TEST_F(TranspositionTable, ReleaseReplacementTakesTheFirstShallowestWhenNotTooDeep) {
  if constexpr (!kBuild.release) GTEST_SKIP() << "the release build's rule";
  use_table(0x10000);
  const uint32_t key = 0x00AB0040;
  const uint8_t depths[5] = {7, 3, 3, 9, 5};
  auto fill = [&] {
    clear_hash_tables();
    for (int i = 0; i < 5; ++i)
      put(place(key, i), 0x10000000u * static_cast<uint32_t>(i + 1), 100 + i, depths[i], 0x8000,
          pack_move(kD7D5));
  };
  fill();
  set_key(key, 99);
  set_required_depth(5);
  probe();
  EXPECT_EQ(node_->hash_entry, place(key, 1));
  EXPECT_EQ(place(key, 1)->key_high, 99u);
  EXPECT_EQ(place(key, 2)->key_high, 102u);
  EXPECT_EQ(hash_overwrite_count, 0u);

  fill();
  set_required_depth(2);  // the shallowest entry is deeper than this node needs
  probe();
  EXPECT_EQ(node_->hash_entry, nullptr);
  EXPECT_EQ(hash_overwrite_count, 1u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(place(key, i)->key_high, 100u + i);
}

TEST_F(TranspositionTable, SmallestTableProbesOneBucketAndNeverTakesAClaimedEntry) {
  ASSERT_EQ(hash_table.probe_step, 0u);
  const uint32_t a = 0x00010120, b = 0x00020120;
  set_key(a, 1);
  probe();
  HashEntry* claimed = node_->hash_entry;
  ASSERT_NE(claimed, nullptr);
  // Every place of b is in the same bucket as a's claim.
  PlyRecord* other = &plies_[3];
  set_required_depth(5, other);
  set_key(b, 2);
  probe(other);
  if constexpr (kBuild.release) {
    EXPECT_EQ(other->hash_entry, nullptr);  // all five probes read the claimed entry
  } else {
    EXPECT_EQ(other->hash_entry, nullptr);  // both first-stage probes read it
  }
  EXPECT_EQ(claimed->key_high, 1u);
  EXPECT_EQ(claimed->score, kHashScoreSearching);
}

TEST_F(TranspositionTable, NoKeyLeadsOutsideTheTable) {
  std::mt19937 random(12345);
  for (int32_t size : {0x8000, 0x10000, 0x100000}) {
    use_table(size);
    const uint32_t special[] = {0, 0xFFFFFFFFu, 0x0000001Fu, 0xFFFFFFE0u, 0x80000000u};
    for (int i = 0; i < 20000; ++i) {
      const uint32_t low = i < 5 ? special[i] : random();
      const uint32_t high = i < 5 ? special[i] : random() % 4;  // repeated positions too
      set_key(low, high);
      set_required_depth(1 + static_cast<int>(random() % 60));
      node_->alpha = static_cast<uint16_t>(random());
      node_->opponent_bound = static_cast<uint16_t>(random());
      const ProbeResult r = probe();
      if (node_->hash_entry) {
        ASSERT_TRUE(inside_table(node_->hash_entry)) << std::hex << low;
      } else {
        ASSERT_FALSE(r.found);
      }
      if (r.verdict != kHashVerdictCutoff) {
        child_->best_move = (random() & 1) ? kE2E4 : 0;
        store_hash(node_, static_cast<int>(random() % 3), static_cast<uint16_t>(random()));
        release_hash_entry(node_);
      }
      if (i % 7 == 0) {
        Move m = kG1F3;
        hash_seed_move(&m);
        hash_best_move(&m);
        ASSERT_TRUE(m == 0 || m == kG1F3 || m == kE2E4) << std::hex << m;
      }
    }
  }
}

TEST_F(TranspositionTable, SeedAndBestMove) {
  const uint32_t low = 0x00BEEF00, high = 0xAA;
  EXPECT_EQ(best_move_of(low, high), 0u);
  Move m = kE2E4;
  hash_seed_move(&m);
  EXPECT_EQ(best_move_of(low, high), kE2E4);
  // The seeded entry lends its move but decides nothing.
  node_->alpha = node_->opponent_bound = 0xF000;
  ProbeResult r = probe();
  EXPECT_EQ(r.verdict, kHashVerdictMove);
  EXPECT_EQ(child_->hash_move, kE2E4);
  release_hash_entry(node_);

  // Seeding a stored position changes only its move.
  search_and_store(low, high, 20, 0x8400);
  node_->hash_entry->best_move |= kHashBoundLower;
  m = kG1F3;
  hash_seed_move(&m);
  EXPECT_EQ(best_move_of(low, high), kG1F3);
  HashEntry* e = node_->hash_entry;
  EXPECT_EQ(e->best_move, pack_move(kG1F3) | kHashBoundLower);
  EXPECT_EQ(e->score, 0x8400);
  EXPECT_EQ(e->key_depth & 0xFF, 20u);
  // Another position: nothing.
  EXPECT_EQ(best_move_of(low ^ 0x100, high), 0u);
  EXPECT_EQ(best_move_of(low, high + 1), 0u);
}

TEST_F(TranspositionTable, WithoutATableNothingIsFoundOrKept) {
  free_hash_tables();
  set_key(0x1234, 5);
  node_->hash_entry = reinterpret_cast<HashEntry*>(&plies_[5]);  // a stale pointer is dropped
  const ProbeResult r = probe();
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.verdict, kHashVerdictNone);
  EXPECT_EQ(node_->hash_entry, nullptr);
  EXPECT_EQ(hash_probe_count, 0u);
  store_hash(node_, kHashExact, 0x8000);
  release_hash_entry(node_);
  Move m = kE2E4;
  hash_seed_move(&m);
  hash_best_move(&m);
  EXPECT_EQ(m, 0u);
}

namespace {

using test_support::Clearing;
using test_support::clear_every_entry;

void run_clearing(Clearing kind) {
  if (kind == Clearing::Whole) clear_hash_tables();
  else start_search_tables(kind == Clearing::PonderingSearch);
}

}  // namespace

// The clearings touch only the lines written since they last ran: after any mix of probes,
// stores, releases (some left out, as after an interrupted search), seeds and clearings, each
// clearing leaves the table byte for byte as the walk over every entry does.
TEST_F(TranspositionTable, ClearingsLeaveTheTableAsAWalkOverEveryEntry) {
  for (int32_t bytes : {0x8000, 0x10000}) {
    use_table(bytes);
    std::mt19937 random(static_cast<uint32_t>(bytes));
    std::vector<uint8_t> expected(hash_table.size);
    const Clearing kinds[] = {Clearing::Search, Clearing::PonderingSearch, Clearing::Whole};
    for (int round = 0; round < 300; ++round) {
      const int operations = static_cast<int>(random() % 40);
      for (int i = 0; i < operations; ++i) {
        set_key(random() % 64 * 0x10100u, random() % 3);  // few positions: matches and moves
        set_required_depth(1 + static_cast<int>(random() % 30));
        node_->alpha = static_cast<uint16_t>(random());
        node_->opponent_bound = static_cast<uint16_t>(random());
        const ProbeResult r = probe();
        if (r.verdict != kHashVerdictCutoff && random() % 4 != 0) {
          child_->best_move = (random() & 1) ? kE2E4 : 0;
          child_->best_child_move = kD7D5;
          store_hash(node_, static_cast<int>(random() % 3), static_cast<uint16_t>(random()));
          if (random() % 3 != 0) release_hash_entry(node_);
        }
        if (random() % 5 == 0) {
          Move m = kG1F3;
          hash_seed_move(&m);
        }
      }
      const Clearing kind = kinds[random() % 3];
      std::memcpy(expected.data(), hash_table.table, hash_table.size);
      clear_every_entry(expected, kind);
      run_clearing(kind);
      ASSERT_EQ(std::memcmp(expected.data(), hash_table.table, hash_table.size), 0)
          << "table " << bytes << " round " << round << " clearing " << static_cast<int>(kind);
    }
  }
}

// Memory written by other means counts once it is announced; a table the marks were not made
// for (one put in place by hand) is walked whole.
TEST_F(TranspositionTable, ClearingsOfMemoryWrittenOutsideTheProbes) {
  const Clearing kinds[] = {Clearing::Search, Clearing::PonderingSearch, Clearing::Whole};
  std::vector<uint8_t> expected(hash_table.size);
  for (Clearing kind : kinds) {
    std::memset(hash_table.table, 0x5A, hash_table.size);
    mark_hash_table_written();
    expected.assign(hash_table.table, hash_table.table + hash_table.size);
    clear_every_entry(expected, kind);
    run_clearing(kind);
    EXPECT_EQ(std::memcmp(expected.data(), hash_table.table, hash_table.size), 0)
        << static_cast<int>(kind);
  }

  const HashTable own_table = hash_table;
  std::vector<uint8_t> other(0x8000);
  hash_table.table = other.data();
  for (Clearing kind : kinds) {
    std::fill(other.begin(), other.end(), 0x5A);
    expected = other;
    clear_every_entry(expected, kind);
    run_clearing(kind);
    EXPECT_EQ(expected, other) << static_cast<int>(kind);
  }
  hash_table = own_table;
}
