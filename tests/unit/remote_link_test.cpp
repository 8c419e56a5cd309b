// The link to the other maker's program: square bytes, move records, the presence-file
// handshake and the moves in md.cm0 against a scripted stand-in for the other program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/remote_link.h"
#include "control/turns.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/control_fixture.h"
#include "support/temp_game_dir.h"

namespace {

std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

Move squares(int ff, int fr, int tf, int tr) {
  return make_move_word(cell_offset(ff, fr), cell_offset(tf, tr));
}

class RemoteLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngineForControlTests());
    controller_hooks = ControllerHooks{};
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    reset_game();
    PlyRecord* root = nullptr;
    PrepareGameRoot(&root);
    dir.make_dir("LINK");
  }
  void TearDown() override {
    link.close();
    reset_game();
    platform::shutdown();
  }
  // The other program answers the handshake at once.
  void connect() {
    ASSERT_TRUE(link.begin_connect("LINK\\"));
    for (const char* name : {"SS.CM4", "SS.CM0", "SD.CM4"})
      dir.write(std::string("LINK/") + name, "");
    for (int i = 0; i < 4 && !link.continue_connect(); ++i) {
    }
    ASSERT_TRUE(link.connected());
  }
  // The other program writes a record into md.cm0 with the given DOS time.
  void peer_writes(const std::vector<uint8_t>& record, uint16_t time) {
    dir.write("LINK/md.cm0", text(record));
    ASSERT_TRUE(dos::set_file_time("LINK\\md.cm0", {0x5A21, time}));
  }
  test_support::TempGameDir dir;
  RemoteLink link;
};

}  // namespace

TEST(RemoteRecords, SquareBytesAndMoveRecords) {
  EXPECT_EQ(remote_square_cell(0x70), cell_offset(0, 0));  // a1
  EXPECT_EQ(remote_square_cell(0x07), cell_offset(7, 7));  // h8
  for (uint8_t bad : {0x08, 0x80, 0x7F, 0xFF})
    EXPECT_EQ(remote_square_cell(bad), std::nullopt) << int(bad);
  for (int file = 0; file < 8; ++file)
    for (int rank = 0; rank < 8; ++rank)
      EXPECT_EQ(remote_square_cell(remote_square_byte(cell_offset(file, rank))),
                cell_offset(file, rank));
  const Move e2e4 = squares(4, 1, 4, 3);
  EXPECT_EQ(remote_move_record(e2e4), (std::vector<uint8_t>{3, 2, 0, 0xFD, 0xFF, 0x64, 0x44}));
  // A promotion to a knight ends in the byte 4 (4 - piece 0), to a queen in 1.
  const Move a7a8 = squares(0, 6, 0, 7);
  const Move knight = a7a8 | kMovePromotion | kPromoKnight;
  EXPECT_EQ(remote_move_record(knight), (std::vector<uint8_t>{3, 2, 0, 0xFD, 0xFF, 0x10, 0x00, 4}));
  EXPECT_EQ(remote_move_record(a7a8 | kMovePromotion | kPromoQueen).back(), 1);
  for (Move m : {e2e4, knight, a7a8 | kMovePromotion | kPromoQueen})
    EXPECT_EQ(remote_record_move(remote_move_record(m)), m);
  // Headers that are not a move record of two bytes.
  EXPECT_EQ(remote_record_move({3, 2, 0, 0xFC, 0xFF, 0x64, 0x44}), std::nullopt);
  EXPECT_EQ(remote_record_move({4, 2, 0, 0xFD, 0xFF, 0x64, 0x44}), std::nullopt);
  EXPECT_EQ(remote_record_move({3, 2, 0, 0xFD, 0xFF, 0x64}), std::nullopt);
  EXPECT_EQ(remote_record_move({3, 2, 0, 0xFD, 0xFF, 0x64, 0x88}), std::nullopt);
}

