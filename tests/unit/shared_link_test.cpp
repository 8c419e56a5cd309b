// The shared-directory link: names, the rendezvous of two ends in one directory, the records
// and what the reader does with bad ones, failed sends and the peer's hostile file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/link_commands.h"
#include "control/link_names.h"
#include "control/player_kinds.h"
#include "control/shared_link.h"
#include "games/game_record.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/game_builder.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "system/report_log.h"
#include "ui/bios_keys.h"

namespace {

constexpr int kMsgPeerLeft = 103;
constexpr int kMsgBadRecord = 104;
constexpr int kMsgCannotWrite = 105;
constexpr int kMsgPeerHere = 107;
constexpr int kMsgConnectedTo = 101;

std::string u32(uint32_t v) {
  std::string s(4, 0);
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

std::vector<std::string> files_in(const test_support::TempDir& dir, const std::string& sub) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / sub))
    names.push_back(e.path().filename().string());
  return names;
}

std::vector<int> alert_messages() {
  std::vector<int> m;
  for (const auto& a : control_ui_record().alerts) m.push_back(a.message);
  return m;
}

class SharedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_engine_board();
    reset_control_ui();
    dir.make_dir("LINK");
    game_start();
    player_kind[0] = kPlayerHuman;
    player_kind[1] = kPlayerComputer;
    link_show_chat = [](const std::string& header, const std::string& text) {
      chats().push_back(header + "|" + text);
    };
  }
  void TearDown() override {
    a.abandon_connect();
    b.abandon_connect();
    game_clear();
  }
  static std::vector<std::string>& chats() {
    static std::vector<std::string> list;
    return list;
  }
  // a connects first, b second (with a trailing backslash); both end connected.
  void connect_both() {
    ASSERT_EQ(a.begin_connect("LINK", "Alice"), LinkStep::kWaiting);
    ASSERT_TRUE(a.first());
    ASSERT_EQ(b.begin_connect("LINK\\", "Bob"), LinkStep::kWaiting);
    ASSERT_FALSE(b.first());
    for (int i = 0; i < 4 && !(a.connected() && b.connected()); ++i) {
      a.continue_connect();
      b.continue_connect();
    }
    ASSERT_TRUE(a.connected() && b.connected());
    control_ui_record().alerts.clear();
    chats().clear();
  }
  test_support::TempGameDir dir;
  LinkSession a, b;
};

// Two programs connecting at the same moment: the other one acts between our count of the
// record files and our file, or between our look for the rendezvous and our offer. Both end
// connected, each with its own record file.
TEST_F(SharedLinkTest, ProgramsConnectingAtTheSameMomentMeet) {
  static LinkSession* other = nullptr;
  static LinkConnectPoint when = LinkConnectPoint::kCounted;
  for (LinkConnectPoint point : {LinkConnectPoint::kCounted, LinkConnectPoint::kNoRendezvous}) {
    SCOPED_TRACE(static_cast<int>(point));
    other = &b;
    when = point;
    link_connect_pause = [](LinkConnectPoint p) {
      if (p != when || !other) return;
      LinkSession* s = other;
      other = nullptr;  // the other program runs its whole first step once
      EXPECT_EQ(s->begin_connect("LINK", "Bob"), LinkStep::kWaiting);
    };
    EXPECT_EQ(a.begin_connect("LINK", "Alice"), LinkStep::kWaiting);
    link_connect_pause = nullptr;
    EXPECT_TRUE(b.first()) << "the other program offered first";
    EXPECT_FALSE(a.first());
    EXPECT_NE(a.own_file(), b.own_file());
    for (int i = 0; i < 4 && !(a.connected() && b.connected()); ++i) {
      a.continue_connect();
      b.continue_connect();
    }
    EXPECT_TRUE(a.connected());
    EXPECT_TRUE(b.connected());
    EXPECT_EQ(a.peer_name(), "Bob");
    EXPECT_EQ(b.peer_name(), "Alice");
    EXPECT_FALSE(dir.exists("LINK/TEMP.TMP"));
    a.close();
    b.close();
  }
}

}  // namespace

