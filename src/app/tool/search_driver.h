// The search interfaces for chesstool: a time limit or an iteration limit, no input, and the
// iteration lines printed as they come.
#pragma once

#include <string>

#include "engine/move.h"

namespace tool {

struct SearchLimits {
  double seconds = 0;  // 0: no time limit
  int depth = 0;       // 0: no iteration limit
  bool print = true;   // print each iteration
  bool virtual_clock = false;
};

struct SearchOutcome {
  bool ok = false;
  std::string error;
  Move best = 0;
  int score = 0;  // relative to the level
  unsigned long nodes = 0;
};

// Sets up the FEN, prepares the root tables and searches.
SearchOutcome search_fen(const std::string& fen, const SearchLimits& limits);

}  // namespace tool
