// Two copies of `chess`, headless, each in its own fresh game directory, both reaching one link
// directory: driven by scripts through the menus, they connect, send a chat line each way and
// play twenty moves through the link; each then exports its game as PGN. The scripts keep in
// step through marks they note in files of the shared directory and through the link's own
// files; every wait is bounded, so a stuck program fails the test instead of hanging it (a
// program alone shows that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/png_image.h"
#include "support/run_program.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/font.h"
#include "ui/font_loader.h"
#include "ui/menu_bar.h"

namespace {

namespace fs = std::filesystem;
using test_support::IndexedImage;
using test_support::TempDir;

// Twenty moves of each side, typed on the keyboard in turn by the two programs' scripts.
constexpr char kLine[] =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
    "c6a5 b3c2 c7c5 d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 d2b3 a6a5 c1e3 a5a4 b3d2 c8d7 a1c1 c7b7 "
    "d2f1 e5d4 e3d4 c6d4 d1d4 f8c8";
constexpr char kWhiteChat[] = "Hello from the white board";
constexpr char kBlackChat[] = "Greetings back from black";

// Real-time limit of each wait for the other program, and of each whole run.
constexpr int kWaitMs = 60000;
constexpr int kRunSeconds = 300;
// Virtual time for the program to take what was typed or what arrived over the link: the input
// poll reads a key and looks at the link every tenth clock tick (about 0.55 s).
constexpr int kSettleMs = 1500;
// The pointer rests this long (virtual time) on each menu row.
constexpr char kMenuPause[] = "wait 300\n";
// Searches (the start-up speed test) count nodes as virtual time.
constexpr char kNodesPerMs[] = "50";

std::vector<std::string> line_moves() {
  std::istringstream in(kLine);
  std::vector<std::string> moves;
  for (std::string m; in >> m;) moves.push_back(m);
  return moves;
}

// The menu places as the program computes them: the same files, font and layout code.
const Menu* main_menus() {
  static const Menu* menus = [] {
    UseHeadlessScreen(BuiltHome());
    LoadDefaultFont();
    if (!main_menu_bar()) LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
    ActivateMenuBar();
    return main_menu_bar()->menus;
  }();
  return menus;
}

// The rows from a menu down to the item with `number` (a row of each menu level).
bool item_rows(const Menu& menu, int number, std::vector<int>* rows) {
  for (int row = 0; row < menu.item_count; ++row) {
    const MenuItem& item = menu.items[row];
    rows->push_back(row);
    if (item.number == number) return true;
    if (item.submenu && item_rows(*item.submenu, number, rows)) return true;
    rows->pop_back();
  }
  return false;
}

// Script lines that choose menu item `number`: the pointer to the bar title, down the rows of
// each level (a pause at each, as a hand makes, while the menu opens), a click on the item.
std::string choose_item(int number) {
  const Menu* menus = main_menus();
  for (const Menu* bar = menus; bar->title; ++bar) {
    std::vector<int> rows;
    if (bar->hidden || !item_rows(*bar, number, &rows)) continue;
    std::ostringstream script;
    script << "mouse " << bar->x + 8 << " 2 0\n" << kMenuPause;
    const Menu* menu = bar;
    for (size_t k = 0; k < rows.size(); ++k) {
      const int x = menu->x + 16, y = menu->y + 8 + 16 * rows[k] + 8;
      script << (k + 1 == rows.size() ? "click " : "mouse ") << x << " " << y
             << (k + 1 == rows.size() ? "\n" : " 0\n") << kMenuPause;
      menu = menu->items[rows[k]].submenu;
    }
    return script.str();
  }
  ADD_FAILURE() << "no menu item " << number;
  return {};
}

constexpr int kItemConnect = 96;
constexpr int kItemChat = 99;

struct Side {
  const char* colour;  // "white" or "black"
  TempDir home;
  fs::path marks;      // the marks this side notes (in the shared directory)
};

std::string wait_mark(const Side& other, const std::string& mark) {
  return "waittext " + std::to_string(kWaitMs) + " " + other.marks.string() + " " + mark + "\n";
}
std::string note_mark(const Side& self, const std::string& mark) {
  return "note " + self.marks.string() + " " + mark + "\n";
}
std::string settle() { return "wait " + std::to_string(kSettleMs) + "\n"; }

// The start of a run: start-up finished (its own log says so), then a moment.
std::string started(const Side& side) {
  return "waittext " + std::to_string(kWaitMs) + " " + (side.home.path() / "DATAFILE/REPORT.TXT").string() +
         " Startup sequence completed\n" + settle();
}

// Command 96 with LINK (a folder of each game directory that leads to the shared one).
std::string connect() { return choose_item(kItemConnect) + "text LINK\nkey Enter\n"; }

// The chat form with a line, then the mark that it went. The first key on the form's text area
// only starts its editor (Space here); Esc ends the typing, Enter sends.
std::string chat(const Side& self, const std::string& text, const std::string& mark) {
  return choose_item(kItemChat) + "key Space\ntext " + text + "\nkey Esc\nkey Enter\n" + settle() +
         note_mark(self, mark);
}

// The other program's chat arrives: its box is on the screen when the picture is taken, and a
// key closes it.
std::string read_chat(const Side& self, const Side& other, const std::string& mark) {
  return wait_mark(other, mark) + settle() + "png " + (self.home.path() / "chat.png").string() +
         "\nkey Enter\n";
}

// The mark a side notes after its move `number` ("<w3>" after White's third move).
std::string move_mark(bool white, size_t number) {
  return std::string("<") + (white ? "w" : "b") + std::to_string(number) + ">";
}

// This side's moves of the line, each typed once the other side's last move has arrived here.
std::string play_moves(const Side& self, const Side& other, bool white) {
  const std::vector<std::string> moves = line_moves();
  std::string script;
  for (size_t ply = white ? 0 : 1; ply < moves.size(); ply += 2) {
    const size_t number = ply / 2 + 1;
    if (ply > 0) script += wait_mark(other, move_mark(!white, white ? number - 1 : number)) + settle();
    script += "text " + moves[ply] + "\n" + settle() + note_mark(self, move_mark(white, number));
  }
  return script;
}

// Game, Export, Save as PGN (Alt+P) as GAME, once the last move is here (the game header form
// first, confirmed as it is); then both quit once both have saved.
std::string export_and_quit(const Side& self, const Side& other, bool white) {
  std::string script;
  if (white) script += wait_mark(other, move_mark(false, line_moves().size() / 2)) + settle();
  script += "key Alt+P\n" + settle() + "key Enter\n" + settle() + "text GAME\nkey Enter\n" + settle() +
            note_mark(self, "<saved>");
  return script + wait_mark(other, "<saved>") + "quit\n";
}

std::string wait_file(const char* step, const fs::path& file) {
  return std::string(step) + " " + std::to_string(kWaitMs) + " " + file.string() + "\n";
}

// The first program: its own record file KVT000.TMP is made when it connects and deleted by
// the answering program as the last step of the rendezvous; then a key closes the box that
// names the partner.
std::string white_script(const Side& w, const Side& b, const fs::path& shared) {
  const fs::path own = shared / "KVT000.TMP";
  return started(w) + connect() + wait_file("waitfile", own) + wait_file("waitgone", own) + settle() +
         "key Enter\n" + wait_mark(b, "<connected>") + chat(w, kWhiteChat, "<chat-white>") +
         read_chat(w, b, "<chat-black>") + play_moves(w, b, true) + export_and_quit(w, b, true);
}

// The answering program: it starts once the rendezvous is offered and is connected when it
// has deleted the first program's file.
std::string black_script(const Side& w, const Side& b, const fs::path& shared) {
  return started(b) + wait_file("waitfile", shared / "TEMP.TMP") + connect() +
         wait_file("waitgone", shared / "KVT000.TMP") + settle() + "key Enter\n" + note_mark(b, "<connected>") +
         read_chat(b, w, "<chat-white>") + chat(b, kBlackChat, "<chat-black>") + play_moves(b, w, false) +
         export_and_quit(b, w, false);
}

// A fresh installation of the built game directory with LINK leading to the shared folder.
void install(const Side& side, const fs::path& shared) {
  fs::copy(BuiltHome(), side.home.path(), fs::copy_options::recursive);
  for (const char* name : {"REPORT.TXT", "LASTGAME.GAM", "CHESS.INI"})
    fs::remove(side.home.path() / "DATAFILE" / name);
  for (const auto& entry : fs::directory_iterator(side.home.path()))
    if (entry.is_regular_file()) fs::remove(entry.path());
  fs::create_directory_symlink(shared, side.home.path() / "LINK");
}

test_support::ProgramResult run(const Side& side, const std::string& script) {
  side.home.write("script.txt", script);
  return test_support::run_program(
      "chess", {"/no_3d"},
      {{"CHESS_HOME", side.home.path().string()},
       {"CHESS_SCRIPT", (side.home.path() / "script.txt").string()},
       {"CHESS_NODES_PER_MS", kNodesPerMs}},
      kRunSeconds);
}

// The PGN file a program saved as GAME somewhere in its game directory.
std::optional<fs::path> saved_pgn(const Side& side) {
  for (const auto& entry : fs::recursive_directory_iterator(side.home.path())) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name == "GAME.PGN" && entry.is_regular_file()) return entry.path();
  }
  return std::nullopt;
}

