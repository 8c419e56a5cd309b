// King line threats: along the eight lines from a king, the cells from which an enemy piece
// could give check next move, enemy batteries whose front piece can uncover a check, and own
// pieces shielding the king. Each checking cell is valued by how the own side holds it (its
// cover, the king's flight cells, the interpositions), and the mate-threat step rates the
// follow-up, raises the king danger and writes the checking move as a candidate.
//
// Templates over the side `K` whose king is measured: K's pieces are "own", the other colour's
// the enemy; king_scratch must have been reset for the king (enemy_flag 0 for the king of the
// side that has just moved, 1 for the king of the side to move). Directions and ranks are seen
// from K's side: "up" is towards the enemy, the first rank is K's back rank.
#pragma once

#include <array>
#include <cstdint>

#include "engine/eval_colour.h"

// Line directions, in K's view.
enum LineDirection : int {
  kLineLeft = 0,
  kLineUp,
  kLineRight,
  kLineDown,
  kLineUpLeft,
  kLineDownRight,
  kLineDownLeft,
  kLineUpRight,
};
constexpr bool straight_direction(int dir) { return dir < 4; }

// The file and rank parts of the directions' unit steps (rank +1 is up).
inline constexpr std::array<int, 8> kLineFileSteps = {-1, 0, 1, 0, -1, 1, -1, 1};
inline constexpr std::array<int, 8> kLineRankSteps = {0, 1, 0, -1, 1, -1, -1, 1};
// The byte steps of the directions for side K (up is K::up), as a table: the walks take the
// direction from a loop, and every walk over the king's neighbours uses it too.
template <class K>
inline constexpr std::array<int, 8> kSideLineSteps = [] {
  std::array<int, 8> steps{};
  for (int dir = 0; dir < 8; ++dir)
    steps[dir] = kLineRankSteps[dir] * K::up + kLineFileSteps[dir] * 0x10;
  return steps;
}();
// The byte step of a direction for side K.
template <class K>
constexpr int line_step(int dir) {
  return kSideLineSteps<K>[dir];
}
// White's steps of the eight directions (for walks that take every direction alike).
inline constexpr std::array<int, 8> kLineSteps = kSideLineSteps<WhiteSide>;
static_assert(kLineSteps[kLineLeft] == -0x10 && kLineSteps[kLineUp] == 0x100 &&
              kLineSteps[kLineUpLeft] == 0xF0 && kLineSteps[kLineUpRight] == 0x110);

// What the valuation of the last checking cell found (read by the tests and the knight checks).
struct LineCellState {
  int flight_list = 0;     // 1-4, the flight list used
  int attack_value = 0;    // T of the mate-threat step (0 when not formed)
  bool strong = false;     // T above the strong limit
  int defence_count = 0;   // h of the candidate writing
};
extern LineCellState line_cell;

// The sum of the costs of the eight lines (negative is worse for K's king).
template <class K>
int king_line_threats(uint16_t k);

// The value (negative = cost) of the checks at cell x on line `dir` from the king by the enemy
// pieces of `set` (limited to the line attackers of the direction's kind).
template <class K>
int check_threat_value(uint16_t k, uint16_t x, int dir, PieceSet set);

// The discovered check of the enemy piece on p with the enemy slider on s behind it on line
// `dir`: the material the front piece's move wins, in coarse units (own king: 0 or negative;
// enemy king: 0 to 6, 7 in the second parameter set).
template <class K>
int battery_value(uint16_t k, uint16_t p, uint16_t s, int dir);

// The king's flight cells after the check of enemy piece `a` (on `from`) from x on line `dir`,
// with flight list 1-4: sets route_count and other_route_count of king_scratch (the latter the
// cells whose king move would repeat a position of the line, counted only for the mover's own
// king with x not covered; the cover count must be set).
template <class K>
void count_flight_cells(uint16_t k, uint16_t x, uint16_t from, PieceSet a, int dir, int list);

// The own moves that interpose between the king and x against `a`: the count, -1 when none
// counted and one failed. Under the same conditions as for the flight cells, a move that would
// repeat a position of the line goes to other_route_count of king_scratch instead.
template <class K>
int count_interpositions(uint16_t k, uint16_t x, int dir, PieceSet a);

// The mate-threat step for checking cell x and the enemy piece `a` (bit) coming from cell
// `from`; reads the counts in king_scratch. Returns the step's value; writes the candidates.
template <class K>
int mate_threat_step(uint16_t k, uint16_t x, uint16_t from, PieceSet a);