TEST(LinkNamesTest, BareShortNamesOnly) {
  struct Case {
    const char* name;
    bool bare;
  } cases[] = {
      {"KVT001.TMP", true}, {"A", true}, {"ABCDEFGH.XYZ", true}, {"kvt001.tmp", true},
      {"", false}, {".", false}, {"..", false}, {"..\\..\\x", false}, {"/etc/passwd", false},
      {"C:\\X.TMP", false}, {"C:X", false}, {"ABCDEFGHI.TMP", false}, {"A.TMPX", false},
      {"A.B.C", false}, {"SUB\\A.TMP", false}, {"A/B", false}, {"A.", false}, {".TMP", false},
      {"A B.TMP", false}, {"A*.TMP", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_bare_short_name(c.name), c.bare) << c.name;
  EXPECT_FALSE(is_bare_short_name(std::string(300, 'A')));
}

TEST(LinkNamesTest, RecordFileNumbersKeepThreeDigits) {
  using V = std::vector<std::string>;
  EXPECT_EQ(next_link_file_number(V{}), 0);
  EXPECT_EQ(next_link_file_number(V{"KVT000.TMP", "KVT007.TMP"}), 8);
  EXPECT_EQ(next_link_file_number(V{"kvt003.tmp", "KVTABC.TMP", "KVT01.TMP", "TEMP.TMP"}), 4);
  // After 999 the lowest free number, never "KVT1000".
  EXPECT_EQ(next_link_file_number(V{"KVT999.TMP"}), 0);
  EXPECT_EQ(next_link_file_number(V{"KVT000.TMP", "KVT001.TMP", "KVT999.TMP"}), 2);
  V all;
  for (int i = 0; i <= 999; ++i) all.push_back(link_file_name(i));
  EXPECT_EQ(next_link_file_number(all), std::nullopt);
  EXPECT_EQ(link_file_name(8), "KVT008.TMP");
  EXPECT_EQ(trim_link_directory("N:\\LINK\\\\"), "N:\\LINK");
  EXPECT_EQ(trim_link_directory("C:\\"), "C:\\");
  EXPECT_EQ(link_path("C:\\", "TEMP.TMP"), "C:\\TEMP.TMP");
  EXPECT_EQ(link_path("LINK", "TEMP.TMP"), "LINK\\TEMP.TMP");
}

// Two ends meet through TEMP.TMP, learn each other's names and leave no file behind.
TEST_F(SharedLinkTest, RendezvousConnectsAndCleansTheDirectory) {
  dir.write("LINK/KVT000.TMP", "");
  dir.write("LINK/KVT007.TMP", "");
  ASSERT_EQ(a.begin_connect("LINK", "Alice"), LinkStep::kWaiting);
  EXPECT_TRUE(dir.exists("LINK/TEMP.TMP"));
  EXPECT_EQ(a.own_file(), "LINK\\KVT008.TMP");
  EXPECT_EQ(a.continue_connect(), LinkStep::kWaiting);  // nobody answered yet
  ASSERT_EQ(b.begin_connect("LINK\\", "Bob"), LinkStep::kWaiting);
  EXPECT_EQ(b.own_file(), "LINK\\KVT009.TMP");
  EXPECT_FALSE(dir.exists("LINK/TEMP.TMP"));
  EXPECT_EQ(a.continue_connect(), LinkStep::kWaiting);  // took Bob's name, waits for Bob
  EXPECT_EQ(b.continue_connect(), LinkStep::kConnected);
  EXPECT_EQ(a.continue_connect(), LinkStep::kConnected);
  EXPECT_EQ(a.peer_name(), "Bob");
  EXPECT_EQ(b.peer_name(), "Alice");
  EXPECT_EQ(a.peer_file(), "LINK\\KVT009.TMP");
  EXPECT_EQ(b.peer_file(), "LINK\\KVT008.TMP");
  auto left = files_in(dir, "LINK");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KVT000.TMP", "KVT007.TMP"}));
  ASSERT_EQ(control_ui_record().alerts.size(), 2u);
  EXPECT_EQ(control_ui_record().alerts[0].message, kMsgConnectedTo);
}

// A rendezvous file left by a program that is gone is not answered: the new end waits itself.
TEST_F(SharedLinkTest, StaleRendezvousIsReplaced) {
  // It names the number the new end takes for itself.
  dir.write("LINK/TEMP.TMP", std::string("KVT000.TMP") + '\0');
  ASSERT_EQ(a.begin_connect("LINK", "Alice"), LinkStep::kWaiting);
  EXPECT_TRUE(a.first());
  EXPECT_EQ(a.own_file(), "LINK\\KVT000.TMP");
  EXPECT_EQ(dir.read("LINK/TEMP.TMP").substr(0, 11), std::string("KVT000.TMP") + '\0');
}

// Records: a chat of 310 characters arrives whole, an unknown type is skipped, a ping is
// answered with a pong, and a peer's name of 80 bytes without a zero is cut.
TEST_F(SharedLinkTest, RecordsArriveInOrder) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  const std::string long_text(310, 'x');
  EXPECT_EQ(a.send(kLinkChat, long_text), 0);
  dir.write("LINK/KVT000.TMP", dir.read("LINK/KVT000.TMP") + u32(9));
  EXPECT_EQ(a.send(kLinkChat, "after nine"), 0);
  EXPECT_EQ(a.send(kLinkPing), 0);
  EXPECT_EQ(b.receive(), 0);
  EXPECT_FALSE(a.own_file_exists());
  ASSERT_EQ(chats().size(), 2u);
  EXPECT_EQ(chats()[0], "Message from Alice :|" + long_text);
  EXPECT_EQ(chats()[1], "Message from Alice :|after nine");
  EXPECT_EQ(a.receive(), 0);  // the pong
  EXPECT_EQ(alert_messages(), std::vector<int>{kMsgPeerHere});
  EXPECT_TRUE(files_in(dir, "LINK").empty());
}

