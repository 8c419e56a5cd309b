// What the game import and export need of the user interface until it is built: the file
// selector, alerts with message texts, the set-up palette's check of a position and the game
// header form. The interface registers its routines; an unregistered routine is not called (no
// file is chosen, alerts are only kept as the last alert text, every position and header is
// accepted).
#pragma once

#include <string>

struct PositionRecord;

struct ImportLinks {
  // The file selector of a kind (0 load a game, 16 save as PGN): true with the chosen DOS name.
  bool (*choose_file)(int kind, std::string* path) = nullptr;
  // An alert showing a text made from message `message` (already formatted).
  void (*alert)(int message, const char* text) = nullptr;
  // The set-up palette's check of a position read without moves: true when it accepts it.
  bool (*setup_accepts)(const PositionRecord& position) = nullptr;
  // The game header form for the current game: true when confirmed.
  bool (*edit_game_header)() = nullptr;
};

void set_import_links(const ImportLinks& links);
const ImportLinks& import_links();

// Shows an alert through the registered routine and keeps its text and message number.
void import_alert(int message, const std::string& text);
// The last alert shown (message number 0 and an empty text when none since the last clear).
int import_last_alert_message();
const std::string& import_last_alert_text();
void import_clear_last_alert();
