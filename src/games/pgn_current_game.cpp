// The current game loaded from and saved as a PGN file.
#include <cstring>

#include "games/game_record.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "platform/dos_files.h"
#include "system/checked_format.h"

namespace {

// Message 197 formatted with a line number (the message text is the format).
std::string pgn_error_text(int line) {
  // When the message text takes the line number as its format, that text is used; otherwise the
  // number is appended after a blank.
  if (auto text = checked_format(message_text(197), {line})) return *text;
  return std::string(message_text(197)) + " " + std::to_string(line);
}

void clear_current_game() {
  game_clear();
  game_set_start_position(nullptr);
}

}  // namespace

int load_pgn_game(const char* path) {
  notation_install_game_links();
  auto file = dos::File::open(path, "rt");
  if (!file) {
    import_alert(79, message_text(79));
    return 2;
  }
  // Done only after the file opens, so a file that will not open leaves the current game as it
  // was.
  clear_current_game();
  FileLines lines(*file);
  PgnReader reader(lines);
  GameRecord game{};
  if (!reader.read_game(&game)) {
    comments_free(&game.comments);
    // A parse failure reports its error line; a text holding no game reports the number of lines
    // read.
    import_alert(197, pgn_error_text(reader.failed() ? reader.line() : reader.lines_read()));
    return 2;
  }
  game_load_record(&game);
  // The local comment list is freed after the game is loaded.
  comments_free(&game.comments);
  return 28;
}

void save_game_pgn() {
  if (!IMPORT_LINK(edit_game_header)()) return;
  std::string path;
  if (!IMPORT_LINK(choose_file)(16, &path)) return;
  auto file = dos::File::open(path, "wt");
  if (!file) {
    import_alert(76, *checked_format("%s %s", {message_text(76), path}));
    return;
  }
  // A close that fails is reported the same way as a failed write.
  if (!pgn_write_game(current_game, *file) || !file->close())
    import_alert(76, *checked_format("%s %s", {message_text(76), path}));
}
