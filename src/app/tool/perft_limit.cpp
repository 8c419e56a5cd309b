/*
 * Estimates how many paths a move-path count would visit, from the counts at plies 2 and 3. An
 * estimate above kPerftPathLimit becomes a refusal message.
 */
#include "app/tool/perft_limit.h"

#include <cmath>
#include <cstdio>

namespace tool {

double estimated_paths(int depth, const std::function<uint64_t(int)>& count) {
  if (depth <= 3) return static_cast<double>(count(depth));
  const double two = static_cast<double>(count(2));
  const double three = static_cast<double>(count(3));
  // If either count is zero there is no growth to measure, so the ply-3 count stands for every
  // deeper depth.
  if (two <= 0 || three <= 0) return three;
  // Growth per ply is the ratio of the ply-3 count to the ply-2 count, never below 1. Example:
  // counts 400 and 8902 give a growth of about 22.3, so depth 5 is about 8902 × 22.3² ≈ 4.4
  // million.
  const double growth = std::max(three / two, 1.0);
  return three * std::pow(growth, depth - 3);
}

std::string perft_depth_refusal(int depth, const std::function<uint64_t(int)>& count) {
  const double paths = estimated_paths(depth, count);
  if (paths <= kPerftPathLimit) return "";
  char text[200];
  std::snprintf(text, sizeof text,
                "depth %d would count about %.1e move paths, more than the %.0e this tool counts "
                "in reasonable time; choose a smaller depth",
                depth, paths, kPerftPathLimit);
  return text;
}

}  // namespace tool
