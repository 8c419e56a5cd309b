// The program in a real window under a virtual X server, driven the way a person does: the real
// pointer and keyboard through xdotool, screenshots of the window (ImageMagick) compared with
// screens drawn by `chesstool render`. Tests derive their fixture from WindowSession; it skips
// when Xvfb, xdotool or ImageMagick is missing.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_game_dir.h"

namespace window_test {

constexpr int kWidth = 640, kHeight = 480;
// Where the pointer rests while screenshots are compared (outside the board of every layout).
constexpr int kRestX = 4, kRestY = 300;

bool Have(const char* tool);
std::string RunText(const std::string& command);

struct Screen {
  std::vector<uint8_t> rgb;
  bool ok() const { return rgb.size() == size_t(kWidth * kHeight * 3); }
  const uint8_t* at(int x, int y) const { return &rgb[size_t(y * kWidth + x) * 3]; }
};

Screen ReadPng(const std::filesystem::path& png);
bool SameColour(const uint8_t* a, const uint8_t* b);
// Pixels of the rectangle that differ, outside the square around the resting pointer.
int Differences(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1);
// Differences inside the board panel of a view mode (below the menu bar).
int BoardDifferences(const Screen& a, const Screen& b, int mode);

class WindowSession : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Called with the fresh game directory before the program first starts.
  virtual void PrepareHome() {}

  bool StartXServer();
  // Starts `chess` in the game directory; false when no window shows.
  bool StartChess();
  // Waits up to `seconds` for the program to end; true when it did.
  bool WaitForExit(int seconds);

  void Xdo(const std::string& args);
  void MoveTo(int x, int y);
  void ClickAt(int x, int y);
  // Press at one point, move with the button held, release at another.
  void DragFromTo(int x0, int y0, int x1, int y1);
  void Key(const std::string& keys);
  void Type(const std::string& text);

  Screen Shot(const std::string& name);
  // The window's pixels now, quickly (xwd, nothing written to disk): fast enough to see the
  // frames of a piece's slide. Not ok() when the grab failed.
  Screen Grab();
  // Screenshots until the condition holds (at most `seconds`).
  Screen WaitFor(const std::string& name, const std::function<bool(const Screen&)>& done, int seconds);
  // The game header form the PGN save opens before its file selector: waits until it shows over
  // `before`, confirms it with Return and gives the screen with the form (not ok() when it did
  // not open).
  Screen ConfirmHeaderForm(const Screen& before);
  // The board alone for a FEN as `chesstool render` draws it on the plain board.
  Screen Render(const std::string& name, const std::string& fen, int view_mode);
  std::string Report() const;

  // Set by a fixture's constructor to start `chess` with its 3D sets; otherwise it starts with
  // "/no_3d", so that a fresh installation opens in the 2D view (mode 1).
  bool three_d_ = false;
  test_support::TempDir temp_;
  std::filesystem::path dir_, home_;
  pid_t xvfb_ = -1, chess_ = -1;
  std::string window_;
};

}  // namespace window_test
