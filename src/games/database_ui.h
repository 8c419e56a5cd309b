// What the database layer asks of the screen: alerts, progress boxes and the few questions of
// its commands. The UI fills the entries at start-up; an entry nobody filled is an internal
// error, and tests install recorders.
#pragma once

#include <functional>

struct DatabaseUi {
  // An alert with a message of the resource file (the database error alert, kind 4).
  std::function<void(int message)> show_message;
  // A bad game found while verifying: message 46 with the code and the game number (codes of
  // 1,000 and more in the second alert kind, followed by the closing alert call).
  std::function<void(int code, int game_number)> report_game_error;
  // A progress box of a RollingAlert kind with the percentage done; true when Escape was
  // pressed.
  std::function<bool(int kind, int percent)> progress;
  // Form 49: the index or the edit buffer is full; true to save the collection first.
  std::function<bool()> save_before_adding;
};

DatabaseUi& database_ui();

// RollingAlert kinds of the database tools.
constexpr int kProgressSearch = 0, kProgressSort = 2, kProgressVerify = 3, kProgressBook = 4;

// The error alert: the code's message when the table has one (the code is cleared where the
// table says so).
void show_db_error(int* code);
void report_db_error(int code, int game_number);
// The browser's and the tools' progress through the UI (Escape stops them).
bool db_progress(int kind, int percent);

// Loads the Huffman code tree and sets up the rules board; registers the exit step that closes
// the open collection.
void database_startup();
void database_shutdown();
