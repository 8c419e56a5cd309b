// The automatic match against the other maker's program: the real controller, the remote
// protocol's files in a link directory and a scripted stand-in for the other program, which
// answers each of our moves in md.cm0. The program plays White, mates the stand-in, logs the
// result in tourn.res and starts the next game.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/game_record_link.h"
#include "control/link_commands.h"
#include "control/outside_links.h"
#include "control/player_kinds.h"
#include "control/playing_style.h"
#include "control/printer_link.h"
#include "control/remote_link.h"
#include "control/time_control.h"
#include "control/turns.h"
#include "engine/board.h"
#include "engine/hash_tables.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"
#include "system/game_clock.h"
#include "system/program_settings.h"

namespace {

// The stand-in weakens its king's diagonal first, then plays its first legal move.
const char* const kPeerLine[] = {"f7f6", "g7g5"};
constexpr int kPlyLimit = 200;

struct Peer {
  std::vector<uint8_t> last_seen;  // md.cm4 as last looked at
  int replies = 0;
  int games = 0;
  std::vector<std::string> sent;   // its moves, as coordinates
};
Peer g_peer;

std::vector<uint8_t> bytes_of(const char* name) {
  auto b = dos::read_all(std::string("LINK\\") + name);
  return b ? *b : std::vector<uint8_t>{};
}

std::string coordinates(Move move) {
  const uint16_t from = move_from_cell(move), to = move_to(move);
  return {char('a' + cell_file(from)), char('1' + cell_rank(from)), char('a' + cell_file(to)),
          char('1' + cell_rank(to))};
}

Move peer_choice() {
  if (g_peer.replies < static_cast<int>(std::size(kPeerLine))) {
    const char* t = kPeerLine[g_peer.replies];
    Move* m = find_move_by_squares(cell_offset(t[0] - 'a', t[1] - '1'),
                                   cell_offset(t[2] - 'a', t[3] - '1'));
    if (m && !(*m & kMoveMarked)) return *m;
  }
  for (Move* m = game_move_list(); *m; ++m)
    if (!(*m & kMoveMarked)) return *m;
  return 0;
}

// The other program: when md.cm4 holds a new move of ours and it is its turn, it writes its
// answer into md.cm0 (the file our side reads).
void peer_acts() {
  const std::vector<uint8_t> ours = bytes_of("md.cm4");
  if (ours == g_peer.last_seen) return;
  g_peer.last_seen = ours;
  if (!remote_record_move(ours) || game_state != kGamePlaying) return;
  if (player_kind[game_clock_side.load()] == kPlayerComputer) return;
  const Move reply = peer_choice();
  if (!reply) return;
  const std::vector<uint8_t> record = remote_move_record(reply);
  ASSERT_TRUE(dos::write_all("LINK\\md.cm0", record.data(), record.size()));
  g_peer.sent.push_back(coordinates(reply));
  ++g_peer.replies;
}

int peer_poll(Move* move) {
  if (g_peer.games > 1 || ply_count > kPlyLimit) return kVerbQuit;
  peer_acts();
  return remote_link().poll_move(move) ? kVerbCommitMove : 0;
}

void game_started() {
  ++g_peer.games;
  controller_flags.playing_mode = kModeExact;
}

class AutomaticMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"DATAFILE", "BOOKS", "LINK"}) dir_.make_dir(d);
    ASSERT_TRUE(platform::init(platform::Backend::Headless));
    platform::headless::set_console_echo(false);
    platform::headless::set_nodes_per_ms(10);
    init_engine_tables();
    link_engine_board_to_game_records();
    notation_install_game_links();
    notation_set_letters("PNBRQK", "WB");
    hash_size_setting = 1024 * 1024;
    pawn_hash_size_setting = 256 * 1024;
    allocate_hash_tables();
    reset_style_to_defaults();
    apply_style_scaling();
    hook_clock_interrupt();
    time_control.exact_seconds = 1;
    reset_control_ui();
    control_ui().beep = [] {};
    controller_hooks = ControllerHooks{};
    install_shared_link();
    install_outside_links();
    controller_hooks.link_poll_move = peer_poll;
    controller_hooks.game_started = game_started;
    platform::set_printer_sink((dir_.path() / "PRN.TXT").string());
    automatic_match = 1;
    alternate_colours = 0;
    g_peer = Peer{};
  }
  void TearDown() override {
    remote_link().close();
    printer_link_close();
    platform::set_printer_sink("");
    automatic_match = 0;
    extlink_mode = 0;
    unhook_clock_interrupt();
    platform::shutdown();
    controller_hooks = ControllerHooks{};
    controller_flags = ControllerFlags{};
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
  }

  // The handshake, the other program's presence files written as it would.
  void connect() {
    RemoteLink& link = remote_link();
    ASSERT_TRUE(link.begin_connect("LINK"));
    EXPECT_TRUE(dir_.exists("LINK/MS.CM4"));
    EXPECT_FALSE(link.continue_connect());
    dir_.write("LINK/SS.CM4", "");
    EXPECT_FALSE(link.continue_connect());
    EXPECT_EQ(bytes_of("md.cm4"), kRemoteNewGame);
    EXPECT_FALSE(dir_.exists("LINK/MS.CM4"));
    dir_.write("LINK/SS.CM0", "");
    EXPECT_FALSE(link.continue_connect());
    dir_.write("LINK/SD.CM4", "");
    ASSERT_TRUE(link.continue_connect());
    g_peer.last_seen = bytes_of("md.cm4");
  }

  test_support::TempGameDir dir_;
};

