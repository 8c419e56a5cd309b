/*
 * Reads a PGN file from a host path into the game record, moves to a ply and replays the moves to
 * get that position's FEN, which is kept in g_fen. It also fills the clock panel's sources from
 * the record. ShowGameAnalysis reads g_fen, so it must run after a successful LoadGameForRender.
 * It resets the display, shows the entry's comment, runs a fixed-depth search and passes the
 * score, line and node count to the panels as display notifications.
 */
#include "app/tool/render_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/tool/board_screen.h"
#include "app/tool/search_driver.h"
#include "engine/board.h"
#include "engine/search_report.h"
#include "games/db_board.h"
#include "games/game_record.h"
#include "control/game_record_link.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/rules_fen.h"
#include "games/text_lines.h"
#include "system/game_clock.h"
#include "ui/clock_panel.h"
#include "ui/display_state.h"

namespace {

// The position reached by LoadGameForRender, searched again by ShowGameAnalysis.
std::string g_fen;

int entry_at_ply(int ply) {
  int entry = -1;
  // A negative ply keeps stepping until game_entry_after reports no further entry, which gives the
  // last main-line entry. Example: ply 2 takes two steps and returns the second entry, and ply 0
  // returns -1, the start.
  for (int k = 0; ply < 0 || k < ply; ++k) {
    const int next = game_entry_after(entry < 0 ? kNoEntry : entry);
    if (next < 0) break;
    entry = next;
  }
  return entry;
}

}  // namespace

std::string LoadGameForRender(const std::string& path, int ply, PieceIndex squares[64]) {
  init_engine_tables();
  link_engine_board_to_game_records();
  notation_install_game_links();
  // A host path (not a name in the game directory): read it here and import it from memory.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open " + path;
  std::stringstream text;
  text << in.rdbuf();
  const std::string pgn = text.str();
  MemoryLines lines(pgn);
  PgnReader reader(lines);
  GameRecord game{};
  if (!reader.read_game(&game)) {
    comments_free(&game.comments);
    return "cannot read the game in " + path;
  }
  game_clear();
  game_load_record(&game);
  comments_free(&game.comments);
  const int entry = entry_at_ply(ply);
  // A result of -1 from entry_at_ply becomes kNoEntry, the start of the game.
  game_set_current_entry(entry < 0 ? kNoEntry : uint16_t(entry));
  if (db_replay_moves(current_game.moves, current_game.position, entry) != 0)
    return "the game's moves cannot be replayed";
  g_fen = db_fen();
  // Both sides are shown as the players the game names.
  clock_sources.player_kind = [](int) { return 1; };
  clock_sources.human_name = [](int side) -> const char* {
    return side ? current_game.black : current_game.white;
  };
  // The clocks as the game record keeps them after each side's last move.
  for (int e = entry; e >= 0; e = game_entry_before(e)) {
    const int side = ply_info[e].piece > 5 ? 1 : 0;
    if (used_ticks[side].load() == 0) used_ticks[side] = uint32_t(std::max<int32_t>(0, int32_t(ply_info[e].clock)));
  }
  // The side to move is read from the active-colour field of the FEN.
  game_clock_side = uint8_t(g_fen.find(" b ") != std::string::npos ? 1 : 0);
  return ParseFenBoard(g_fen, squares);
}

void ShowGameAnalysis(int depth) {
  ResetDisplayState();
  const CommentNode* comment = current_entry == kNoEntry ? nullptr : comment_at(current_entry);
  DisplayNotifyWith(kNotifyKindPanelMessage, 0, comment ? comment->text.c_str() : nullptr, nullptr);
  tool::SearchLimits limits;
  limits.depth = depth;
  limits.print = false;
  limits.virtual_clock = true;
  const tool::SearchOutcome outcome = tool::search_fen(g_fen, limits);
  // When the search fails, the panels keep only the comment.
  if (!outcome.ok) return;
  DisplayNotifyWith(kNotifyKindNewSearch, 0, "", nullptr);
  // The score is shifted by kLevelScore and cut to 16 bits before it is passed as the notification
  // value.
  const uint32_t score = uint32_t(uint16_t(outcome.score + kLevelScore));
  DisplayNotifyWith(kNotifyKindSearchState, score, "", nullptr);
  DisplayNotifyWith(kNotifyKindVariation, 0, "", pv_move_list);
  char info[64];
  std::snprintf(info, sizeof info, "depth %d, %lu nodes", depth, outcome.nodes);
  DisplayNotifyWith(kNotifyKindSearchInfo, 0, info, nullptr);
}
