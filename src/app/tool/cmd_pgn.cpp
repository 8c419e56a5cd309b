// chesstool pgn IN.pgn [--out OUT.pgn]: reads every game of a PGN file as the program imports
// it and, with --out, writes each again as the program exports it. Games that do not parse
// are reported with their line number on stderr; the exit code is then 1, as for a file that
// cannot be read, is binary or holds no game.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/tool/input_files.h"
#include "app/tool/tool.h"
#include "games/pgn.h"

namespace {

int run(const tool::ParsedArgs& args) {
  const std::string& in_path = args.word(0);
  const std::string out_path = args.value("--out");
  if (std::string reason = tool::unreadable_file_reason(in_path); !reason.empty())
    return tool::input_error(args, reason);
  if (tool::looks_binary(in_path))
    return tool::input_error(args, in_path + " is a binary file, not PGN text");
  std::ifstream in(in_path, std::ios::binary);
  std::ofstream out;
  if (!out_path.empty()) {
    out.open(out_path, std::ios::binary | std::ios::trunc);
    if (!out) return tool::input_error(args, "cannot create " + out_path);
  }
  const std::vector<std::string> pos{in_path};
  tool::HostFileLines lines(in);
  PgnReader reader(lines);
  GameRecord game{};
  int read = 0, refused = 0, written = 0;
  for (;;) {
    if (!reader.read_game(&game)) {
      if (!reader.failed()) break;
      ++refused;
      std::fprintf(stderr, "%s:%d: %s\n", pos[0].c_str(), reader.line(), reader.error().c_str());
      continue;
    }
    ++read;
    for (const std::string& w : reader.warnings())
      std::fprintf(stderr, "%s: warning: %s\n", pos[0].c_str(), w.c_str());
    if (reader.truncated())
      std::fprintf(stderr, "%s:%d: the game is cut at %d entries\n", pos[0].c_str(),
                   reader.lines_read(), kPgnMaxEntries);
    if (!out_path.empty()) {
      const std::string text = pgn_game_text(game);
      if (text.empty()) {
        ++refused;
        std::fprintf(stderr, "%s: game %d does not replay\n", pos[0].c_str(), read);
        continue;
      }
      out << text;
      ++written;
    }
  }
  comments_free(&game.comments);
  if (read == 0 && refused == 0) return tool::input_error(args, "no games in " + in_path);
  if (!out_path.empty()) {
    out.close();
    if (!out) return tool::input_error(args, "writing " + out_path + " failed");
    std::printf("%d games read, %d written, %d refused\n", read, written, refused);
  } else {
    std::printf("%d games read, %d refused\n", read, refused);
  }
  return refused ? tool::kExitBadInput : tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "pgn",
                   .usage = "pgn IN.pgn [--out OUT.pgn]  (import every game, export again)",
                   .summary = "imports every game of a PGN file as the program does; each game "
                              "that does not parse is reported as FILE:LINE: reason; last \"N "
                              "games read, M refused\" (with --out also written again)",
                   .words = {{"IN.pgn"}},
                   .options = {{"--out", "OUT.pgn"}},
                   .example = "pgn games.pgn --out again.pgn",
                   .run = run});
