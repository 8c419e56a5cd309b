// The transposition table: per position met in the search a stored depth, a score with its
// bound kind, the best move, a second move and search hints. Its memory is hash_tables.h's.
//
// The search calls it from search_move. `node` is the record of the ply whose move is being
// searched; the position probed and stored is the one after that move, which is the position of
// the child record (node + 1). The side bit is still the mover's during both calls. Scores are
// those of the position after the move, from the view of its side to move (the value the child
// search returns, before the negation).
#pragma once

#include <cstdint>

#include "engine/hash_tables.h"
#include "engine/packed_move.h"
#include "engine/ply_record.h"

// One entry: 16 bytes, two to a 32-byte bucket (one per 16-byte slot in the release build).
struct HashEntry {
  uint32_t key_depth;    // bits 8-31 the position key's low word, bits 0-7 the stored depth
  uint32_t key_high;     // the position key's high word
  uint16_t score;        // 0 none, 0xFFFF being searched; ordinary scores without the root bias
  PackedMove best_move;  // with the bound bits below (neither: exact)
  uint8_t search_kind;   // of the child: 0 full-width, 1 selective class 0, 2 with a class,
                         // 3 with handler bit 0x0100
  uint8_t category;      // of the best move
  PackedMove second_move;  // with the flags below (the release keeps nothing here)
};
static_assert(sizeof(HashEntry) == 16);

constexpr uint16_t kHashBoundLower = 0x0010;  // in best_move
constexpr uint16_t kHashBoundUpper = 0x0001;
constexpr uint16_t kHashBoundBits = kHashBoundLower | kHashBoundUpper;
constexpr uint16_t kHashNullBelow = 0x0100;   // in second_move: a null move was done below
constexpr uint16_t kHashMuchBetter = 0x0010;  // the best move was far better than the second
constexpr uint16_t kHashScoreNone = 0;
constexpr uint16_t kHashScoreSearching = 0xFFFF;

// Bound kinds of store_hash, from the mover's view of the score.
constexpr int kHashExact = 0;
constexpr int kHashLowerBound = 1;
constexpr int kHashUpperBound = 2;

// Verdicts of probe_hash.
constexpr int kHashVerdictNone = 0;    // not found
constexpr int kHashVerdictMove = 1;    // found: the child has its hash move
constexpr int kHashVerdictCutoff = 3;  // found: the stored score decides, the move is a leaf

// How much better the best child's score must be than the second for the much-better bit.
constexpr uint16_t kMuchBetterMargin = kBuild.param_set == 2 ? 673 : 577;

// The root move's bias (root_move_bias) as it stands in the scores stored while a move of each
// colour is searched, [colour of the mover]. The search sets both while a root move is searched
// and zeroes them at every iteration; ordinary scores are stored without it and get it back when
// probed.
extern uint16_t root_bias_words[2];

// Ordinary scores: 0x3000-0xCFFF with bit 0 clear (not mates, draws or special results).
constexpr bool is_ordinary_score(uint16_t s) { return s >= 0x3000 && s <= 0xCFFF && !(s & 1); }

// The depth a node requires of an entry and stores with it: its ply counter minus its
// threat-extension count, kept within the depth byte (1-255; 0 marks an empty entry).
inline uint8_t hash_required_depth(const PlyRecord* node) {
  int d = node->ply_counter - static_cast<int>(node->threat_extensions);
  return static_cast<uint8_t>(d < 1 ? 1 : d > 255 ? 255 : d);
}

// Looks up the position after the node's move and returns whether it was found.
// - Found (verdict 1 or 3): the node claims the entry (node->hash_entry). Verdict 3: `score`
//   is the stored score, root bias added back. Verdict 1: the child record gets the stored best
//   move as hash_move (also in `move`) and its category in best_category; in the full build
//   also the search kind in hash_flag, the second move as second_hash_move and the null-move
//   flag as null_not_allowed (all cleared by every probe otherwise). Unless it cut off, the
//   entry is marked as being searched (score 0xFFFF).
// - Not found (verdict 0): the node claims a matching entry without a best move, or a fresh
//   entry (keys and depth written, score 0xFFFF, moves 0), or none when there is no table or no
//   room (node->hash_entry null).
// An entry marked as being searched is never matched, moved or replaced until its node
// releases it.
bool probe_hash(PlyRecord* node, int* verdict, uint16_t* score, Move* move);
// Asks the processor to fetch the places of the position on the board into the cache (a hint
// only: nothing is read or changed), so that a later probe finds them there.
void prefetch_hash_places();
// Fills the entry the node claimed (nothing when it has none): the depth, the score (ordinary
// scores without the root bias), the bound kind, and the moves of the child record: its best
// move with best_category, the second move from best_child_move with the child's null-move flag
// and the much-better bit from its best and second-best child scores; without a best move the
// stored move (or best_child_move) stays. The search kind comes from the child's flag word. The
// release keeps a deeper entry against a bound and stores no second move.
void store_hash(PlyRecord* node, int bound_kind, uint16_t score);
// Releases the node's claim after the child search: a score still 0xFFFF becomes 0.
void release_hash_entry(PlyRecord* node);

// The stored best move of the position on the board, or 0.
void hash_best_move(Move* move);
// Makes sure the position on the board has an entry whose best move is `move` (the principal
// variation's replay).
void hash_seed_move(const Move* move);

// The search kind a child's flag word gives.
constexpr uint8_t search_kind_of(uint16_t flag_word) {
  if (flag_word & kFwHandlerClassA) return 3;
  if (flag_word & kFwSelectiveClasses) return 2;
  if (flag_word & kFwSelective) return 1;
  return 0;
}
