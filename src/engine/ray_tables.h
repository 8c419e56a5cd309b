// The fixed move and ray tables of the pieces: RayDescriptors per PieceIndex and the lookups
// that the attack updates use (unit step between two cells, mobility of a slider's direction).
#pragma once

#include <array>
#include <cstdint>

#include "engine/engine_data.h"

// One per PieceIndex: directions, their steps in cells, the mobility value each empty cell of a
// slider's ray adds to running_sum, the self-block value (ray stopped by an own piece) and the
// kind bit that lets the ray continue as an x-ray through a blocker. Values are from Black's side.
struct RayDescriptor {
  uint32_t count;
  int16_t steps[8];
  int16_t mobility[8];
  int16_t self_block;
  uint16_t xray_masks[8];
};

namespace ray_tables_detail {
constexpr RayDescriptor make_descriptor(int kind, int colour) {
  RayDescriptor d{};
  const int sign = colour == kWhite ? -1 : 1;  // White's terms count negative
  constexpr int16_t knight[8] = {33, 18, -14, -31, -33, -18, 14, 31};
  constexpr int16_t bishop[4] = {17, -15, -17, 15};
  constexpr int16_t rook[4] = {16, 1, -16, -1};
  constexpr int16_t queen[8] = {16, 17, 1, -15, -16, -17, -1, 15};
  switch (kind) {
    case kPawn:
      d.count = 2;
      d.steps[0] = static_cast<int16_t>(colour == kWhite ? 15 : -15);
      d.steps[1] = static_cast<int16_t>(colour == kWhite ? 17 : -17);
      break;
    case kKnight:
      d.count = 8;
      for (int i = 0; i < 8; ++i) d.steps[i] = knight[i];
      break;
    case kBishop:
      d.count = 4;
      for (int i = 0; i < 4; ++i) {
        d.steps[i] = bishop[i];
        d.mobility[i] = static_cast<int16_t>(8 * sign);
        d.xray_masks[i] = kPcDiagonal;
      }
      d.self_block = static_cast<int16_t>(-30 * sign);
      break;
    case kRook:
      d.count = 4;
      for (int i = 0; i < 4; ++i) {
        d.steps[i] = rook[i];
        d.mobility[i] = static_cast<int16_t>((i % 2 == 0 ? 8 : 2) * sign);
        d.xray_masks[i] = kPcStraight;
      }
      d.self_block = static_cast<int16_t>(-30 * sign);
      break;
    case kQueen:
    case kKing:
      d.count = 8;
      for (int i = 0; i < 8; ++i) {
        d.steps[i] = queen[i];
        if (kind == kQueen) {
          d.mobility[i] = static_cast<int16_t>(4 * sign);
          d.xray_masks[i] = (i % 2 == 0) ? kPcStraight : kPcDiagonal;
        }
      }
      if (kind == kQueen) d.self_block = static_cast<int16_t>(-30 * sign);
      break;
    default:
      break;
  }
  return d;
}

constexpr std::array<RayDescriptor, 12> make_descriptors() {
  std::array<RayDescriptor, 12> t{};
  for (int i = 0; i < 12; ++i) t[i] = make_descriptor(i % 6, i / 6);
  return t;
}

// Unit step (in cells) leading from one cell towards another on the same rank, file or
// diagonal, indexed by their difference in cells + 119; 0 when they are not on a line.
constexpr std::array<int8_t, 239> make_line_steps() {
  std::array<int8_t, 239> t{};
  constexpr int steps[8] = {16, 17, 1, -15, -16, -17, -1, 15};
  for (int step : steps)
    for (int i = 1; i <= 7; ++i) t[step * i + 119] = static_cast<int8_t>(step);
  return t;
}

// Mobility of a slider's direction and the x-ray kind bit, by PieceIndex and step + 17.
constexpr std::array<std::array<int16_t, 35>, 12> make_direction_mobility() {
  std::array<std::array<int16_t, 35>, 12> t{};
  auto descriptors = make_descriptors();
  for (int k = 0; k < 12; ++k) {
    if (k % 6 != kBishop && k % 6 != kRook && k % 6 != kQueen) continue;
    for (uint32_t i = 0; i < descriptors[k].count; ++i)
      t[k][descriptors[k].steps[i] + 17] = descriptors[k].mobility[i];
  }
  return t;
}
constexpr std::array<uint16_t, 35> make_line_masks() {
  std::array<uint16_t, 35> t{};
  for (int s : {16, 1, -16, -1}) t[s + 17] = kPcStraight;
  for (int s : {17, 15, -17, -15}) t[s + 17] = kPcDiagonal;
  return t;
}
}  // namespace ray_tables_detail

inline constexpr std::array<RayDescriptor, 12> kRayDescriptors =
    ray_tables_detail::make_descriptors();
inline constexpr std::array<int8_t, 239> kLineStepByDifference = ray_tables_detail::make_line_steps();
inline constexpr std::array<std::array<int16_t, 35>, 12> kDirectionMobility =
    ray_tables_detail::make_direction_mobility();
inline constexpr std::array<uint16_t, 35> kLineMaskByStep = ray_tables_detail::make_line_masks();

// Unit step in cells from cell `from` towards cell `to`, 0 when not on a common line.
inline int line_step_cells(unsigned from, unsigned to) {
  return kLineStepByDifference[((static_cast<int>(to) - static_cast<int>(from)) >> 4) + 119];
}

// The squares strictly between two squares (a1 = 0) on one rank, file or diagonal; 0 for
// squares not on a line (and for neighbours).
struct BetweenMasks {
  uint64_t mask[64][64];
};
namespace ray_tables_detail {
constexpr BetweenMasks make_between_masks() {
  BetweenMasks m{};
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
      if (a == b || !(df == 0 || dr == 0 || df == dr || df == -dr)) continue;
      const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
      for (int f = (a & 7) + sf, r = (a >> 3) + sr; f != (b & 7) || r != (b >> 3); f += sf, r += sr)
        m.mask[a][b] |= uint64_t{1} << (r * 8 + f);
    }
  return m;
}
}  // namespace ray_tables_detail
inline constexpr BetweenMasks kBetweenMasks = ray_tables_detail::make_between_masks();

// Self-block value of a slider of the colour (the ray stopped by one of its own pieces).
constexpr int16_t self_block_value(int colour) { return colour == kWhite ? 30 : -30; }