// Only the typed text goes out: the rest of the 311 bytes are zeros.
TEST_F(SharedLinkTest, ChatSendsOnlyTheTypedText) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  ASSERT_EQ(a.send(kLinkChat, "hi"), 0);
  const std::string bytes = dir.read("LINK/KVT000.TMP");
  ASSERT_EQ(bytes.size(), 4u + kLinkChatBytes);
  EXPECT_EQ(bytes.substr(0, 6), u32(kLinkChat) + "hi");
  EXPECT_EQ(bytes.substr(6), std::string(kLinkChatBytes - 2, '\0'));
  // Longer text is cut so that the terminating zero stays inside the record.
  ASSERT_EQ(b.receive(), 0);
  ASSERT_EQ(a.send(kLinkChat, std::string(400, 'y')), 0);
  const std::string cut = dir.read("LINK/KVT000.TMP");
  ASSERT_EQ(cut.size(), 4u + kLinkChatBytes);
  EXPECT_EQ(cut.back(), '\0');
}

// The whole game goes over after a move; twenty moves arrive as they were played.
TEST_F(SharedLinkTest, GameRecordCarriesTheGame) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  const char* line =
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
      "c6a5 b3c2 c7c5 d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 d2b3 a6a5 c1e3 a5a4 b3d2 c8d7 a1c1 c7b7 "
      "d2f1 e5d4 e3d4 c6d4 d1d4 f8c8";
  ASSERT_TRUE(game_play_line(line));
  const std::string sent = game_list_text();
  ASSERT_EQ(a.send(kLinkGame), 0);
  game_start();
  EXPECT_EQ(b.receive(), 28);
  EXPECT_EQ(game_list_text(), sent);
}

