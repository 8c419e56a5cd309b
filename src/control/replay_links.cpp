#include "control/replay_links.h"

#include <cstring>

#include "control/controller_state.h"
#include "control/link_commands.h"
#include "control/player_kinds.h"
#include "control/profile_settings.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/engine_data.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "games/db_board.h"
#include "games/game_links.h"
#include "games/message_source.h"
#include "system/game_clock.h"

namespace {

constexpr int kMsgComputerName = 20;
constexpr size_t kNameSize = 128;

void copy_name(char* out, const char* name) {
  std::strncpy(out, name ? name : "", kNameSize - 1);
  out[kNameSize - 1] = 0;
}

void refresh_side_kind() { controller_flags.side_kind = player_kind[game_clock_side.load()]; }

// A rebuilt position starts from a game in play with no history: the commits below set the
// draw-rule state again when the line ends in one.
void replay_begin() {
  board_state().fifty_move_count = 0;
  reset_key_history();
  game_clock_side = 0;
  game_state = kGamePlaying;
  reset_clocks();
  refresh_side_kind();
}

// The commit step without the record update: draw rules apply, no trace record is written.
int replay_commit(Move move) {
  controller_flags.skip_record_once = 1;
  commit_move(move & ~static_cast<Move>(kMoveCheck), root_ply_record(), nullptr, nullptr, 0);
  controller_flags.skip_record_once = 0;
  game_clock_side = static_cast<uint8_t>(side_to_move());
  return game_state.load();
}

// The mover's clock takes the stored reading; the time control hears what the move took.
void replay_set_clock(bool black, int32_t ticks) {
  const int side = black ? 1 : 0;
  const uint32_t value = ticks < 0 ? 0 : static_cast<uint32_t>(ticks);
  const int64_t took = int64_t{value} - int64_t{used_ticks[side].load()};
  used_ticks[side].store(value);
  add_move_time_bonus(static_cast<int32_t>(took), side);
}

void replay_end() {
  game_clock_side = static_cast<uint8_t>(side_to_move());
  refresh_side_kind();
  resume_game_clock();
}

}  // namespace

void current_player_names(char white[128], char black[128]) {
  char* out[2] = {white, black};
  for (int side = 0; side < 2; ++side)
    copy_name(out[side], player_kind[side] == kPlayerHuman  ? human_player_name[side]
                         : player_kind[side] == kPlayerLink ? link_peer_name()
                                                            : message_text(kMsgComputerName));
}

void install_replay_links() {
  GameLinks links = game_links();
  links.replay_begin = replay_begin;
  links.commit_move = replay_commit;
  links.set_clock = replay_set_clock;
  links.replay_end = replay_end;
  links.player_names = current_player_names;
  set_game_links(links);
}
