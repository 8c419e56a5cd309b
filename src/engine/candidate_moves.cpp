/*
 * Holds the shared candidate area and the rare path of add_move_entry: with no receiving ply the
 * entry is refused, an unset write end starts at the area's first entry, and a full area refuses
 * the entry.
 */
#include "engine/candidate_moves.h"

#include "engine/ply_record.h"

MoveListEntry candidate_area[kCandidateAreaSize];
PlyRecord* candidate_ply = nullptr;
int candidate_count = 0;
uint32_t candidates_dropped = 0;

bool add_move_entry_slow(int from, int to, int score, int order, int extra, int sub_kind, int kind,
                         int value) {
  if (candidate_ply == nullptr) return false;
  MoveListEntry*& end = candidate_ply->candidate_end;
  if (end == nullptr) end = candidate_area;
  // Each refusal here adds one to candidates_dropped for the whole run, while candidate_count
  // counts only stored entries.
  if (end >= candidate_area_end()) {
    ++candidates_dropped;
    return false;
  }
  *end++ = MoveListEntry{static_cast<int16_t>(from),  static_cast<int16_t>(to),
                         static_cast<int16_t>(score), static_cast<int16_t>(order),
                         static_cast<int16_t>(extra), static_cast<uint8_t>(sub_kind),
                         static_cast<uint8_t>(kind),  static_cast<int16_t>(value)};
  ++candidate_count;
  return true;
}
