// chesstool book FEN [--mode 0|1|2] [--book FILE]: the moves the opening book holds for a
// position (found by walking the book's tree from the start), one line each with its weights
// for White and Black, "MOVE white W black B"; with --mode, the move the book chooses in that
// mode (0 weighted random, 1 best-first, 2 uniform random) as "choice: MOVE"; last
// "book: N moves". The book is the game directory's DATAFILE\OPENING.BOK (CHESS_HOME or the
// current directory) unless --book names a host file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tool/tool.h"
#include "control/opening_book.h"
#include "control/profile_settings.h"
#include "engine/board.h"
#include "engine/board_setup.h"
#include "engine/make_move.h"
#include "engine/move_text.h"
#include "engine/search.h"
#include "games/book_file.h"
#include "control/game_record_link.h"
#include "games/position_record.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"
#include "system/random.h"

namespace {

struct BookArgs {
  std::string fen;
  int mode = -1;  // -1: no choice shown
  std::string book = kMainBookPath;
  std::string shown = kMainBookPath;  // the book's name in messages: as the user gave it
};

bool same_position(const PositionRecord& a, const PositionRecord& b) {
  return std::equal(a.squares, a.squares + 64, b.squares) && (a.side & 1) == (b.side & 1);
}

// Plays `line` from the start on the engine board; false when a move is not legal.
bool play_line(const std::vector<PackedMove>& line) {
  Move previous = 0;
  setup_from_fen(kStartFen);
  for (PackedMove p : line) {
    prepare_search_root(previous);
    const Move want = unpack_move(p);
    Move found = 0;
    for (const Move* m = (root_ply_record() - 2)->next_list; *m; ++m)
      if (((*m ^ want) & kMoveSquaresMask) == 0) found = *m;
    if (!found) return false;
    Move made = found;
    if (make_move(&made, root_ply_record()) == MakeResult::Refused) return false;
    flip_side_to_move();
    previous = found;
  }
  return true;
}

// Depth-first through the book: the reply list of the first line that reaches `target`.
uint32_t find_position(BookStream& book, uint32_t list, std::vector<PackedMove>& line,
                       const PositionRecord& target, int* plies) {
  if (line.size() > 60) return 0;
  PositionRecord here{};
  if (!play_line(line)) return 0;
  position_pack(&here);
  if (same_position(here, target)) {
    *plies = static_cast<int>(line.size());
    return list;
  }
  BookListEntry entries[kBookListMax];
  const int n = read_list(book, list, entries, kBookListMax);
  for (int i = 0; i < n; ++i) {
    const uint32_t reply = entries[i].entry.link & kBookLinkOffset;
    if (!reply) continue;
    line.push_back(entries[i].entry.move);
    const uint32_t found = find_position(book, reply, line, target, plies);
    line.pop_back();
    if (found) return found;
  }
  return 0;
}

int run_book(const tool::ParsedArgs& args) {
  BookArgs a;
  a.fen = args.word(0);
  if (args.has("--mode")) {
    long mode = -1;
    if (!tool::parse_int(args.value("--mode"), 0, 2, &mode))
      return tool::usage_error(args, "--mode must be 0, 1 or 2, not '" + args.value("--mode") + "'");
    a.mode = static_cast<int>(mode);
  }
  if (args.has("--book")) {
    const std::filesystem::path p = args.value("--book");
    if (p.filename().empty())
      return tool::usage_error(args, "--book needs a file, not '" + args.value("--book") + "'");
    dos::set_game_directory(std::filesystem::absolute(p).parent_path());
    a.book = p.filename().string();
    a.shown = p.string();
  }
  PositionRecord target{};
  std::string error;
  if (!fen_placement_to_record(a.fen, &target, &error))
    return tool::input_error(args, "bad FEN: " + error);
  const SetupResult setup = setup_from_fen(a.fen);
  if (!setup.ok) return tool::input_error(args, "bad FEN: " + setup.error);
  init_engine_tables();
  link_engine_board_to_game_records();
  BookError book_error;
  auto book = open_book(a.book, "rb", &book_error);
  if (!book) return tool::input_error(args, a.shown + ": " + book_error_text(book_error));
  std::vector<PackedMove> line;
  int plies = 0;
  const uint32_t list = find_position(*book, kBookRootList, line, target, &plies);
  BookListEntry entries[kBookListMax];
  const int n = list ? read_list(*book, list, entries, kBookListMax) : 0;
  for (int i = 0; i < n; ++i)
    std::printf("%s white %u black %u\n", coordinate_move_text(unpack_move(entries[i].entry.move)).c_str(),
                entries[i].entry.weight[0], entries[i].entry.weight[1]);
  if (n > 0 && a.mode >= 0) {
    static constexpr uint8_t kModes[3] = {0, kBookModeBestFirst, kBookModeUniform};
    book_mode = kModes[a.mode];
    program_srand(1);
    play_line(line);
    const PackedMove chosen = choose_book_move(*book, list, plies);
    std::printf("choice: %s\n", chosen ? coordinate_move_text(unpack_move(chosen)).c_str() : "none");
  }
  if (book->damaged()) return tool::input_error(args, a.shown + ": damaged");
  std::printf("book: %d moves\n", n < 0 ? 0 : n);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "book",
                   .usage = "book FEN [--mode 0|1|2] [--book FILE]",
                   .summary = "the opening book's moves for a position, a line each \"MOVE white "
                              "W black B\"; with --mode the move the book chooses in that mode "
                              "(0 weighted random, 1 best-first, 2 uniform) as \"choice: MOVE\"; "
                              "last \"book: N moves\". The book is DATAFILE\\OPENING.BOK of the "
                              "game directory unless --book names a file.",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .options = {{"--mode", "0|1|2"}, {"--book", "FILE"}},
                   .example = "book 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' "
                              "--mode 1",
                   .run = run_book});
