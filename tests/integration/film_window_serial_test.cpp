// The title films in a real window on a virtual X display: `chesstool-cd films` plays the
// generated CD tree's title sequence through the SDL backend (its sound on SDL's dummy audio
// device); the 320 x 200 picture fills the 640 x 480 window at twice its size between black
// bars, and the program ends by itself when the films and the sound are over. chess-cd shows
// the same film when it starts with its disc in the drive.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/window_session.h"

namespace {

using window_test::Screen;

// The board's light squares as the DAC shows them (6-bit 55, 51, 42).
bool light_square(const uint8_t* p) {
  return std::abs(p[0] - 221) <= 6 && std::abs(p[1] - 206) <= 6 && std::abs(p[2] - 170) <= 6;
}

int count_light(const Screen& s, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < window_test::kWidth; ++x) n += light_square(s.at(x, y));
  return n;
}

// The board of a film frame: light squares in the picture, black bars above and below it.
bool film_board_shown(const Screen& s) {
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < window_test::kWidth; ++x)
      if (s.at(x, y)[0] | s.at(x, y)[1] | s.at(x, y)[2]) return false;
  return count_light(s, 40, 440) > 20000;  // 32 squares of 44 x 44 pixels, less the pieces
}

class FilmWindow : public window_test::WindowSession {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
      if (!window_test::Have(tool)) GTEST_SKIP() << tool << " is not installed";
    dir_ = temp_.path();
    ASSERT_TRUE(StartXServer());
  }
  // Starts a program of CHESS_BIN_DIR in the window with the sound card set (SDL's dummy audio)
  // and `home` as its game directory, and waits for its window.
  void StartInWindow(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::string& cdrom = "") {
    chess_ = ::fork();
    if (chess_ == 0) {
      ::setenv("CHESS_PLATFORM", "sdl", 1);
      ::setenv("CHESS_WINDOW_SCALE", "1", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::setenv("BLASTER", "A220 I5 D1", 1);
      ::setenv("CHESS_HOME", home.c_str(), 1);
      if (!cdrom.empty()) ::setenv("CHESS_CDROM", cdrom.c_str(), 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string bin = std::string(CHESS_BIN_DIR) + "/" + program;
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
    for (int i = 0; i < 100 && window_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string out = window_test::RunText("xdotool search --pid " + std::to_string(chess_) + " 2>/dev/null");
      if (!out.empty()) window_ = out.substr(0, out.find('\n'));
    }
    ASSERT_FALSE(window_.empty()) << "no window";
  }
  const std::string cd_tree_ = std::string(CHESS_HOME_DIR) + "/../home-cd";
};

TEST_F(FilmWindow, TheTitleFilmShowsInTheWindowAndEnds) {
  ASSERT_NO_FATAL_FAILURE(StartInWindow("chesstool-cd", {"films", cd_tree_}, dir_.string()));
  Screen s = WaitFor("board", film_board_shown, 10);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(count_light(s, 440, 480), 0);  // the bar below the picture
  EXPECT_TRUE(WaitForExit(20));
}

// chess-cd itself, with its data on the disc (the CD tree as drive D:), starts with the title
// film in its window.
TEST_F(FilmWindow, ChessCdShowsItsTitleFilmAtStartUp) {
  const std::filesystem::path home = dir_ / "game";
  std::filesystem::create_directories(home);
  std::filesystem::copy(cd_tree_, home, std::filesystem::copy_options::recursive);
  for (const char* name : {"REPORT.TXT", "LASTGAME.GAM", "CHESS.INI"}) std::filesystem::remove(home / "DATAFILE" / name);
  {
    std::ofstream cfg(home / "DATAFILE" / "HARDWARE.CFG", std::ios::binary | std::ios::trunc);
    cfg.write("\x03\x00\x00", 3);  // drive D:, data on the disc, English
  }
  ASSERT_NO_FATAL_FAILURE(StartInWindow("chess-cd", {}, home.string(), cd_tree_));
  Screen s = WaitFor("title", film_board_shown, 15);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(count_light(s, 440, 480), 0);
}

}  // namespace
