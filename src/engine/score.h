// Scores (EvalScore): 16-bit words, 0x8000 level, higher better for the side they are seen
// from. Sums and negations wrap at 16 bits and compare unsigned; these are the only helpers
// for that arithmetic.
#pragma once

#include <cstdint>

// Ordinary scores stay within this band; the others are mates and special results.
constexpr uint16_t kScoreFloor = 0x3000;
constexpr uint16_t kScoreCeiling = 0xD000;
constexpr uint16_t kScoreLevel = 0x8000;

// The score seen from the other side.
constexpr uint16_t score_negate(uint16_t s) { return static_cast<uint16_t>(0x10000 - s); }
// A score moved by d, wrapping at 16 bits.
constexpr uint16_t score_add(uint16_t s, int d) { return static_cast<uint16_t>(s + d); }
constexpr bool is_mate_score(uint16_t s) { return s < 0x1800 || s > 0xE800; }
