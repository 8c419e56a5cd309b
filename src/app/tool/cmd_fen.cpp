// chesstool fen FEN: reads a FEN as the program does, prints the position, and the FEN written
// back (as the PGN export writes it). A text that is not a legal position is an error (exit 1).
#include <cstdio>
#include <string>

#include "app/tool/tool.h"
#include "games/fen.h"
#include "games/position_legality.h"

namespace {

int run(const tool::Args& args) {
  const tool::Args pos = tool::positional(args, {});
  if (pos.empty()) {
    std::fprintf(stderr, "usage: chesstool fen FEN\n");
    return 2;
  }
  std::string text;
  for (const std::string& a : pos) text += (text.empty() ? "" : " ") + a;
  PositionRecord record;
  std::string error;
  if (!fen_read(text.c_str(), &record, &error)) {
    std::fprintf(stderr, "fen: not a position: %s\n", error.c_str());
    return 1;
  }
  if (!position_is_legal(record, &error)) {
    std::fprintf(stderr, "fen: illegal position: %s\n", error.c_str());
    return 1;
  }
  static constexpr char kLetters[] = "PNBRQKpnbrqk";
  for (int rank = 7; rank >= 0; --rank) {
    std::printf("%d ", rank + 1);
    for (int file = 0; file < 8; ++file) {
      const uint8_t p = record.squares[rank * 8 + file];
      std::printf(" %c", p < 12 ? kLetters[p] : '.');
    }
    std::printf("\n");
  }
  std::printf("   a b c d e f g h\n");
  std::printf("%s to move\n", record.side ? "Black" : "White");
  std::printf("FEN: %s\n", fen_full_text(record).c_str());
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("fen", "fen FEN  (read a position, print it and the FEN written back)", run);
