// Test helper: positions from the games of the shared corpus (CHESS_SHARED_DIR/bench/
// corpus10k.pgn.gz), replayed on the engine board.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The corpus file, or an empty string when it is not there.
std::string corpus_path();

// FENs of every `stride`-th position (from ply `first` on) of the first `games` games of the
// corpus; empty when the corpus is missing or unreadable.
std::vector<std::string> corpus_positions(int games, int stride, int first = 8);

}  // namespace test_support