TEST_F(AutomaticMatch, TheProgramMatesTheOtherProgramAndLogsTheResult) {
  printer_link_sequence();  // the operator types q7wx
  ASSERT_EQ(extlink_mode, 1);
  ASSERT_NO_FATAL_FAILURE(connect());
  run_game_controller();

  ASSERT_EQ(g_peer.games, 2) << "the match goes on with the next game";
  const std::vector<std::string> log = test_support::TextLines(dir_.read("tourn.res"));
  ASSERT_GE(log.size(), 5u) << dir_.read("tourn.res");
  EXPECT_EQ(log[0].rfind("New Tournament: ", 0), 0u) << log[0];
  EXPECT_EQ(log[1], "Veldran - CM4000");
  // The result follows the last move on its line, then an empty line.
  const std::string result = "Result: Checkmate Veldran wins";
  const std::string& last = log[log.size() - 3];
  ASSERT_GE(last.size(), result.size());
  EXPECT_EQ(last.substr(last.size() - result.size()), result);
  EXPECT_EQ(log[log.size() - 2], "");
  EXPECT_EQ(log.back(), "Veldran - CM4000");
  // The moves of both sides, in lines below the eightieth column.
  std::string moves;
  for (size_t i = 2; i + 2 < log.size(); ++i) {
    EXPECT_LE(log[i].size(), 80u) << log[i];
    moves += log[i];
  }
  moves.resize(moves.size() - result.size());
  std::istringstream in(moves);
  std::vector<std::string> texts;
  for (std::string w; in >> w;) texts.push_back(w);
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts.size() % 2, 1u) << "White, the program, gave the mate";
  EXPECT_EQ(texts[1], "f7-f6");
  EXPECT_EQ(texts[3], "g7-g5");
  EXPECT_EQ(texts.back().back(), '+');
  // Nothing but the new games went to the printer: the other program reads the files.
  EXPECT_EQ(dir_.read("PRN.TXT"), "NEWGNEWG");
  // Our last move stands in both message files for the other program.
  EXPECT_TRUE(remote_record_move(bytes_of("md.cm4")).has_value());

  if (!std::filesystem::exists(test_support::kPgnExtract))
    GTEST_SKIP() << test_support::kPgnExtract << " is not installed";
  dir_.write("match.pgn", "[Event \"Match\"]\n[Result \"1-0\"]\n\n" + moves + " 1-0\n");
  const std::string checked = (dir_.path() / "checked.pgn").string();
  const std::string out = test_support::run_pgn_extract(
      "-s -o " + checked + " " + (dir_.path() / "match.pgn").string());
  EXPECT_EQ(out.find("rror"), std::string::npos) << out;
  EXPECT_EQ(out.find("llegal"), std::string::npos) << out;
  EXPECT_NE(dir_.read("checked.pgn").find("# 1-0"), std::string::npos) << dir_.read("checked.pgn");
}

}  // namespace