// A game record the reader refuses leaves the game as it was, sends an error record back and
// tells the user; the records after it are not read.
TEST_F(SharedLinkTest, RefusedGameLeavesTheGameAlone) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  ASSERT_TRUE(game_play_line("d2d4 d7d5"));
  const std::string before = game_list_text();
  // Three entries of which the second is no move at all.
  dir.write("LINK/KVT000.TMP", u32(kLinkGame) + u32(3) + u32(0x0C1C) + u32(0xFFFF) + u32(0) +
                                   std::string(40, '\0') + u32(kLinkChat));
  EXPECT_EQ(b.receive(), 0);
  EXPECT_EQ(game_list_text(), before);
  EXPECT_EQ(alert_messages(), std::vector<int>{kMsgBadRecord});
  EXPECT_TRUE(chats().empty());
  EXPECT_EQ(dir.read("LINK/KVT001.TMP"), u32(kLinkPeerError));
  // A record cut short is an error too.
  dir.write("LINK/KVT000.TMP", u32(kLinkChat) + "short");
  control_ui_record().alerts.clear();
  EXPECT_EQ(b.receive(), 0);
  EXPECT_EQ(alert_messages(), std::vector<int>{kMsgBadRecord});
}

// A record the peer appends while the reader works on the file is not deleted with it.
TEST_F(SharedLinkTest, RecordAppendedDuringReadingSurvives) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  static LinkSession* sender = nullptr;
  sender = &a;
  link_show_chat = [](const std::string&, const std::string& text) {
    chats().push_back(text);
    if (text == "first") sender->send(kLinkChat, "second");
  };
  ASSERT_EQ(a.send(kLinkChat, "first"), 0);
  EXPECT_EQ(b.receive(), 0);
  EXPECT_EQ(chats(), std::vector<std::string>{"first"});
  EXPECT_TRUE(a.own_file_exists());
  EXPECT_EQ(b.poll(), 0);
  EXPECT_EQ(chats(), (std::vector<std::string>{"first", "second"}));
}

// A send that fails is reported once, kept and sent again in order when the file can be
// written; nothing is lost.
TEST_F(SharedLinkTest, FailedSendIsReportedAndRetried) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  dir.make_dir("LINK/KVT000.TMP");  // the own file cannot be opened
  EXPECT_EQ(a.send(kLinkChat, "one"), 1);
  EXPECT_EQ(a.send(kLinkChat, "two"), 1);
  EXPECT_EQ(a.poll(), 0);
  EXPECT_EQ(a.pending_records(), 2);
  EXPECT_EQ(alert_messages(), std::vector<int>{kMsgCannotWrite});
  std::filesystem::remove(dir.path() / "LINK/KVT000.TMP");
  EXPECT_EQ(a.poll(), 0);
  EXPECT_EQ(a.pending_records(), 0);
  EXPECT_EQ(b.receive(), 0);
  EXPECT_EQ(chats(), (std::vector<std::string>{"Message from Alice :|one",
                                               "Message from Alice :|two"}));
}

// The peer leaves: message 103, the link peer's side back to a local player, and no file of
// the closed link is written again.
TEST_F(SharedLinkTest, PeerLeavingClosesTheLink) {
  ASSERT_NO_FATAL_FAILURE(connect_both());
  player_kind[1] = kPlayerLink;
  a.disconnect();
  EXPECT_FALSE(a.connected());
  EXPECT_EQ(a.send(kLinkChat, "late"), 1);
  EXPECT_EQ(dir.read("LINK/KVT000.TMP"), u32(kLinkLeave));
  EXPECT_EQ(b.receive(), 3);
  EXPECT_FALSE(b.connected());
  EXPECT_EQ(alert_messages(), std::vector<int>{kMsgPeerLeft});
  EXPECT_EQ(player_kind[1], kPlayerComputer);
  EXPECT_EQ(b.send(kLinkLeave), 1);
  EXPECT_TRUE(files_in(dir, "LINK").empty());
}

