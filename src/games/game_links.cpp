/*
 * Keeps the one registered GameLinks table and a GameLinksRecord of what the headless recorders
 * saw. headless_game_links builds routines that return fixed answers to the queries and count
 * every other call by name in the record. report_error also keeps its error codes, and
 * alert_position_refused keeps the refused position numbers. install_headless_game_links registers
 * that table and then empties the record, so counting starts from zero.
 */
#include "games/game_links.h"

namespace {
GameLinks g_links;
GameLinksRecord g_record;

void record(const char* call) { ++g_record.calls[call]; }
}  // namespace

void set_game_links(const GameLinks& links) { g_links = links; }
const GameLinks& game_links() { return g_links; }

GameLinks headless_game_links() {
  GameLinks l;
  l.notation_type = [] { return 1; };
  l.language_piece_letters = [] { return "PNBRQK"; };
  l.mover_clock = [](bool) { return int32_t{0}; };
  l.player_names = [](char white[128], char black[128]) { white[0] = black[0] = 0; };
  l.set_display_names = [](const char*, const char*, const char*) { record("set_display_names"); };
  l.show_comment = [](const char*) { record("show_comment"); };
  l.redraw_notation = [] { record("redraw_notation"); };
  l.report_error = [](int code) {
    record("report_error");
    g_record.errors.push_back(code);
  };
  l.clear_search_state = [] { record("clear_search_state"); };
  l.replay_begin = [] { record("replay_begin"); };
  l.commit_move = [](Move) {
    record("commit_move");
    return 0;
  };
  l.set_clock = [](bool, int32_t) { record("set_clock"); };
  l.replay_end = [] { record("replay_end"); };
  l.modes = [] { return GameModes{}; };
  l.busy_pointer_step = [] { record("busy_pointer_step"); };
  l.alert_position_refused = [](int n) {
    record("alert_position_refused");
    g_record.refused_positions.push_back(n);
  };
  return l;
}

GameLinksRecord& game_links_record() { return g_record; }

void install_headless_game_links() {
  set_game_links(headless_game_links());
  // Emptied after registering, so the record holds only calls made through the newly installed
  // table.
  g_record = GameLinksRecord{};
}
