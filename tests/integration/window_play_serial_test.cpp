// One continuous game against the computer from the start position in the real window: under a
// virtual X server the real pointer (xdotool) moves White's pieces by dragging and by
// click-click, and the computer answers at one second a move. Its replies are not known in
// advance: each is read from the window (the squares that changed against the position before
// it, matched with a board drawn by `chesstool render`), and the person's next move is chosen
// from the legal moves of the position so reached. While the computer answers, the window is
// grabbed quickly to see its piece travel over the squares between its start and its target.
// The arrow keys step one ply back and forward again. The game is saved as PGN through the file selector, the program quits (LASTGAME.GAM) and,
// started again, shows the game where it ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/profiles.h"
#include "control/time_control.h"
#include "engine/board_setup.h"
#include "support/engine_line.h"
#include "support/window_session.h"

namespace fs = std::filesystem;
using namespace window_test;

namespace {

constexpr int kViewMode = 1;
// Board geometry of view mode 1: 40-pixel squares from (264, 16), White at the bottom.
constexpr int kBoardX = 264, kBoardY = 16, kSquare = 40;
constexpr int kBoardTolerance = 200;
// A square whose pixels differ this much holds another piece (or a piece passing over it).
constexpr int kSquareChanged = 100;
// Squares that agree in two boards differ in fewer pixels than this.
constexpr int kSquareSame = 20;
// The game: at least this many moves of the person, more (up to the last) until a reply of the
// computer has been seen sliding.
constexpr int kMinTurns = 5, kMaxTurns = 10;
// The computer's time a move (exact mode), and how long the board must stay still before the
// reply is read from it (the marks of the last move are cleared after about a second).
constexpr int32_t kComputerSeconds = 1;
constexpr auto kStill = std::chrono::milliseconds(1500);
constexpr auto kReplyLimit = std::chrono::seconds(30);
// The file selector's OK button, the quit form's Quit button.
constexpr int kSelectorOkX = 520, kSelectorOkY = 375;
constexpr int kQuitX = 272, kQuitY = 263;
// Moves the person prefers, in this order, while they are legal.
const char* const kPreferred[] = {"e2e4", "g1f3", "f1c4", "d2d3", "b1c3", "e1g1", "c1e3", "h2h3", "a2a3"};

struct Square {
  int file, rank;
  bool operator<(const Square& o) const { return file != o.file ? file < o.file : rank < o.rank; }
  bool operator==(const Square&) const = default;
};

Square SquareOf(const std::string& text, size_t at) { return {text[at] - 'a', text[at + 1] - '1'}; }
int CentreX(Square s) { return kBoardX + s.file * kSquare + kSquare / 2; }
int CentreY(Square s) { return kBoardY + (7 - s.rank) * kSquare + kSquare / 2; }

int SquareDifferences(const Screen& a, const Screen& b, Square s) {
  const int x = kBoardX + s.file * kSquare, y = kBoardY + (7 - s.rank) * kSquare;
  return Differences(a, b, x, y, x + kSquare - 1, y + kSquare - 1);
}

// The squares a sliding piece passes over between its start and its target (a knight goes
// first to the corner with the file of the lower square and the rank of the higher one).
std::set<Square> PathSquares(Square from, Square to, bool knight) {
  std::vector<std::pair<Square, Square>> legs;
  if (knight) {
    const bool from_lower = from.rank != to.rank ? from.rank < to.rank : from.file < to.file;
    const Square low = from_lower ? from : to, high = from_lower ? to : from;
    const Square corner{low.file, high.rank};
    legs = {{from, corner}, {corner, to}};
  } else {
    legs = {{from, to}};
  }
  std::set<Square> path;
  for (const auto& [a, b] : legs)
    for (int step = 1; step < 20; ++step) {
      const double t = step / 20.0;
      const double file = a.file + (b.file - a.file) * t + 0.5, rank = a.rank + (b.rank - a.rank) * t + 0.5;
      const Square s{int(file), int(rank)};
      if (!(s == from) && !(s == to)) path.insert(s);
    }
  return path;
}

// The board part of a screen, for the frames kept while the computer answers.
std::vector<uint8_t> BoardPart(const Screen& s) {
  std::vector<uint8_t> out;
  for (int y = kBoardY; y < kBoardY + 8 * kSquare; ++y)
    out.insert(out.end(), s.at(kBoardX, y), s.at(kBoardX, y) + 8 * kSquare * 3);
  return out;
}

Screen FromBoardPart(const std::vector<uint8_t>& part) {
  Screen s;
  s.rgb.assign(size_t(kWidth) * kHeight * 3, 0);
  for (int row = 0; row < 8 * kSquare; ++row)
    std::copy_n(&part[size_t(row) * 8 * kSquare * 3], 8 * kSquare * 3,
                &s.rgb[(size_t(kBoardY + row) * kWidth + kBoardX) * 3]);
  return s;
}

bool IsKnightMove(Square from, Square to) {
  const int df = std::abs(from.file - to.file), dr = std::abs(from.rank - to.rank);
  return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}

class WindowPlay : public WindowSession {
 protected:
  void SetUp() override {
    if (!Have("xwd")) GTEST_SKIP() << "xwd is not installed";
    WindowSession::SetUp();
  }

