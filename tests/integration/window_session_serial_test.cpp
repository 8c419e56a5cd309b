// The program in a real window driven the way a person does: under a virtual X server it
// starts `chess`, moves and clicks the real pointer (xdotool) to open menus and pick items, types
// a move on the keyboard, saves the game through the file selector and loads it again, and
// compares screenshots of the window with screens drawn by `chesstool render`. Skipped when Xvfb, xdotool or ImageMagick is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/font_loader.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
// Where the pointer rests while screenshots are compared (outside the board of every layout).
constexpr int kRestX = 4, kRestY = 300;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string run_text(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

struct Screen {
  std::vector<uint8_t> rgb;
  bool ok() const { return rgb.size() == size_t(kWidth * kHeight * 3); }
  const uint8_t* at(int x, int y) const { return &rgb[size_t(y * kWidth + x) * 3]; }
};

Screen read_png(const fs::path& png) {
  const fs::path raw = fs::path(png).replace_extension(".rgb");
  Screen s;
  if (std::system(("convert " + png.string() + " -depth 8 rgb:" + raw.string() + " 2>/dev/null").c_str()) != 0)
    return s;
  std::ifstream in(raw, std::ios::binary);
  s.rgb.assign(std::istreambuf_iterator<char>(in), {});
  return s;
}

bool same_colour(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 8) return false;
  return true;
}

// Pixels of the rectangle that differ, outside the square around the resting pointer.
int differences(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (std::abs(x - kRestX) < 24 && std::abs(y - kRestY) < 24) continue;
      if (!same_colour(a.at(x, y), b.at(x, y))) ++n;
    }
  return n;
}

// Differences inside the board panel of a view mode (below the menu bar): the rendered
// pictures show the board alone, the window also its information panels.
int board_differences(const Screen& a, const Screen& b, int mode) {
  const Rect& r = screen_layouts[mode].rects[kPanelBoard];
  return differences(a, b, r.x1, std::max<int>(24, r.y1), r.x2, std::min<int>(479, r.y2));
}

// The OK button of the file selector form.
constexpr int kSelectorOkX = 520, kSelectorOkY = 375;

// Pixels where the two expected screens differ (the squares e2 and e4) that the screenshot
// does not show as `want` shows them.
int squares_wrong(const Screen& s, const Screen& a, const Screen& b, const Screen& want) {
  int wrong = 0;
  for (int y = 24; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!same_colour(a.at(x, y), b.at(x, y)) && !same_colour(s.at(x, y), want.at(x, y))) ++wrong;
  return wrong;
}

// Where the menus of the main bar open: loaded here as the program loads them.
struct MenuPlaces {
  int title_x[8] = {};
  const Menu* menus = nullptr;
};

