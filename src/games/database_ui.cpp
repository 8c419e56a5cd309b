/*
 * Routes the database layer's alerts, game-error reports and progress boxes through the single
 * DatabaseUi instance that database_ui() hands out, stopping the program when a needed entry was
 * never filled, and at start-up loads the Huffman tree, prepares the board and registers the
 * closing step.
 */
#include "games/database_ui.h"

#include "games/collection_browser.h"
#include "games/database_tools.h"
#include "games/db_board.h"
#include "games/huffman.h"
#include "system/program_exit.h"

namespace {
DatabaseUi g_ui;

template <class Fn>
Fn& filled(Fn& entry) {
  if (!entry) internal_error("database screen interface");
  return entry;
}
}  // namespace

DatabaseUi& database_ui() { return g_ui; }

// A negative message from db_error_message means no alert is shown.
void show_db_error(int* code) {
  const int message = db_error_message(code);
  if (message >= 0) filled(g_ui.show_message)(message);
}

void report_db_error(int code, int game_number) { filled(g_ui.report_game_error)(code, game_number); }

bool db_progress(int kind, int percent) { return filled(g_ui.progress)(kind, percent); }

void database_startup() {
  huffman_init();
  db_alloc_board();
  set_exit_step(ExitStep::DatabaseShutdown, database_shutdown);
}

void database_shutdown() { collection_browser().close(); }
