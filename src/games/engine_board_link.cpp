/*
 * Keeps the registered engine board link and whether all nine of its routines are filled, and puts
 * position records on the engine board through it. set_engine_board_link copies the link, and
 * require_engine_board_link stops the program when the link is incomplete, naming the first empty
 * routine.
 */
#include "games/engine_board_link.h"

#include <utility>

#include "system/upcall.h"
#include "games/position_record.h"

namespace {
EngineBoardLink g_link;
bool g_linked = false;
}  // namespace

namespace {
// The first entry of the link left empty, or null when all are filled.
const char* missing_entry(const EngineBoardLink& e) {
  const std::pair<bool, const char*> entries[] = {
      {e.clear_board != nullptr, "clear_board"},
      {e.place_piece != nullptr, "place_piece"},
      {e.set_side_to_move != nullptr, "set_side_to_move"},
      {e.clear_hash_tables != nullptr, "clear_hash_tables"},
      {e.rebuild_board_state != nullptr, "rebuild_board_state"},
      {e.piece_word != nullptr, "piece_word"},
      {e.black_to_move != nullptr, "black_to_move"},
      {e.king_in_check != nullptr, "king_in_check"},
      {e.reset_history != nullptr, "reset_history"}};
  // Entries are checked in declaration order, so a link that was never set reports clear_board.
  for (const auto& [filled, name] : entries)
    if (!filled) return name;
  return nullptr;
}
}  // namespace

void set_engine_board_link(const EngineBoardLink& link) {
  g_link = link;
  g_linked = missing_entry(link) == nullptr;
}

bool engine_board_linked() { return g_linked; }

const EngineBoardLink& require_engine_board_link() {
  if (!g_linked) missing_upcall("EngineBoardLink", missing_entry(g_link));
  return g_link;
}

void engine_set_position(const PositionRecord& record) {
  const EngineBoardLink& e = require_engine_board_link();
  // The board is cleared before the record is unpacked, and derived state is rebuilt only after
  // every piece stands.
  e.clear_board();
  position_unpack(record);
  e.rebuild_board_state();
}
