#include "engine/transposition_table.h"

#include "engine/engine_data.h"
#include "engine/score.h"

uint16_t root_bias_words[2] = {0, 0};

namespace {

// The full build looks at six places: the second entries of two buckets, then the first entries
// of four more, each a probe step further on. The release looks at five single entries.
constexpr int kProbePlaces = kBuild.release ? 5 : 6;
constexpr int kFirstStage = 2;
constexpr uint32_t kKeyBits = 0xFFFFFF00u;
// The depth a seeded entry gets: the least a filled entry can have, so that it is always too
// shallow to decide a search and only lends its move.
constexpr uint8_t kSeedDepth = 1;

inline HashEntry* entry_at(uint32_t offset) {
  return reinterpret_cast<HashEntry*>(hash_table.table + offset);
}
inline uint8_t stored_depth(const HashEntry* e) { return static_cast<uint8_t>(e->key_depth); }
inline bool is_claimed(const HashEntry* e) { return e->score == kHashScoreSearching; }
inline bool keys_match(const HashEntry* e, uint32_t low, uint32_t high) {
  return ((e->key_depth ^ low) & kKeyBits) == 0 && e->key_high == high;
}
inline uint16_t bound_bits(const HashEntry* e) { return e->best_move & kHashBoundBits; }

// The places of a key, in probe order.
void probe_places(uint32_t low, HashEntry** places) {
  const uint32_t mask = hash_table.mask;
  const uint32_t step = hash_table.probe_step;
  uint32_t h = low;
  if constexpr (kBuild.release) {
    for (int i = 0; i < kProbePlaces; ++i, h += step) places[i] = entry_at(h & mask);
  } else {
    for (int i = 0; i < kFirstStage; ++i, h += step) places[i] = entry_at((h & mask) + 16);
    for (int i = kFirstStage; i < kProbePlaces; ++i, h += step) places[i] = entry_at(h & mask);
  }
}

// The bias of ordinary scores while the side on the board moves.
inline uint16_t root_bias() { return root_bias_words[side_to_move()]; }
inline uint16_t with_root_bias(uint16_t s) {
  return is_ordinary_score(s) ? static_cast<uint16_t>(s + root_bias()) : s;
}
inline uint16_t without_root_bias(uint16_t s) {
  return is_ordinary_score(s) ? static_cast<uint16_t>(s - root_bias()) : s;
}

void claim(HashEntry* e, uint32_t low, uint32_t high, uint8_t depth) {
  mark_hash_line_written(e);
  e->key_depth = (low & kKeyBits) | depth;
  e->key_high = high;
  e->score = kHashScoreSearching;
  e->best_move = 0;
  e->search_kind = 0;
  e->category = 0;
  e->second_move = 0;
}

// Claimed entries belong to nodes on the current line, which will store into them: none is
// ever chosen for another position or moved away from under its node.
//
// Full build: the shallower of the two first-stage entries. When it holds a position it moves
// to the shallowest of the second-stage entries if that one is shallower (on a tie the one whose
// bound bits are at least the candidate's), else that position is lost (an overwrite).
// Release: the first of the five with the least depth, taken only when it is empty or no
// deeper than `required`; otherwise nothing (counted like an overwrite).
HashEntry* make_room(HashEntry** places, uint8_t required) {
  HashEntry* candidate = nullptr;
  if constexpr (kBuild.release) {
    for (int i = 0; i < kProbePlaces; ++i) {
      HashEntry* e = places[i];
      if (!is_claimed(e) && (!candidate || stored_depth(e) < stored_depth(candidate)))
        candidate = e;
    }
    if (candidate && stored_depth(candidate) != 0 && stored_depth(candidate) > required)
      candidate = nullptr;
    if (!candidate) ++hash_overwrite_count;
    return candidate;
  } else {
    for (int i = 0; i < kFirstStage; ++i) {
      HashEntry* e = places[i];
      if (!is_claimed(e) && (!candidate || stored_depth(e) < stored_depth(candidate)))
        candidate = e;
    }
    if (!candidate || stored_depth(candidate) == 0) return candidate;
    HashEntry* target = nullptr;
    const uint16_t candidate_bounds = bound_bits(candidate);
    for (int i = kFirstStage; i < kProbePlaces; ++i) {
      HashEntry* e = places[i];
      if (is_claimed(e)) continue;
      if (!target || stored_depth(e) < stored_depth(target) ||
          (stored_depth(e) == stored_depth(target) && bound_bits(e) >= candidate_bounds))
        target = e;
    }
    if (target && stored_depth(target) < stored_depth(candidate)) {
      mark_hash_line_written(target);
      *target = *candidate;
    } else {
      ++hash_overwrite_count;
    }
    return candidate;
  }
}

// A matching entry: judge its depth, then cut off, or hand its moves to the child.
bool use_entry(PlyRecord* node, HashEntry* e, int* verdict, uint16_t* score, Move* move) {
  node->hash_entry = e;
  ++hash_found_count;
  PlyRecord* child = node + 1;
  const uint8_t required = hash_required_depth(node);
  const uint8_t depth = stored_depth(e);
  bool usable = depth >= required;
  if (!usable && depth + 1 == required && node->depth_word == 9 && (required & 1) == 0) {
    const uint16_t child_flags = child->flag_word;
    usable = (e->best_move & kHashBoundUpper) || e->search_kind == 0 ||
             (child_flags & (kFwSelectiveClasses | kFwHandlerClassA)) ||
             ((child_flags & kFwSelective) && e->search_kind == 1);
  }
  // An entry whose node was interrupted before its store has no score: it decides nothing.
  if (e->score == kHashScoreNone) usable = false;

  if (usable) {
    const uint16_t s = with_root_bias(e->score);
    const uint16_t bounds = bound_bits(e);
    bool cutoff;
    if (bounds == 0)
      cutoff = true;
    else if (bounds & kHashBoundLower)
      cutoff = node->opponent_bound >= s;
    else
      cutoff = node->alpha >= score_negate(s);
    if (cutoff) {
      *verdict = kHashVerdictCutoff;
      *score = s;
      return true;
    }
  }
  // The node searches the position now: the entry is its own until it releases it, so that no
  // other probe takes it over while the search runs below.
  mark_hash_line_written(e);
  e->score = kHashScoreSearching;

  if (e->best_move & kPackedSquaresMask) {
    const Move best = unpack_move(e->best_move);
    child->hash_move = best;
    child->best_category = e->category;
    if constexpr (!kBuild.release) {
      child->hash_flag = e->search_kind;
      child->second_hash_move = unpack_move(e->second_move);
      child->null_not_allowed = (e->second_move & kHashNullBelow) ? 1 : 0;
    }
    *verdict = kHashVerdictMove;
    *move = best;
    return true;
  }
  return false;
}

}  // namespace