  // The default profile with the computer at one second a move, in view mode 1 with White at
  // the bottom.
  void PrepareHome() override {
    std::ifstream in(fs::path(CHESS_SOURCE_DIR) / "tests/golden/chess_ini_default.bin", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), kProfileFileSize);
    PlayerProfile p = decode_profile(&file[kProfileHeaderSize]);
    p.playing_mode = kModeExact;
    p.exact_seconds = kComputerSeconds;
    p.view_mode = kViewMode;
    p.board_orientation = 2;
    p.animate_moves = 1;
    const auto record = encode_profile(p);
    std::copy(record.begin(), record.end(), file.begin() + kProfileHeaderSize);
    std::ofstream out(home_ / "DATAFILE" / "CHESS.INI", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }

  Screen RenderNow(const std::string& name) { return Render(name, board_to_fen(line_.previous_move()), kViewMode); }

  Screen WaitForBoard(const std::string& name, const Screen& want, int seconds = 15) {
    MoveTo(kRestX, kRestY);
    return WaitFor(name, [&](const Screen& s) { return BoardDifferences(s, want, kViewMode) < kBoardTolerance; },
                   seconds);
  }

  Move ChooseMove() {
    const std::vector<Move> legal = line_.legal();
    for (const char* text : kPreferred)
      for (Move m : legal)
        if (coordinate_move_text(m) == text) return m;
    for (Move m : legal)
      if (!(m & kMovePromotion)) return m;
    return legal.empty() ? 0 : legal.front();
  }

  void MakeMove(const std::string& text, bool drag) {
    const Square from = SquareOf(text, 0), to = SquareOf(text, 2);
    if (drag) {
      DragFromTo(CentreX(from), CentreY(from), CentreX(to), CentreY(to));
    } else {
      ClickAt(CentreX(from), CentreY(from));
      ClickAt(CentreX(to), CentreY(to));
    }
    // Off the board at once: the reply may come from the book within a moment.
    Xdo("mousemove --window " + window_ + " " + std::to_string(kRestX) + " " + std::to_string(kRestY));
  }

  struct Reply {
    Move move = 0;
    std::vector<std::vector<uint8_t>> frames;  // the distinct boards seen meanwhile
  };

  // The computer's answer, read from the window: the legal reply whose start and target are
  // among the changed squares and whose board the window shows once it stands still.
  Reply WatchReply(const Screen& before) {
    Reply r;
    const auto start = std::chrono::steady_clock::now();
    auto still_since = start;
    while (std::chrono::steady_clock::now() - start < kReplyLimit) {
      const Screen s = Grab();
      if (!s.ok()) continue;
      std::vector<uint8_t> part = BoardPart(s);
      const auto now = std::chrono::steady_clock::now();
      if (r.frames.empty() || part != r.frames.back()) {
        r.frames.push_back(std::move(part));
        still_since = now;
        continue;
      }
      if (now - still_since < kStill) continue;
      if ((r.move = ReadReply(s, before)) != 0) return r;
      still_since = now;
    }
    return r;
  }

