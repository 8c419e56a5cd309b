// chesstool fen FEN: reads a FEN as the program does, prints the position, and the FEN written
// back (as the PGN export writes it). A text that is not a legal position is an error (exit 1).
#include <cstdio>
#include <string>

#include "app/tool/tool.h"
#include "games/fen.h"
#include "games/position_legality.h"

namespace {

int run(const tool::ParsedArgs& args) {
  const std::string& text = args.word(0);
  PositionRecord record;
  std::string error;
  if (!fen_read(text.c_str(), &record, &error))
    return tool::input_error(args, "not a position: " + error);
  if (!position_is_legal(record, &error))
    return tool::input_error(args, "illegal position: " + error);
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
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "fen",
                   .usage = "fen FEN  (read a position, print it and the FEN written back)",
                   .summary = "reads a FEN as the program's importers do, checks that the "
                              "position can arise in a game, prints the board, the side to move "
                              "and \"FEN: ...\" as the PGN export writes it",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .example = "fen 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1'",
                   .run = run});
