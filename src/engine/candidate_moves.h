// Candidate moves: the records through which the evaluation proposes moves to the search. The
// plies of a search line share one candidate area; a ply's candidates lie between the previous
// ply's write end and its own (PlyRecord::candidate_end).
#pragma once

#include <cstdint>

#include "engine/ply_record.h"

struct MoveListEntry {
  int16_t from;      // cell offset of the moving piece; bit 15 marks the entry as taken
  int16_t to;        // cell offset of the destination
  int16_t score;     // first score
  int16_t order;     // second score, by which the search orders candidates
  int16_t extra;     // 0 unless the writer sets it
  uint8_t sub_kind;  // the writer's sub-kind
  uint8_t kind;      // kind code: 1-4 threats and checks, 5 check evasion
  int16_t value;     // the writer's value (for example the material at stake)
};
static_assert(sizeof(MoveListEntry) == 14);

constexpr uint16_t kCandidateTaken = 0x8000;

// The shared area: room for a search line of 50 plies with 128 candidates each.
constexpr int kCandidateAreaSize = 50 * 128;
extern MoveListEntry candidate_area[kCandidateAreaSize];
inline MoveListEntry* candidate_area_end() { return candidate_area + kCandidateAreaSize; }

// Where the evaluation of the current move writes: the next ply's record. Set by the evaluation
// driver for every evaluated move (the next ply's write end restarts at this ply's end).
extern PlyRecord* candidate_ply;
// Candidates written by the current evaluation, and candidates dropped over the whole run
// because the area was full.
extern int candidate_count;
extern uint32_t candidates_dropped;

// Starts the next ply's candidate list right after this ply's: called by the evaluation driver
// before the terms run. `EndSet` for a node whose write end is set (a search node: its move's
// evaluation set it), and so within the area.
template <bool EndSet = false>
inline void begin_candidates(PlyRecord* node) {
  candidate_count = 0;
  if (node == nullptr) {
    candidate_ply = nullptr;
    return;
  }
  MoveListEntry* start = node->candidate_end;
  if (!EndSet &&
      (start == nullptr || start < candidate_area || start > candidate_area_end()))
    start = candidate_area;
  candidate_ply = node + 1;
  candidate_ply->candidate_end = start;
}

// Appends a candidate at the next ply's write end and counts it. At the end of the area the
// candidate is dropped (counted in candidates_dropped) and false is returned.
// The unusual cases (no list, an unset write end, a full area) go through the out-of-line part.
bool add_move_entry_slow(int from, int to, int score, int order, int extra, int sub_kind, int kind,
                         int value);
inline bool add_move_entry(int from, int to, int score, int order, int extra, int sub_kind,
                           int kind, int value) {
  PlyRecord* const ply = candidate_ply;
  MoveListEntry* const end = ply ? ply->candidate_end : nullptr;
  if (end == nullptr || end >= candidate_area_end()) [[unlikely]]
    return add_move_entry_slow(from, to, score, order, extra, sub_kind, kind, value);
  *end = MoveListEntry{static_cast<int16_t>(from),  static_cast<int16_t>(to),
                       static_cast<int16_t>(score), static_cast<int16_t>(order),
                       static_cast<int16_t>(extra), static_cast<uint8_t>(sub_kind),
                       static_cast<uint8_t>(kind),  static_cast<int16_t>(value)};
  ply->candidate_end = end + 1;
  ++candidate_count;
  return true;
}