  Move ReadReply(const Screen& shown, const Screen& before) {
    for (Move m : line_.legal()) {
      const std::string text = coordinate_move_text(m);
      if (SquareDifferences(shown, before, SquareOf(text, 0)) < kSquareChanged ||
          SquareDifferences(shown, before, SquareOf(text, 2)) < kSquareChanged)
        continue;
      if (line_.play_move(m) == MakeResult::Refused) {
        ADD_FAILURE() << "a legal move is refused: " << text;
        return 0;
      }
      const Screen after = RenderNow("candidate");
      line_.take_back();
      if (BoardDifferences(shown, after, kViewMode) < kBoardTolerance) return m;
    }
    return 0;
  }

  // Whether a kept frame shows the reply's piece over a square between its start and target
  // (squares the person's move passed over do not count).
  static bool SlideSeen(const Reply& r, const std::set<Square>& path, const Screen& after) {
    for (const auto& part : r.frames) {
      const Screen frame = FromBoardPart(part);
      for (const Square& s : path)
        if (SquareDifferences(frame, after, s) > kSquareChanged) return true;
    }
    return false;
  }

  bool WaitForFile(const fs::path& path, int seconds) {
    for (int i = 0; i < seconds * 4 && !fs::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return fs::exists(path) && fs::file_size(path) > 0;
  }

  EngineLine line_;
  std::vector<std::string> played_;
};

TEST_F(WindowPlay, AGameAgainstTheComputerWithTheMouseSavedAndBackAfterARestart) {
  const Screen start = RenderNow("expect-start");
  ASSERT_TRUE(start.ok());
  ASSERT_TRUE(Grab().ok()) << "the window can be grabbed";
  MoveTo(kRestX, kRestY);
  Screen main = WaitFor("main", [&](const Screen& s) {
    return BoardDifferences(s, start, kViewMode) < kBoardTolerance &&
           Report().find("Startup sequence completed") != std::string::npos;
  }, 30);
  ASSERT_LT(BoardDifferences(main, start, kViewMode), kBoardTolerance);
  Key("alt+n");
  ASSERT_LT(BoardDifferences(WaitForBoard("new-game", start), start, kViewMode), kBoardTolerance);

  int slides_seen = 0, replies_with_path = 0;
  bool game_over = false;
  Screen before_last_reply;
  for (int turn = 0; turn < kMaxTurns && !game_over && (turn < kMinTurns || slides_seen == 0); ++turn) {
    SCOPED_TRACE("turn " + std::to_string(turn + 1));
    const Move mine = ChooseMove();
    ASSERT_NE(mine, 0u) << "the person has a move";
    const std::string my_text = coordinate_move_text(mine);
    MakeMove(my_text, turn % 2 == 0);
    const std::set<Square> my_path = PathSquares(SquareOf(my_text, 0), SquareOf(my_text, 2), false);
    ASSERT_NE(line_.play_move(mine), MakeResult::Refused);
    played_.push_back(my_text);
    const Screen before = RenderNow("before-reply-" + std::to_string(turn));
    if (line_.legal().empty()) {
      game_over = true;
      break;
    }

    const Reply reply = WatchReply(before);
    ASSERT_NE(reply.move, 0u) << "the computer answered " << my_text << " on the board";
    const std::string text = coordinate_move_text(reply.move);
    const bool knight = IsKnightMove(SquareOf(text, 0), SquareOf(text, 2));
    ASSERT_NE(line_.play_move(reply.move), MakeResult::Refused);
    played_.push_back(text);
    const Screen after = RenderNow("after-reply-" + std::to_string(turn));
    std::set<Square> path;
    for (const Square& s : PathSquares(SquareOf(text, 0), SquareOf(text, 2), knight))
      if (!my_path.count(s) && SquareDifferences(before, after, s) < kSquareSame) path.insert(s);
    if (!path.empty()) {
      ++replies_with_path;
      if (SlideSeen(reply, path, after)) ++slides_seen;
    }
    before_last_reply = before;
    game_over = line_.legal().empty();
  }
  EXPECT_GT(replies_with_path, 0);
  EXPECT_GT(slides_seen, 0) << "a reply of the computer was seen sliding (" << replies_with_path
                            << " replies passed over squares)";
  if (game_over) Key("Return");  // the message of the game's end
  const Screen final_board = RenderNow("expect-final");

  // The arrow keys step through the game: one ply back, and forward again.
  if (!game_over && before_last_reply.ok()) {
    Key("Left");
    EXPECT_LT(BoardDifferences(WaitForBoard("stepped-back", before_last_reply), before_last_reply, kViewMode),
              kBoardTolerance)
        << "Left: the position before the computer's last reply";
    Key("Right");
    EXPECT_LT(BoardDifferences(WaitForBoard("stepped-forward", final_board), final_board, kViewMode), kBoardTolerance)
        << "Right: the last position again";
  }

  // Saved as PGN through the file selector (Alt+P): pgn-extract reads the moves played.
  MoveTo(kRestX, kRestY);
  const Screen before_save = Shot("before-save");
  Key("alt+p");
  // First the game header form, confirmed as it stands; then the selector (not the bare board
  // again once the form is gone).
  const Screen header_form = ConfirmHeaderForm(before_save);
  ASSERT_TRUE(header_form.ok()) << "the game header form is open";
  const auto selector_open = [&](const Screen& s) {
    return Differences(s, before_save, kSelectorOkX - 16, kSelectorOkY - 8, kSelectorOkX + 16, kSelectorOkY + 8) > 100 &&
           Differences(s, header_form, kSelectorOkX - 16, kSelectorOkY - 8, kSelectorOkX + 16, kSelectorOkY + 8) > 100;
  };
  Screen selector = WaitFor("selector", selector_open, 15);
  ASSERT_TRUE(selector_open(selector)) << "the file selector is open";
  Type("PLAYED");
  ClickAt(kSelectorOkX, kSelectorOkY);
  ASSERT_TRUE(WaitForFile(home_ / "PLAYED.PGN", 10)) << "saved in the game directory";
  std::string moves;
  for (const std::string& m : played_) moves += (moves.empty() ? "" : " ") + m;
  if (fs::exists("/usr/games/pgn-extract")) {
    const std::string out = RunText("/usr/games/pgn-extract -s -Wuci -w1000 --nocomments " + (home_ / "PLAYED.PGN").string() + " 2>&1");
    EXPECT_NE(out.find(moves), std::string::npos) << "pgn-extract reads the moves played: " << moves << "\n" << out;
  }

  // Quit (Alt+X and the Quit button): the game goes to LASTGAME.GAM.
  MoveTo(kRestX, kRestY);
  Key("alt+x");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ClickAt(kQuitX, kQuitY);
  ASSERT_TRUE(WaitForExit(15)) << "the program ended";
  const fs::path last = home_ / "DATAFILE" / "LASTGAME.GAM";
  ASSERT_TRUE(fs::exists(last));
  const std::string listing =
      RunText("CHESS_PLATFORM=headless " + std::string(CHESS_BIN_DIR) + "/chesstool gam " + last.string() + " 2>&1");
  std::string saved;
  {
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("Moves:", 0) == 0) {
        std::istringstream words(line.substr(6));
        std::string w;
        while (words >> w)
          if (w.back() != '.') saved += (saved.empty() ? "" : " ") + w;
      }
  }
  EXPECT_EQ(saved, moves) << listing;

  // Started again, the program shows the game where it ended.
  ASSERT_TRUE(StartChess());
  MoveTo(kRestX, kRestY);
  EXPECT_LT(BoardDifferences(WaitForBoard("restarted", final_board, 30), final_board, kViewMode), kBoardTolerance)
      << "the last game is back";
}

}  // namespace
