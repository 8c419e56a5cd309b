// The controller and the link: a move that arrives from the link peer is committed without
// being sent back, and the computer's replies go out on the link.
#include <gtest/gtest.h>

#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/playing_style.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "control/game_record_link.h"
#include "engine/make_move.h"
#include "engine/search.h"
#include "engine/hash_tables.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/temp_game_dir.h"
#include "system/game_clock.h"

namespace {

Move squares(const char* t) {
  return make_move_word(cell_offset(t[0] - 'a', t[1] - '1'), cell_offset(t[2] - 'a', t[3] - '1'));
}

const char* const kPeerMoves[] = {"e2e4", "d2d4", "g1f3"};
struct LinkScript {
  std::vector<Move> sent;
  int peer_moves = 0;
  int last_ply = -1;
};
LinkScript g_link;

bool link_up() { return true; }
void link_send(Move move) { g_link.sent.push_back(move & kMoveSquaresMask); }
// The peer plays White: one move each time it is its turn, then the test ends.
int link_poll(Move* move) {
  if (game_state != kGamePlaying || player_kind[game_clock_side.load()] != kPlayerLink) return 0;
  if (ply_count == g_link.last_ply) return 0;
  if (g_link.peer_moves == 3) return kVerbQuit;
  g_link.last_ply = ply_count;
  const Move wanted = squares(kPeerMoves[g_link.peer_moves]);
  Move* m = find_move_by_squares(move_from_cell(wanted), move_to(wanted));
  if (!m) return kVerbQuit;
  ++g_link.peer_moves;
  *move = *m & ~static_cast<Move>(kMoveMarked);
  return kVerbCommitMove;
}
void game_started() {
  player_kind[0] = kPlayerLink;
  player_kind[1] = kPlayerComputer;
  controller_flags.playing_mode = kModeExact;
}

}  // namespace

TEST(LinkController, PeerMovesAreNotSentBack) {
  test_support::TempGameDir dir;
  dir.make_dir("DATAFILE");
  dir.make_dir("BOOKS");
  ASSERT_NO_FATAL_FAILURE(StartControllerForGameTests());
  controller_hooks.link_connected = link_up;
  controller_hooks.link_send_move = link_send;
  controller_hooks.link_poll_move = link_poll;
  controller_hooks.game_started = game_started;
  g_link = LinkScript{};
  run_game_controller();
  StopControllerForGameTests();

  EXPECT_EQ(g_link.peer_moves, 3);
  // Only the computer's three replies went out, never the peer's own moves.
  ASSERT_EQ(g_link.sent.size(), 3u);
  for (Move m : g_link.sent)
    for (const char* peer : kPeerMoves) EXPECT_NE(m, squares(peer));
}
