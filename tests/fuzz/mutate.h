// The mutations of the seeded fuzz loops: byte flips, inserts, deletions, splices of a seed,
// 16-bit edge values and cut ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace fuzz {

inline std::vector<uint8_t> mutate(std::vector<uint8_t> v, const std::vector<std::vector<uint8_t>>& seeds,
                            std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t at = v.empty() ? 0 : rng() % v.size();
    switch (rng() % 7) {
      case 0:
        if (!v.empty()) v[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        if (!v.empty()) v[at] = static_cast<uint8_t>(rng());
        break;
      case 2:
        v.insert(v.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
        break;
      case 3:
        if (!v.empty()) v.erase(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(std::min(v.size(), at + 1 + rng() % 40)));
        break;
      case 4:  // a 16-bit field set to an edge value
        if (v.size() > at + 1) {
          static const int16_t edges[] = {0, 1, -1, 20, 21, 22, 32767, -32768, 128, 255};
          const int16_t x = edges[rng() % 10];
          v[at] = static_cast<uint8_t>(x);
          v[at + 1] = static_cast<uint8_t>(x >> 8);
        }
        break;
      case 5: {  // splice a piece of a seed
        const auto& s = seeds[rng() % seeds.size()];
        if (s.empty()) break;
        const size_t from = rng() % s.size();
        const size_t n = std::min(s.size() - from, size_t{1 + rng() % 64});
        v.insert(v.begin() + static_cast<long>(at), s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + n));
        break;
      }
      default:  // cut the end off
        v.resize(at);
        break;
    }
  }
  return v;
}

}  // namespace fuzz
