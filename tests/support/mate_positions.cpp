/*
 * Loads the mate test positions from a text file and checks the fast mate search against the plain
 * one. compare_with_plain runs both from the same FEN and returns an empty string when their
 * result lists match and the board is left unchanged, otherwise a message saying which step
 * differed.
 */
#include "support/mate_positions.h"

#include <fstream>

#include "engine/move_text.h"
#include "games/mate_finder.h"
#include "games/rules_fen.h"

namespace test_support {

std::vector<MatePosition> mate_positions() {
  std::vector<MatePosition> out;
  std::ifstream in(std::string(CHESS_SOURCE_DIR) + "/tests/data/mate_positions.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    // A line "FEN|3" gives that FEN with 3 half moves; a count std::stoi cannot read throws.
    out.push_back(MatePosition{line.substr(0, bar), std::stoi(line.substr(bar + 1))});
  }
  return out;
}

std::string mate_results_text() {
  std::string out;
  for (const MateResult& r : mate_results) {
    // The result list ends at the first entry with no move.
    if (!r.move) break;
    out += coordinate_move_text(r.move) + ":" + std::to_string(r.score) + " ";
  }
  return out;
}

std::string compare_with_plain(const std::string& fen, int half_moves) {
  std::string error;
  if (!db_set_fen(fen, &error)) return "bad FEN: " + error;
  if (find_mates_plain_here(half_moves) != 1) return "plain search failed";
  const std::string plain = mate_results_text();
  // The board is set again so the fast search starts from the same position, whatever the plain
  // one left.
  if (!db_set_fen(fen, &error)) return "bad FEN: " + error;
  const std::string before = db_fen();
  if (find_mates_here(half_moves) != 1) return "fast search failed";
  const std::string fast = mate_results_text();
  if (db_fen() != before) return "board changed: " + db_fen();
  return plain == fast ? std::string() : "plain: " + plain + "\nfast:  " + fast;
}

}  // namespace test_support