void prefetch_hash_places() {
  const uint8_t* const table = hash_table.table;
  if (!table) return;
  const uint32_t mask = hash_table.mask;
  const uint32_t step = hash_table.probe_step;
  uint32_t h = board_state().position_key[0];
  // A place's cache line holds its whole bucket, so the line of (h AND mask) is the place's. One
  // place at a time in plain registers: the vector form of the sums costs more than it spares.
  for (int i = 0; i < kProbePlaces; ++i, h += step) {
    asm("" : "+r"(h));
    __builtin_prefetch(table + (h & mask));
  }
}

bool probe_hash(PlyRecord* node, int* verdict, uint16_t* score, Move* move) {
  *verdict = kHashVerdictNone;
  *move = 0;
  node->hash_entry = nullptr;
  PlyRecord* child = node + 1;
  child->hash_move = 0;
  child->hash_flag = 0;
  if constexpr (!kBuild.release) {
    child->second_hash_move = 0;
    child->null_not_allowed = 0;
  }
  if (!hash_table.table) return false;

  ++hash_probe_count;
  const uint32_t low = board_state().position_key[0];
  const uint32_t high = board_state().position_key[1];
  HashEntry* places[kProbePlaces];
  probe_places(low, places);
  for (HashEntry* e : places) {
    if (keys_match(e, low, high) && !is_claimed(e)) return use_entry(node, e, verdict, score, move);
  }

  const uint8_t required = hash_required_depth(node);
  HashEntry* e = make_room(places, required);
  if (e) {
    claim(e, low, high, required);
    node->hash_entry = e;
  }
  return false;
}

