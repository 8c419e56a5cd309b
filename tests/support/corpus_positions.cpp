/*
 * Reads the gzipped PGN corpus whole into memory, replays the main line of each game from the
 * standard start on an engine line, and collects FENs at regular plies. corpus_path finds the
 * file, read_gz inflates it, and corpus_positions feeds the text through a PGN reader one game at
 * a time.
 */
#include "support/corpus_positions.h"

#include <zlib.h>

#include <filesystem>
#include <memory>

#include "engine/board_setup.h"
#include "engine/move_text.h"
#include "games/game_record.h"
#include "games/pgn.h"
#include "games/text_lines.h"
#include "support/engine_line.h"

namespace test_support {

std::string corpus_path() {
  const std::filesystem::path p = std::filesystem::path(CHESS_SHARED_DIR) / "bench/corpus10k.pgn.gz";
  return std::filesystem::exists(p) ? p.string() : std::string();
}

namespace {

std::string read_gz(const std::string& path) {
  std::string text;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return text;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  gzclose(f);
  return text;
}

}  // namespace

std::vector<std::string> corpus_positions(int games, int stride, int first) {
  std::vector<std::string> out;
  const std::string path = corpus_path();
  if (path.empty()) return out;
  const std::string text = read_gz(path);
  MemoryLines lines(text);
  PgnReader reader(lines);
  auto record = std::make_unique<GameRecord>();
  for (int g = 0; g < games;) {
    if (!reader.read_game(record.get())) {
      // A game that fails to parse is skipped without counting toward `games`; any other false
      // from read_game ends the loop.
      if (reader.failed()) continue;
      break;
    }
    ++g;
    // Only games from the standard start are replayed; the comments are freed in both cases.
    const bool standard = record->position == nullptr;
    comments_free(&record->comments);
    if (!standard) continue;
    auto line_ptr = std::make_unique<EngineLine>();
    EngineLine& line = *line_ptr;
    for (int i = 0; i < kGameListSize && record->moves[i]; ++i) {
      if (!is_move_entry(record->moves[i])) break;  // no variations: the main line only
      const Move m = line.find(coordinate_move_text(record->moves[i]));
      if (m == 0 || line.commit(m) == MakeResult::Refused) break;
      // With first 8 and stride 4, the positions after plies 8, 12, 16 and so on are kept; the
      // move number is 1 + ply / 2, so ply 8 gives move 5.
      if (i + 1 >= first && (i + 1 - first) % stride == 0)
        out.push_back(board_to_fen(line.previous_move(), 1 + (i + 1) / 2));
    }
  }
  return out;
}

}  // namespace test_support
