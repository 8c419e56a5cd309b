// chesstool gam FILE.GAM [--pgn]: loads a .GAM file and prints the game: with --pgn as the
// program exports it to PGN; without, its players, event, result and start, then the moves in
// coordinate notation with move numbers, variations in parentheses and comments in braces.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/tool/tool.h"
#include "engine/board.h"
#include "engine/move_text.h"
#include "games/db_board.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/pgn.h"
#include "games/rules_fen.h"
#include "platform/dos_files.h"

namespace {

// Maps result codes 0 to 4 to their PGN text. Code 0 and any value outside that range give an
// empty string.
const char* result_text(int result) {
  static const char* const kTexts[5] = {"", "1/2-1/2", "1-0", "0-1", "*"};
  return result >= 0 && result <= 4 ? kTexts[result] : "";
}

// The move list with numbers; a variation replaces the move before it.
std::string move_listing() {
  // Ply counting starts from the set-up position's side to move. With Black to move, start_side is
  // 1, so ply 0 gives number (0+1)/2+1 = 1 and white is false, and the first move prints as "1...
  // m".
  const int start_side = setup_flag ? setup_record.side : 0;
  std::string out;
  // This holds the ply saved at each open variation, so that the matching close can restore it.
  int plies[kMaxVariationDepth + 2];
  int depth = 0, ply = 0;
  bool need_number = true;
  // Items are joined by one space, except right after "(". This gives "(1. e2e4" rather than "( 1.
  // e2e4".
  auto add = [&](const std::string& s) {
    if (!out.empty() && out.back() != '(') out += ' ';
    out += s;
  };
  // The move list ends at the first zero entry.
  for (int i = 0; current_game.moves[i]; ++i) {
    const Move m = current_game.moves[i];
    // A variation replaces the move just listed, so ply steps back one. After "1. e2e4" (ply 1),
    // an opening variation sets ply to 0, and its first move again prints as "1. ...".
    if (is_variation_open(m)) {
      plies[depth++] = ply;
      --ply;
      add("(");
      need_number = true;
      continue;
    }
    if (is_variation_close(m)) {
      out += ')';
      // This restores the ply saved at the matching open. An unmatched close leaves ply as it is.
      ply = depth > 0 ? plies[--depth] : ply;
      need_number = true;
      continue;
    }
    // For example, with start_side 0 and ply 3, number is 2 and white is false. The move prints as
    // "2... m" only when need_number is set, that is after a variation bracket or a comment.
    const int number = (ply + start_side) / 2 + 1;
    const bool white = (ply + start_side) % 2 == 0;
    if (white) add(std::to_string(number) + ". " + coordinate_move_text(m));
    else if (need_number) add(std::to_string(number) + "... " + coordinate_move_text(m));
    else add(coordinate_move_text(m));
    need_number = false;
    ++ply;
    // A comment follows its move in braces. It makes the next Black move repeat its number.
    if (const CommentNode* c = comment_at(i)) {
      add("{" + c->text + "}");
      need_number = true;
    }
  }
  return out;
}

int run(const tool::ParsedArgs& args) {
  const std::string& file = args.word(0);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return tool::input_error(args, file + " is not a file that can be read");
  // The file's folder becomes the game directory, and gam_load is given only the bare file name.
  const std::filesystem::path path = std::filesystem::absolute(file);
  dos::set_game_directory(path.parent_path());
  const std::string name = path.filename().string();
  init_engine_tables();
  link_engine_board_to_game_records();
  db_alloc_board();
  // A negative result means the file could not be opened. A positive one means its contents were
  // refused, and gam_load_error gives the reason.
  const int r = gam_load(name.c_str(), false);
  if (r < 0) return tool::input_error(args, file + " cannot be opened");
  if (r > 0) return tool::input_error(args, file + " is not a loadable game: " + gam_load_error());
  if (args.has("--pgn")) {
    const std::string text = pgn_game_text(current_game);
    // An empty PGN text is reported as a game that does not replay.
    if (text.empty()) return tool::input_error(args, file + " does not replay");
    std::fputs(text.c_str(), stdout);
    return tool::kExitDone;
  }
  std::printf("White: %s\n", current_game.white);
  std::printf("Black: %s\n", current_game.black);
  std::printf("Event: %s\n", current_game.event);
  std::printf("Result: %s\n", result_text(current_game.result));
  if (setup_flag) {
    // For a set-up start, the recorded position is placed on the rules board so that db_fen can
    // write it back as FEN.
    db_set_position(&setup_record);
    std::printf("Start: %s\n", db_fen().c_str());
  } else {
    std::printf("Start: standard\n");
  }
  std::printf("Moves: %s\n", move_listing().c_str());
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "gam",
                   .usage = "gam FILE.GAM [--pgn]  (load a .GAM file and print the game)",
                   .summary = "loads a .GAM file (LASTGAME.GAM, a saved game) as the program "
                              "does and prints White, Black, Event, Result, Start and Moves "
                              "lines, or with --pgn the game as the PGN export writes it; a "
                              "refused file says why",
                   .words = {{"FILE.GAM"}},
                   .options = {{"--pgn"}},
                   .example = "gam build/home/DATAFILE/LASTGAME.GAM",
                   .run = run});
