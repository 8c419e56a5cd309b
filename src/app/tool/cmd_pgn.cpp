// chesstool pgn IN.pgn [--out OUT.pgn]: reads every game of a PGN file as the program imports
// it and, with --out, writes each again as the program exports it. Games that do not parse
// are reported with their line number on stderr; the exit code is then 1 (2 when a file cannot
// be opened).
#include <cstdio>
#include <fstream>
#include <string>

#include "app/tool/tool.h"
#include "games/pgn.h"

namespace {

class HostFileLines : public TextLines {
 public:
  explicit HostFileLines(std::ifstream& in) : in_(in) {}
  bool next(std::string& line) override {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  long position() const override { return static_cast<long>(in_.tellg()); }

 private:
  std::ifstream& in_;
};

int run(const tool::Args& args) {
  const tool::Args pos = tool::positional(args, {"--out"});
  const std::string out_path = tool::option_value(args, "--out");
  if (pos.size() != 1 || (tool::has_flag(args, "--out") && out_path.empty())) {
    std::fprintf(stderr, "usage: chesstool pgn IN.pgn [--out OUT.pgn]\n");
    return 2;
  }
  std::ifstream in(pos[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pgn: cannot open %s\n", pos[0].c_str());
    return 2;
  }
  std::ofstream out;
  if (!out_path.empty()) {
    out.open(out_path, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::fprintf(stderr, "pgn: cannot create %s\n", out_path.c_str());
      return 2;
    }
  }
  HostFileLines lines(in);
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
  if (!out_path.empty()) {
    out.close();
    if (!out) {
      std::fprintf(stderr, "pgn: writing %s failed\n", out_path.c_str());
      return 2;
    }
    std::printf("%d games read, %d written, %d refused\n", read, written, refused);
  } else {
    std::printf("%d games read, %d refused\n", read, refused);
  }
  return refused ? 1 : 0;
}

}  // namespace

CHESSTOOL_COMMAND("pgn", "pgn IN.pgn [--out OUT.pgn]  (import every game, export again)", run);
