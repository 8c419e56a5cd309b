#include "games/engine_board_link.h"

#include "system/program_exit.h"
#include "games/position_record.h"

namespace {
EngineBoardLink g_link;
bool g_linked = false;
}  // namespace

void set_engine_board_link(const EngineBoardLink& link) {
  g_link = link;
  g_linked = link.clear_board && link.place_piece && link.set_side_to_move &&
             link.clear_hash_tables && link.rebuild_board_state && link.piece_word &&
             link.black_to_move && link.king_in_check && link.reset_history;
}

bool engine_board_linked() { return g_linked; }

const EngineBoardLink& require_engine_board_link() {
  if (!g_linked) internal_error("engine board not linked");
  return g_link;
}

void engine_set_position(const PositionRecord& record) {
  const EngineBoardLink& e = require_engine_board_link();
  e.clear_board();
  position_unpack(record);
  e.rebuild_board_state();
}
