// The title films in a real window on a virtual X display: `chesstool-cd films` plays the
// generated CD tree's title sequence through the SDL backend (its sound on SDL's dummy audio
// device); the 320 x 200 picture fills the 640 x 480 window at twice its size between black
// bars, and the program ends by itself when the films and the sound are over.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

class FilmWindow : public window_test::WindowSession {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
      if (!window_test::Have(tool)) GTEST_SKIP() << tool << " is not installed";
    dir_ = temp_.path();
    ASSERT_TRUE(StartXServer());
    chess_ = ::fork();
    if (chess_ == 0) {
      ::setenv("CHESS_PLATFORM", "sdl", 1);
      ::setenv("CHESS_WINDOW_SCALE", "1", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::setenv("BLASTER", "A220 I5 D1", 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string bin = std::string(CHESS_BIN_DIR) + "/chesstool-cd";
      const std::string cd = std::string(CHESS_HOME_DIR) + "/../home-cd";
      ::execl(bin.c_str(), "chesstool-cd", "films", cd.c_str(), nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 100 && window_.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string out = window_test::RunText("xdotool search --pid " + std::to_string(chess_) + " 2>/dev/null");
      if (!out.empty()) window_ = out.substr(0, out.find('\n'));
    }
    ASSERT_FALSE(window_.empty()) << "no window";
  }
};

TEST_F(FilmWindow, TheTitleFilmShowsInTheWindowAndEnds) {
  Screen s = WaitFor("board", [](const Screen& shot) { return count_light(shot, 40, 440) > 20000; }, 10);
  ASSERT_TRUE(s.ok());
  EXPECT_GT(count_light(s, 40, 440), 20000);  // 32 squares of 44 x 44 pixels, less the pieces
  EXPECT_EQ(count_light(s, 0, 40), 0);          // the bars above and below the picture
  EXPECT_EQ(count_light(s, 440, 480), 0);
  EXPECT_TRUE(WaitForExit(20));
}

}  // namespace
