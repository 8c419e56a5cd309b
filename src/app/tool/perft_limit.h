// The depth limit of the move-path counters: a count that would run for hours is refused
// before it starts. The size of the tree is estimated from the counts of the first plies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tool {

// Counts of about ten minutes on one core at the counters' speed (some 6 million paths a
// second); estimates above it are refused. The start position counts to depth 7.
constexpr double kPerftPathLimit = 4e9;

// The estimated number of move paths to `depth`, from `count(d)` for d up to 3 (the tree's
// growth from ply 2 to ply 3 carried on to the depth asked for).
double estimated_paths(int depth, const std::function<uint64_t(int)>& count);

// "" when `depth` can be counted; else the reason it is refused.
std::string perft_depth_refusal(int depth, const std::function<uint64_t(int)>& count);

}  // namespace tool