// The game text after the tags.
std::string movetext(const std::string& pgn) {
  const size_t at = pgn.find("\n1.");
  return at == std::string::npos ? std::string() : pgn.substr(at);
}

// Whether `text` stands on the screen in the program's font: somewhere every pixel of its
// letters has one colour that most pixels around them do not have.
bool shows_text(const IndexedImage& screen, const std::string& text) {
  if (!screen.ok()) return false;
  static const bool started = (StartBoardScreen(), true);
  (void)started;
  for (int fixed = 0; fixed <= 1; ++fixed) {
    fixed_width_text = uint8_t(fixed);
    const int width = TextPixelWidth(text.c_str());
    DrawTextField(0, 100, text.c_str(), width, 15, 0);
    std::vector<std::pair<int, int>> ink, paper;
    for (int y = 0; y < kLineBufferRows; ++y)
      for (int x = 0; x < width; ++x)
        (platform::framebuffer()[(100 + y) * platform::pitch() + x] == 15 ? ink : paper).push_back({x, y});
    for (int y0 = 0; y0 + kLineBufferRows <= screen.height; ++y0)
      for (int x0 = 0; x0 + width <= screen.width; ++x0) {
        const uint8_t colour = screen.at(x0 + ink[0].first, y0 + ink[0].second);
        bool all = true;
        for (auto [x, y] : ink)
          if (screen.at(x0 + x, y0 + y) != colour) {
            all = false;
            break;
          }
        if (!all) continue;
        size_t same = 0;
        for (auto [x, y] : paper) same += screen.at(x0 + x, y0 + y) == colour;
        if (same * 2 < paper.size()) return true;
      }
  }
  return false;
}

}  // namespace