// The handshake: MS.CM4 while waiting, the new-game record in both message files once the
// other program is there, SD.CM4 taken away at the end.
TEST_F(RemoteLinkTest, HandshakeThroughPresenceFiles) {
  dir.write("LINK/SS.CM4", "old");
  ASSERT_TRUE(link.begin_connect("LINK"));
  EXPECT_FALSE(dir.exists("LINK/SS.CM4"));  // an old presence file does not count
  EXPECT_TRUE(dir.exists("LINK/MS.CM4"));
  EXPECT_FALSE(link.continue_connect());
  dir.write("LINK/SS.CM4", "");
  EXPECT_FALSE(link.continue_connect());
  EXPECT_FALSE(dir.exists("LINK/MS.CM4"));
  EXPECT_EQ(dir.read("LINK/md.cm4"), text(kRemoteNewGame));
  EXPECT_EQ(dir.read("LINK/md.cm0"), text(kRemoteNewGame));
  // ms.cm4 is MS.CM4 to DOS: the signal goes with the presence file.
  EXPECT_TRUE(dir.exists("LINK/ms.cm0"));
  EXPECT_FALSE(link.continue_connect());
  dir.write("LINK/SS.CM0", "");
  dir.write("LINK/SD.CM4", "");
  EXPECT_FALSE(link.continue_connect());
  EXPECT_TRUE(link.continue_connect());
  EXPECT_FALSE(dir.exists("LINK/SD.CM4"));
  ASSERT_FALSE(control_ui_record().alerts.empty());
  EXPECT_EQ(control_ui_record().alerts.back().text1, "cm4000 remote player");
}

// Escape while waiting: not connected, our presence file gone.
TEST_F(RemoteLinkTest, ClosingWhileWaitingLeavesItDisconnected) {
  ASSERT_TRUE(link.begin_connect("LINK"));
  link.close();
  EXPECT_FALSE(link.connected());
  EXPECT_FALSE(dir.exists("LINK/MS.CM4"));
  dir.write("LINK/SS.CM4", "");
  EXPECT_FALSE(link.continue_connect());
}

// Moves of the other program: read, acknowledged, and told apart by their content even within
// one DOS time; a record seen before, an acknowledgement and an illegal move give nothing.
TEST_F(RemoteLinkTest, MovesAreSeenByContent) {
  ASSERT_NO_FATAL_FAILURE(connect());
  Move move = 0;
  EXPECT_EQ(link.poll_move(&move), 0);  // md.cm0 holds our new-game record
  peer_writes(kRemoteAcknowledgement, 0x6000);
  EXPECT_EQ(link.poll_move(&move), 0);
  peer_writes(remote_move_record(squares(4, 1, 4, 4)), 0x6000);  // e2e5 is no move
  EXPECT_EQ(link.poll_move(&move), 0);
  peer_writes(remote_move_record(squares(4, 1, 4, 3)), 0x6000);
  ASSERT_EQ(link.poll_move(&move), 1);
  EXPECT_EQ(move & kMoveSquaresMask, squares(4, 1, 4, 3));
  EXPECT_EQ(dir.read("LINK/md.cm4"), text(kRemoteAcknowledgement));
  EXPECT_EQ(dir.read("LINK/md.cm0"), text(kRemoteAcknowledgement));
  // Another move in the same two-second slot is seen; the same record again is not.
  peer_writes(remote_move_record(squares(3, 1, 3, 3)), 0x6000);
  ASSERT_EQ(link.poll_move(&move), 1);
  EXPECT_EQ(move & kMoveSquaresMask, squares(3, 1, 3, 3));
  peer_writes(remote_move_record(squares(3, 1, 3, 3)), 0x6000);
  EXPECT_EQ(link.poll_move(&move), 0);
}

// The move that came from the other program is not sent back; our own reply is.
TEST_F(RemoteLinkTest, TheOtherProgramsMoveIsNotEchoed) {
  ASSERT_NO_FATAL_FAILURE(connect());
  Move move = 0;
  peer_writes(remote_move_record(squares(6, 0, 5, 2)), 0x6000);
  ASSERT_EQ(link.poll_move(&move), 1);
  link.send_move(move);
  EXPECT_EQ(dir.read("LINK/md.cm0"), text(kRemoteAcknowledgement));
  const Move reply = squares(6, 7, 5, 5);
  link.send_move(reply);
  EXPECT_EQ(dir.read("LINK/md.cm4"), text(remote_move_record(reply)));
  EXPECT_EQ(dir.read("LINK/md.cm0"), text(remote_move_record(reply)));
  EXPECT_EQ(link.poll_move(&move), 0);  // our own record is not the other program's move
}
