/*
 * Reads EPD text line by line into a set-up position and loads it as the current game.
 */
#include "games/epd_import.h"

#include <cstring>

#include "games/fen.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "games/position_legality.h"
#include "platform/dos_files.h"

int epd_read(GameRecord* record, PositionRecord* position, TextLines& lines, std::string* error) {
  std::string line;
  bool found = false;
  int number = 0;
  std::string reason = "the file holds no position";
  while (lines.next(line)) {
    ++number;
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '%') continue;
    PositionRecord candidate;
    std::string why;
    if (!fen_read(line.c_str() + start, &candidate, &why) ||
        !position_is_legal(candidate, &why)) {
      reason = "line " + std::to_string(number) + ": " + why;
      continue;
    }
    *position = candidate;
    found = true;
  }
  if (!found) {
    if (error) *error = reason;
    return 0;
  }
  record->position = position;
  return 1;
}

int load_epd_game(const char* path) {
  notation_install_game_links();
  auto file = dos::File::open(path, "rt");
  if (!file) {
    import_alert(79, message_text(79));
    return 2;
  }
  game_clear();
  game_set_start_position(nullptr);
  GameRecord game{};
  // The new record keeps current_game's player names and stores result 4.
  std::memcpy(game.white, current_game.white, sizeof game.white);
  std::memcpy(game.black, current_game.black, sizeof game.black);
  game.result = 4;
  PositionRecord position;
  FileLines lines(*file);
  if (!epd_read(&game, &position, lines)) {
    import_alert(79, message_text(79));
    return 2;
  }
  game_load_record(&game);
  return 28;
}