TEST(LinkChessProgramsOracle, TwoProgramsConnectChatAndPlayTwentyMoves) {
  TempDir shared;
  Side white{"white", {}, shared.path() / "white-marks.txt"};
  Side black{"black", {}, shared.path() / "black-marks.txt"};
  install(white, shared.path());
  install(black, shared.path());
  // CHESS_KEEP_SHOTS keeps the directories (scripts, pictures, saved games) to look at.
  if (std::getenv("CHESS_KEEP_SHOTS")) {
    for (TempDir* dir : {&shared, &white.home, &black.home}) dir->keep();
    std::printf("link test directories: %s %s %s\n", shared.path().c_str(), white.home.path().c_str(),
                black.home.path().c_str());
  }
  const std::string white_text = white_script(white, black, shared.path());
  const std::string black_text = black_script(white, black, shared.path());
  auto w_run = std::async(std::launch::async, run, std::cref(white), white_text);
  auto b_run = std::async(std::launch::async, run, std::cref(black), black_text);
  const auto w = w_run.get();
  const auto b = b_run.get();
  for (const auto* r : {&w, &b}) {
    EXPECT_EQ(r->exit_code, 0) << r->out << r->err;
    EXPECT_EQ(r->err.find("gave up"), std::string::npos) << r->err;
  }
  EXPECT_NE(shared.read("white-marks.txt").find("<saved>"), std::string::npos) << shared.read("white-marks.txt");
  EXPECT_NE(shared.read("black-marks.txt").find("<saved>"), std::string::npos) << shared.read("black-marks.txt");

  // Each side saw the other's chat line (and its own is not what it saw).
  const IndexedImage white_screen = test_support::ReadIndexedPng(white.home.path() / "chat.png");
  const IndexedImage black_screen = test_support::ReadIndexedPng(black.home.path() / "chat.png");
  EXPECT_TRUE(shows_text(white_screen, kBlackChat));
  EXPECT_TRUE(shows_text(black_screen, kWhiteChat));
  EXPECT_FALSE(shows_text(white_screen, kWhiteChat));
  EXPECT_FALSE(shows_text(black_screen, kBlackChat));

  const auto white_pgn = saved_pgn(white);
  const auto black_pgn = saved_pgn(black);
  ASSERT_TRUE(white_pgn && black_pgn) << "both programs saved GAME.PGN";
  const std::string white_game = white.home.read(fs::relative(*white_pgn, white.home.path()).string());
  const std::string black_game = black.home.read(fs::relative(*black_pgn, black.home.path()).string());
  ASSERT_FALSE(movetext(white_game).empty()) << white_game;
  EXPECT_EQ(movetext(white_game), movetext(black_game));
  EXPECT_NE(white_game.find("20. "), std::string::npos) << white_game;
  EXPECT_NE(white_game.find("Rfc8"), std::string::npos) << white_game;
  if (!fs::exists(test_support::kPgnExtract)) GTEST_SKIP() << test_support::kPgnExtract << " is not installed";
  for (const auto& [side, pgn] : {std::pair{&white, *white_pgn}, std::pair{&black, *black_pgn}}) {
    const fs::path checked = side->home.path() / "checked.pgn";
    const std::string log = test_support::run_pgn_extract("-s -o " + checked.string() + " " + pgn.string());
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("llegal"), std::string::npos) << log;
    EXPECT_NE(side->home.read("checked.pgn").find("Rfc8"), std::string::npos) << side->colour;
  }
}

// No other program comes: the wait for it ends at its limit, the program leaves the link
// unmade (the rendezvous and its own record file removed) and quits instead of hanging.
TEST(LinkChessProgramsOracle, AProgramWhosePeerNeverComesGivesUpAndLeavesNothing) {
  TempDir shared;
  Side white{"white", {}, shared.path() / "white-marks.txt"};
  install(white, shared.path());
  const std::string own = (shared.path() / "KVT000.TMP").string();
  const auto r = run(white, started(white) + connect() + "waitfile " + std::to_string(kWaitMs) + " " + own +
                                "\nwaitgone 1500 " + own + "\nkey Enter\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("gave up after 1500 ms waiting for " + own), std::string::npos) << r.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(shared.path())) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}
