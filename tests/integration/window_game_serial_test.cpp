// A whole game in the real window, played the way a person plays it: under a virtual X server
// the real pointer (xdotool) drags and clicks pieces on the board of `chess`. A new game opens
// with a dragged pawn that the computer answers from its book; then an ending is opened from a
// PGN file in which every reply of the computer is forced (its king has one square each time),
// so the run is the same every time: a click-click, two take-backs, a promotion chosen in its
// form that mates. The mate is entered right after the take-backs, when the computer is not
// pondering on it. The game is saved as PGN through the file selector (pgn-extract reads it),
// the program quits (writing LASTGAME.GAM) and, started again, shows the game. Screenshots of the
// board are compared with boards drawn by `chesstool render`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/window_session.h"

namespace fs = std::filesystem;
using namespace window_test;

namespace {

constexpr int kViewMode = 1;
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
// White: king c2, pawns a7, b2, h5; Black: king a1, which can only go to a2 and back.
constexpr const char* kEndingFen = "8/P7/8/7P/8/8/1PK5/k7 w - - 0 1";
constexpr const char* kAfterH6 = "8/P7/7P/8/8/8/kPK5/8 w - - 1 2";
constexpr const char* kMate = "R7/8/8/7P/8/8/1PK5/k7 b - - 0 1";

// Board geometry of view mode 1: 40-pixel squares from (264, 16), White at the bottom.
int SquareX(const char* square) { return 264 + (square[0] - 'a') * 40 + 20; }
int SquareY(const char* square) { return 16 + ('8' - square[1]) * 40 + 20; }

// The file selector's OK button, the promotion form's Rook button, the quit form's Quit button.
constexpr int kSelectorOkX = 520, kSelectorOkY = 375;
constexpr int kPromoteRookX = 288, kPromoteRookY = 263;
constexpr int kQuitX = 272, kQuitY = 263;
// Board pixels that may differ from a rendered board (the pointer, antialiasing of nothing).
constexpr int kBoardTolerance = 200;

constexpr const char* kEndingPgn =
    "[Event \"Ending\"]\r\n[White \"Player1\"]\r\n[Black \"Computer\"]\r\n[Result \"*\"]\r\n"
    "[SetUp \"1\"]\r\n[FEN \"8/P7/8/7P/8/8/1PK5/k7 w - - 0 1\"]\r\n\r\n*\r\n";

class WindowGame : public WindowSession {
 protected:
  // Waits until the board shows `want`.
  Screen WaitForBoard(const std::string& name, const Screen& want, int seconds = 15) {
    MoveTo(kRestX, kRestY);
    return WaitFor(name, [&](const Screen& s) { return BoardDifferences(s, want, kViewMode) < kBoardTolerance; },
                   seconds);
  }
  void ExpectBoard(const std::string& name, const Screen& want, const char* what) {
    Screen s = WaitForBoard(name, want);
    EXPECT_LT(BoardDifferences(s, want, kViewMode), kBoardTolerance) << what;
  }
  void Drag(const char* from, const char* to) { DragFromTo(SquareX(from), SquareY(from), SquareX(to), SquareY(to)); }
  void ClickClick(const char* from, const char* to) {
    ClickAt(SquareX(from), SquareY(from));
    ClickAt(SquareX(to), SquareY(to));
  }
  // The file selector opened by a hot key (after the game header form, confirmed as it is, when
  // there is one): once it shows, a name typed, then OK.
  void SelectFile(const std::string& keys, const std::string& name, bool header_form = false) {
    MoveTo(kRestX, kRestY);
    const Screen before = Shot("before-" + name);
    Key(keys);
    Screen form;
    if (header_form) {
      form = ConfirmHeaderForm(before);
      ASSERT_TRUE(form.ok()) << "the game header form is open";
    }
    // The selector, not the bare board again once the header form is gone.
    const auto selector = [&](const Screen& s) {
      return SelectorChanged(s, before) && (!form.ok() || SelectorChanged(s, form));
    };
    Screen open = WaitFor("selector-" + name, selector, 15);
    ASSERT_TRUE(selector(open)) << "the file selector is open";
    Type(name);
    ClickAt(kSelectorOkX, kSelectorOkY);
  }
  static bool SelectorChanged(const Screen& s, const Screen& before) {
    return Differences(s, before, kSelectorOkX - 16, kSelectorOkY - 8, kSelectorOkX + 16, kSelectorOkY + 8) > 100;
  }
  bool WaitForFile(const fs::path& path, int seconds) {
    for (int i = 0; i < seconds * 4 && !fs::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return fs::exists(path) && fs::file_size(path) > 0;
  }
};

TEST_F(WindowGame, AWholeGameWithTheMouseSavedAndBackAfterARestart) {
  const Screen start = Render("expect-start", kStartFen, kViewMode);
  const Screen after_e4 = Render("expect-e4", kAfterE4, kViewMode);
  const Screen ending = Render("expect-ending", kEndingFen, kViewMode);
  const Screen after_h6 = Render("expect-h6", kAfterH6, kViewMode);
  const Screen mate = Render("expect-mate", kMate, kViewMode);
  ASSERT_TRUE(start.ok() && after_e4.ok() && ending.ok() && after_h6.ok() && mate.ok());
  {
    std::ofstream pgn(home_ / "END.PGN", std::ios::binary);
    pgn << kEndingPgn;
  }

  // Start-up ends with the start position; a new game.
  MoveTo(kRestX, kRestY);
  Screen main = WaitFor("main", [&](const Screen& s) {
    return BoardDifferences(s, start, kViewMode) < kBoardTolerance &&
           Report().find("Startup sequence completed") != std::string::npos;
  }, 30);
  ASSERT_LT(BoardDifferences(main, start, kViewMode), kBoardTolerance);
  Key("alt+n");
  ExpectBoard("new-game", start, "a new game");

  // A pawn dragged from e2 to e4; the computer answers from its book on Black's half.
  Drag("e2", "e4");
  MoveTo(kRestX, kRestY);  // the pointer off the board while the answer is awaited
  const int e4 = Differences(start, after_e4, 264, 16, 583, 335);
  Screen answered = WaitFor("e4-answered", [&](const Screen& s) {
    return Differences(s, after_e4, 264, 176, 583, 335) < 20 && Differences(s, after_e4, 264, 16, 583, 175) > 100;
  }, 20);
  EXPECT_GT(e4, 100);
  // White's half (ranks 1-4) as after 1.e4: no answer of Black reaches it.
  EXPECT_LT(Differences(answered, after_e4, 264, 176, 583, 335), 20) << "the pawn stands on e4";
  EXPECT_GT(Differences(answered, after_e4, 264, 16, 583, 175), 100) << "Black has answered";

  // The ending from a PGN file (Open game file, Alt+I).
  ASSERT_NO_FATAL_FAILURE(SelectFile("alt+i", "END.PGN"));
  ASSERT_LT(BoardDifferences(WaitForBoard("ending", ending), ending, kViewMode), kBoardTolerance)
      << "the ending is on the board";

  // Click-click: h5, then h6; the king's forced answer Ka2 slides in.
  ClickClick("h5", "h6");
  ExpectBoard("h6", after_h6, "1.h6 Ka2");
  // Two take-backs (Alt+T): back to the ending as it was loaded.
  Key("alt+t");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  Key("alt+t");
  ExpectBoard("taken-back", ending, "two plies taken back");

  // The pawn on a7 clicked, then a8: the promotion form asks; a rook mates.
  ClickClick("a7", "a8");
  Screen form = WaitFor("promotion-form", [&](const Screen& s) {
    return Differences(s, ending, kPromoteRookX - 20, kPromoteRookY - 6, kPromoteRookX + 20, kPromoteRookY + 6) > 100;
  }, 10);
  ASSERT_GT(Differences(form, ending, kPromoteRookX - 20, kPromoteRookY - 6, kPromoteRookX + 20, kPromoteRookY + 6), 100)
      << "the promotion form is open";
  ClickAt(kPromoteRookX, kPromoteRookY);
  ExpectBoard("mate", mate, "1.a8=R mate");
  Key("Return");  // the checkmate message

  // Saved as PGN through the file selector (Alt+P); pgn-extract reads it.
  ASSERT_NO_FATAL_FAILURE(SelectFile("alt+p", "MATE", true));
  ASSERT_TRUE(WaitForFile(home_ / "MATE.PGN", 10)) << "saved in the game directory";
  {
    std::ifstream in(home_ / "MATE.PGN", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("a8=R"), std::string::npos) << text;
    EXPECT_NE(text.find("[Result \"1-0\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("[FEN \"8/P7/8/7P/8/8/1PK5/k7 w - - 0 1\"]"), std::string::npos) << text;
  }
  if (fs::exists("/usr/games/pgn-extract")) {
    const std::string out = RunText("/usr/games/pgn-extract -s " + (home_ / "MATE.PGN").string() + " 2>&1; echo rc=$?");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    EXPECT_NE(out.find("a8=R"), std::string::npos) << out;
  }

  // Quit (Alt+X and the Quit button): the game goes to LASTGAME.GAM.
  MoveTo(kRestX, kRestY);
  Key("alt+x");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ClickAt(kQuitX, kQuitY);
  ASSERT_TRUE(WaitForExit(15)) << "the program ended";
  EXPECT_TRUE(fs::exists(home_ / "DATAFILE" / "LASTGAME.GAM"));

  // Started again, the program shows the game where it ended.
  ASSERT_TRUE(StartChess());
  ExpectBoard("restarted", mate, "the last game is back");
}

}  // namespace