class WindowSession : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
      if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    dir_ = temp_.path();
    home_ = dir_ / "home";
    fs::copy(BuiltHome(), home_, fs::copy_options::recursive);
    // A fresh installation: no log, no last game, no profiles from an earlier run.
    for (const char* name : {"REPORT.TXT", "LASTGAME.GAM", "CHESS.INI"}) fs::remove(home_ / "DATAFILE" / name);
    ASSERT_TRUE(start_x_server());
    ASSERT_TRUE(start_chess());
  }
  void TearDown() override {
    if (chess_ > 0) {
      ::kill(chess_, SIGTERM);
      ::waitpid(chess_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
    if (std::getenv("CHESS_KEEP_SHOTS")) temp_.keep();
  }

  bool start_x_server() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }

  bool start_chess() {
    chess_ = ::fork();
    if (chess_ == 0) {
      ::setenv("CHESS_PLATFORM", "sdl", 1);
      ::setenv("CHESS_HOME", home_.c_str(), 1);
      ::setenv("CHESS_WINDOW_SCALE", "1", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (::chdir(home_.c_str()) != 0) ::_exit(126);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string bin = std::string(CHESS_BIN_DIR) + "/chess";
      ::execl(bin.c_str(), "chess", nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 100 && window_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::string out = run_text("xdotool search --pid " + std::to_string(chess_) + " 2>/dev/null");
      if (!out.empty()) window_ = out.substr(0, out.find('\n'));
    }
    return !window_.empty();
  }

  void xdo(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
  }
  void move_to(int x, int y) {
    xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  void click_at(int x, int y) {
    move_to(x, y);
    xdo("click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }

  Screen shot(const std::string& name) {
    const fs::path png = dir_ / (name + ".png");
    if (std::system(("import -window " + window_ + " png:" + png.string() + " 2>/dev/null").c_str()) != 0)
      return {};
    return read_png(png);
  }
  // Screenshots until the condition holds (at most `seconds`).
  Screen wait_for(const std::string& name, const std::function<bool(const Screen&)>& done, int seconds) {
    Screen s;
    for (int i = 0; i < seconds * 4; ++i) {
      s = shot(name);
      if (s.ok() && done(s)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return s;
  }

  Screen render(const std::string& name, const char* fen, int view_mode) {
    const fs::path png = dir_ / (name + ".png");
    const std::string command = "CHESS_PLATFORM=headless " + std::string(CHESS_BIN_DIR) + "/chesstool render '" +
                                fen + "' --view-mode " + std::to_string(view_mode) + " --plain --out " +
                                png.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return read_png(png);
  }

  std::string report() const {
    std::ifstream in(home_ / "DATAFILE" / "REPORT.TXT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::TempDir temp_;
  fs::path dir_, home_;
  pid_t xvfb_ = -1, chess_ = -1;
  std::string window_;
};

// The menu places as the program computes them: the same files, font and layout code.
const Menu* main_menus() {
  UseHeadlessScreen(BuiltHome());
  LoadDefaultFont();
  if (!main_menu_bar()) LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
  ActivateMenuBar();
  return main_menu_bar()->menus;
}

// The centre of row `row` of a menu (rows 16 pixels high, 8 pixels inside the frame).
int row_y(const Menu& menu, int row) { return menu.y + 8 + row * 16 + 8; }

TEST_F(WindowSession, MenusAndATypedMoveInTheRealWindow) {
  const Menu* menus = main_menus();
  const Menu& game = menus[0];
  const Menu& display = menus[2];
  ASSERT_STREQ(game.title, "Game");
  ASSERT_STREQ(display.title, "Display");

  const Screen start_view1 = render("expect-start-1", kStartFen, 1);
  const Screen start_view2 = render("expect-start-2", kStartFen, 2);
  const Screen e4_view2 = render("expect-e4-2", kAfterE4, 2);
  ASSERT_TRUE(start_view1.ok() && start_view2.ok() && e4_view2.ok());

  // The main screen: the board of view 1 as rendered, the menu bar over the top rows.
  move_to(kRestX, kRestY);
  const uint8_t* texture = start_view1.at(600, 8);
  // The screen shows before start-up ends (the engine's speed is measured last): wait for both.
  Screen main = wait_for("main", [&](const Screen& s) {
    return !same_colour(s.at(600, 8), texture) && board_differences(s, start_view1, 1) < 200 &&
           report().find("Startup sequence completed") != std::string::npos;
  }, 30);
  ASSERT_TRUE(main.ok());
  EXPECT_LT(board_differences(main, start_view1, 1), 200) << "the board of view 1";
  const uint8_t* bar = main.at(600, 8);
  EXPECT_FALSE(same_colour(bar, texture)) << "the menu bar";
  EXPECT_NE(report().find("Startup sequence completed"), std::string::npos);

  // The pointer on a title opens its menu; a click on the first item starts a new game.
  const int new_game_y = row_y(game, 0);
  move_to(game.x + 8, 2);
  move_to(game.x + 16, new_game_y);
  Screen open = shot("game-menu");
  ASSERT_TRUE(open.ok());
  EXPECT_TRUE(same_colour(open.at(game.x + 4, new_game_y + 20), bar)) << "the pull-down is drawn";
  xdo("click 1");
  move_to(kRestX, kRestY);
  Screen after_new = wait_for("new-game", [&](const Screen& s) {
    return board_differences(s, start_view1, 1) < 200;
  }, 10);
  EXPECT_LT(board_differences(after_new, start_view1, 1), 200) << "the menu closed, a new game";

  // Display, Screen layout, Board and search: view mode 2.
  const MenuItem& layout = display.items[2];
  ASSERT_NE(layout.submenu, nullptr);
  move_to(display.x + 8, 2);
  move_to(display.x + 16, row_y(display, 2));
  const Menu& modes = *layout.submenu;
  move_to(modes.x + 16, row_y(modes, 1));
  xdo("click 1");
  move_to(kRestX, kRestY);
  Screen view2 = wait_for("view-2", [&](const Screen& s) {
    return board_differences(s, start_view2, 2) < 200;
  }, 10);
  EXPECT_LT(board_differences(view2, start_view2, 2), 200) << "the board of view 2";

  // A move typed on the keyboard: e2 and e4 as rendered after 1.e4 (no reply can reach them).
  xdo("type --delay 80 e2e4");
  Screen moved = wait_for("e2e4", [&](const Screen& s) {
    int wrong = 0;
    for (int y = 24; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (!same_colour(start_view2.at(x, y), e4_view2.at(x, y)) && !same_colour(s.at(x, y), e4_view2.at(x, y)))
          ++wrong;
    return wrong < 20;
  }, 10);
  int changed = 0, wrong = 0;
  for (int y = 24; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (!same_colour(start_view2.at(x, y), e4_view2.at(x, y))) {
        ++changed;
        if (!same_colour(moved.at(x, y), e4_view2.at(x, y))) ++wrong;
      }
  EXPECT_GT(changed, 100);
  EXPECT_LT(wrong, 20) << "the pawn stands on e4";

  // Saved through the file selector: Game, Save game..., a name typed, OK.
  move_to(game.x + 8, 2);
  move_to(game.x + 16, row_y(game, 2));
  xdo("click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  xdo("type --delay 60 MYGAME");
  click_at(kSelectorOkX, kSelectorOkY);
  for (int i = 0; i < 40 && !fs::exists(home_ / "MYGAME.GAM"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_TRUE(fs::exists(home_ / "MYGAME.GAM")) << "saved in the game directory";

  // Home steps back to the start; loading the file brings 1.e4 back.
  move_to(kRestX, kRestY);
  xdo("key Home");
  Screen at_start = wait_for("home", [&](const Screen& s) { return squares_wrong(s, start_view2, e4_view2, start_view2) < 20; }, 10);
  EXPECT_LT(squares_wrong(at_start, start_view2, e4_view2, start_view2), 20) << "back at the start";
  move_to(game.x + 8, 2);
  move_to(game.x + 16, row_y(game, 1));
  xdo("click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  xdo("type --delay 60 MYGAME");
  click_at(kSelectorOkX, kSelectorOkY);
  move_to(kRestX, kRestY);
  Screen loaded = wait_for("loaded", [&](const Screen& s) { return squares_wrong(s, start_view2, e4_view2, e4_view2) < 20; }, 10);
  EXPECT_LT(squares_wrong(loaded, start_view2, e4_view2, e4_view2), 20) << "the loaded game";
}

}  // namespace
