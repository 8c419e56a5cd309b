// Test helper: the mate finder's positions (tests/data/mate_positions.txt, made by
// tools/make_mate_positions.py with stockfish as the judge) and a comparison of the fast mate
// finder with the plain search.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct MatePosition {
  std::string fen;
  int mate;  // moves to mate for the side to move; 0 when there is none
};

std::vector<MatePosition> mate_positions();

// Every root move with its score, in generation order: "e2e4:0 d1h5:7 ...".
std::string mate_results_text();

// Runs both searches on `fen` at `half_moves`; an empty string when their results agree,
// else both result lists.
std::string compare_with_plain(const std::string& fen, int half_moves);

}  // namespace test_support