void store_hash(PlyRecord* node, int bound_kind, uint16_t score) {
  HashEntry* e = node->hash_entry;
  if (!e) return;
  mark_hash_line_written(e);
  const PlyRecord* child = node + 1;
  const uint8_t depth = hash_required_depth(node);
  const uint16_t bound = bound_kind == kHashLowerBound   ? kHashBoundLower
                         : bound_kind == kHashUpperBound ? kHashBoundUpper
                                                         : 0;
  if constexpr (kBuild.release) {
    // A bound does not replace a deeper entry, nor an equally deep exact one (or, for an upper
    // bound, a lower one) that has a score and a move.
    if (bound_kind != kHashExact) {
      const uint8_t d = stored_depth(e);
      if (d != 0 && d > depth) return;
      if (d == depth && !is_claimed(e) && e->best_move != 0) {
        const uint16_t held = bound_bits(e);
        if (held == 0) return;
        if (bound_kind == kHashUpperBound && (held & kHashBoundLower)) return;
      }
    }
  }

  e->key_depth = (e->key_depth & kKeyBits) | depth;
  e->score = without_root_bias(score);
  e->search_kind = search_kind_of(child->flag_word);
  const PackedMove best = pack_move(child->best_move);
  const PackedMove held = e->best_move & kPackedSquaresMask;
  if constexpr (kBuild.release) {
    if (!best) {
      e->best_move = held | bound;
    } else if (bound_kind == kHashLowerBound && held) {
      e->best_move = held | bound;
    } else if (bound_kind == kHashLowerBound) {
      e->best_move = best | bound;
      e->category = 0;
    } else {
      e->best_move = best | bound;
      e->category = child->best_category;
    }
  } else {
    if (best) {
      e->best_move = best | bound;
      e->category = child->best_category;
      PackedMove second = pack_move(child->best_child_move) | (e->second_move & kHashNullBelow);
      if (child->null_done) second |= kHashNullBelow;
      if (child->second_best_child_score >= 2 &&
          int{child->best_child_score} - int{child->second_best_child_score} > kMuchBetterMargin)
        second |= kHashMuchBetter;
      e->second_move = second;
    } else {
      e->best_move = (held ? held : pack_move(child->best_child_move)) | bound;
    }
  }
}

void release_hash_entry(PlyRecord* node) {
  HashEntry* e = node->hash_entry;
  if (e && e->score == kHashScoreSearching) {
    mark_hash_line_written(e);
    e->score = kHashScoreNone;
  }
}

void hash_best_move(Move* move) {
  *move = 0;
  if (!hash_table.table) return;
  const uint32_t low = board_state().position_key[0];
  const uint32_t high = board_state().position_key[1];
  HashEntry* places[kProbePlaces];
  probe_places(low, places);
  for (HashEntry* e : places) {
    if (stored_depth(e) != 0 && keys_match(e, low, high)) {
      *move = unpack_move(e->best_move);
      return;
    }
  }
}

void hash_seed_move(const Move* move) {
  if (!hash_table.table || pack_move(*move) == 0) return;
  const uint32_t low = board_state().position_key[0];
  const uint32_t high = board_state().position_key[1];
  HashEntry* places[kProbePlaces];
  probe_places(low, places);
  for (HashEntry* e : places) {
    if (stored_depth(e) != 0 && keys_match(e, low, high)) {
      mark_hash_line_written(e);
      e->best_move = static_cast<PackedMove>(pack_move(*move) | bound_bits(e));
      return;
    }
  }
  // A fresh entry that only carries the move: too shallow to decide anything, without a score.
  HashEntry* e = make_room(places, kBuild.release ? 0xFF : kSeedDepth);
  if (!e) return;
  claim(e, low, high, kSeedDepth);
  e->score = kHashScoreNone;
  e->best_move = pack_move(*move);
}
