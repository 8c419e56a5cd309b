// What the game import and export need of the user interface: the file selector, alerts with
// message texts, the set-up palette's check of a position and the game header form. The
// interface registers its routines; calling a routine nobody registered is an internal error.
// Tests and chesstool register the headless recorders below.
#pragma once

#include <string>

#include "system/upcall.h"

struct PositionRecord;

struct ImportLinks {
  // The file selector of a kind (0 load a game, 16 save as PGN): true with the chosen DOS name.
  bool (*choose_file)(int kind, std::string* path) = nullptr;
  // An alert in the program's alert form (message, kind, two texts; the button chosen). The
  // import's alerts pass the text already made from message `message` as the first text.
  int (*alert)(int message, int kind, const char* text1, const char* text2) = nullptr;
  // The set-up palette's check of a position read without moves: true when it accepts it.
  bool (*setup_accepts)(const PositionRecord& position) = nullptr;
  // The game header form for the current game: true when confirmed.
  bool (*edit_game_header)() = nullptr;
};

void set_import_links(const ImportLinks& links);
const ImportLinks& import_links();

// The registered routine `name`; a missing one stops the program with its name.
#define IMPORT_LINK(name) CALL_UPCALL(import_links(), "ImportLinks", name)

// The alert kind of the import's alerts: no alert-box flags beyond the information box.
constexpr int kImportAlertKind = 4;

// The headless recorders: no file is chosen, alerts answer the first button, every position
// and header is accepted. The alerts are kept as the last alert below.
ImportLinks headless_import_links();
// Registers the recorders and clears the last alert.
void install_headless_import_links();

// Shows an alert through the registered routine and keeps its text and message number.
void import_alert(int message, const std::string& text);
// The last alert shown (message number 0 and an empty text when none since the last clear).
int import_last_alert_message();
const std::string& import_last_alert_text();
void import_clear_last_alert();