// The program's own end is first used when it connects, after the exit routine was registered;
// that routine still sends the leave record through it when the program ends.
TEST_F(SharedLinkTest, OwnEndOutlivesTheExitRoutine) {
  EXPECT_EXIT(
      {
        // Made before the handler is registered, so destroyed after it runs.
        static const std::filesystem::path own = dir.path() / "LINK" / "KVT000.TMP";
        std::atexit([] {
          shared_link().disconnect();
          std::ifstream in(own, std::ios::binary);
          const std::string bytes{std::istreambuf_iterator<char>(in), {}};
          std::_Exit(bytes.size() == 4 + kLinkChatBytes + 4 && bytes.substr(4 + kLinkChatBytes) == u32(kLinkLeave)
                         ? 0
                         : 3);
        });
        ASSERT_EQ(shared_link().begin_connect("LINK", "Alice"), LinkStep::kWaiting);
        ASSERT_EQ(b.begin_connect("LINK", "Bob"), LinkStep::kWaiting);
        for (int i = 0; i < 4 && !shared_link().connected(); ++i) {
          shared_link().continue_connect();
          b.continue_connect();
        }
        ASSERT_TRUE(shared_link().connected());
        ASSERT_EQ(shared_link().send(kLinkChat, "bye"), 0);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Names the peer sends that are not a bare 8.3 name in the link directory are refused and
// logged; no file outside the directory is read or deleted.
TEST_F(SharedLinkTest, HostilePeerNamesDeleteNothingOutside) {
  dir.make_dir("DATAFILE");
  reset_report_log();
  dir.write("VICTIM.TXT", "keep");
  dir.write("LINK/KEEP.TXT", "keep");
  const std::string outside = (dir.path() / "VICTIM.TXT").string();
  const std::string hostile[] = {"..\\VICTIM.TXT", "..\\..\\x", outside, "C:\\VICTIM.TXT",
                                 std::string(300, 'A'), "TEMP.TMP", "KVT000.TMP"};
  for (const std::string& name : hostile) {
    // The first end reads the name from its own file once TEMP.TMP is gone.
    ASSERT_EQ(a.begin_connect("LINK", "Alice"), LinkStep::kWaiting) << name;
    std::filesystem::remove(dir.path() / "LINK/TEMP.TMP");
    dir.write("LINK/KVT000.TMP", name.substr(0, 79) + '\0');
    EXPECT_EQ(a.continue_connect(), LinkStep::kFailed) << name;
    EXPECT_FALSE(a.connected());
    // The second end reads it from TEMP.TMP (where KVT000.TMP is the first end's own file).
    if (name == "KVT000.TMP") continue;
    dir.write("LINK/TEMP.TMP", name.substr(0, 10) + '\0');
    dir.write("LINK/" + std::string("KVT000.TMP"), "");
    EXPECT_EQ(b.begin_connect("LINK", "Bob"), LinkStep::kFailed) << name;
    std::filesystem::remove(dir.path() / "LINK/TEMP.TMP");
    std::filesystem::remove(dir.path() / "LINK/KVT000.TMP");
    EXPECT_EQ(dir.read("VICTIM.TXT"), "keep");
    EXPECT_EQ(dir.read("LINK/KEEP.TXT"), "keep");
  }
  EXPECT_EQ(files_in(dir, "LINK"), std::vector<std::string>{"KEEP.TXT"});
  EXPECT_NE(dir.read("DATAFILE/REPORT.TXT").find("Link: refused the file name"),
            std::string::npos);
}

// The blocking connect: Escape while waiting for the other program leaves the link
// disconnected and the directory as it was; a cancelled form changes nothing.
TEST_F(SharedLinkTest, EscapeWhileConnectingLeavesNothing) {
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  link_directory = "LINK";
  control_ui_record().form_exits = {{34, 3}};
  EXPECT_EQ(link_connect(), 0);
  EXPECT_TRUE(files_in(dir, "LINK").empty());
  control_ui_record().form_exits = {{34, 2}};
  platform::headless::push_wait_ms(200);
  platform::headless::push_key(bios_key::kEsc);
  EXPECT_EQ(link_connect(), 0);
  EXPECT_FALSE(link_connected());
  EXPECT_TRUE(files_in(dir, "LINK").empty());
  EXPECT_EQ(control_ui_record().alerts.front().message, 100);
  EXPECT_EQ(control_ui_record().alerts.back().message, 0);  // the wait box closed
  link_disconnect();  // nothing to write to
  EXPECT_TRUE(files_in(dir, "LINK").empty());
  platform::shutdown();
}
