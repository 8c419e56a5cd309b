/*
 * Copies the built game directory into a temporary one, starts Xvfb and then `chess` with SDL on
 * that display, finds its window with xdotool and drives it with xdotool commands. Screens come
 * either from import as PNG, turned into raw RGB by convert, or from xwd, decoded here without
 * touching the disk. They are compared pixel by pixel with a small tolerance per channel, leaving
 * out the square around the resting pointer. SetUp runs in a fixed order: copy and clean the home,
 * PrepareHome, the X server, then `chess`; TearDown stops `chess` before the X server.
 */
#include "support/window_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/ui_harness.h"
#include "ui/layout.h"

namespace fs = std::filesystem;

namespace window_test {

bool Have(const char* tool) {
  // command -v exits with 0 only when the tool is found.
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunText(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

Screen ReadPng(const fs::path& png) {
  // The raw file goes beside the PNG; the path is copied because replace_extension changes its
  // object.
  const fs::path raw = fs::path(png).replace_extension(".rgb");
  Screen s;
  // A failed conversion gives an empty Screen, and so does an image of any other size once ok()
  // checks the byte count.
  if (std::system(("convert " + png.string() + " -depth 8 rgb:" + raw.string() + " 2>/dev/null").c_str()) != 0)
    return s;
  std::ifstream in(raw, std::ios::binary);
  s.rgb.assign(std::istreambuf_iterator<char>(in), {});
  return s;
}

bool SameColour(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 8) return false;
  return true;
}

int Differences(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1) {
  // A missing screen counts as every pixel different (307200), so any threshold test fails.
  if (!a.ok() || !b.ok()) return kWidth * kHeight;
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // The skipped square runs from -23 to +23 around the rest point.
      if (std::abs(x - kRestX) < 24 && std::abs(y - kRestY) < 24) continue;
      if (!SameColour(a.at(x, y), b.at(x, y))) ++n;
    }
  return n;
}

int BoardDifferences(const Screen& a, const Screen& b, int mode) {
  const Rect& r = screen_layouts[mode].rects[kPanelBoard];
  // The rectangle's edges are inclusive; y is clamped to 24..479 to leave out the menu bar, and x
  // is not clamped.
  return Differences(a, b, r.x1, std::max<int>(24, r.y1), r.x2, std::min<int>(479, r.y2));
}

void WindowSession::SetUp() {
  for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
  dir_ = temp_.path();
  home_ = dir_ / "home";
  // The copy creates `home_`, which does not exist yet.
  fs::copy(BuiltHome(), home_, fs::copy_options::recursive);
  // A fresh installation: no log, no last game, no profiles from an earlier run, and no file
  // beside the install tree's folders (other tests may leave pictures in the built one).
  for (const char* name : {"REPORT.TXT", "LASTGAME.GAM", "CHESS.INI"}) fs::remove(home_ / "DATAFILE" / name);
  // Only regular files directly in the home are removed; its folders stay.
  for (const auto& entry : fs::directory_iterator(home_))
    if (entry.is_regular_file()) fs::remove(entry.path());
  // PrepareHome runs before the first start, so files it writes are there when `chess` reads the
  // home.
  ASSERT_NO_FATAL_FAILURE(PrepareHome());
  ASSERT_TRUE(StartXServer());
  ASSERT_TRUE(StartChess());
}

void WindowSession::TearDown() {
  // `chess` is stopped first, while its display still exists; each stopped process is reaped.
  // After WaitForExit, chess_ is -1 and this step is skipped.
  if (chess_ > 0) {
    ::kill(chess_, SIGTERM);
    ::waitpid(chess_, nullptr, 0);
  }
  if (xvfb_ > 0) {
    ::kill(xvfb_, SIGTERM);
    ::waitpid(xvfb_, nullptr, 0);
  }
  // When the variable is set, the temporary directory and its screenshots stay after the test.
  if (std::getenv("CHESS_KEEP_SHOTS")) temp_.keep();
}

bool WindowSession::StartXServer() {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  xvfb_ = ::fork();
  if (xvfb_ == 0) {
    ::close(fds[0]);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             nullptr);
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

bool WindowSession::StartChess() {
  window_.clear();
  chess_ = ::fork();
  if (chess_ == 0) {
    ::setenv("CHESS_PLATFORM", "sdl", 1);
    ::setenv("CHESS_HOME", home_.c_str(), 1);
    ::setenv("CHESS_WINDOW_SCALE", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Exit code 126 tells a failed chdir apart from a failed exec (127).
    if (::chdir(home_.c_str()) != 0) ::_exit(126);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string bin = std::string(CHESS_BIN_DIR) + "/chess";
    if (three_d_)
      ::execl(bin.c_str(), "chess", nullptr);
    else
      ::execl(bin.c_str(), "chess", "/no_3d", nullptr);
    ::_exit(127);
  }
  // Up to 100 tries 200 ms apart (about 20 s); the first window id printed is kept.
  for (int i = 0; i < 100 && window_.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string out = RunText("xdotool search --pid " + std::to_string(chess_) + " 2>/dev/null");
    if (!out.empty()) window_ = out.substr(0, out.find('\n'));
  }
  return !window_.empty();
}

bool WindowSession::WaitForExit(int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    // waitpid with WNOHANG returns the pid only once the child is reaped; chess_ becomes -1 so
    // TearDown does not signal a reaped pid.
    if (::waitpid(chess_, nullptr, WNOHANG) == chess_) {
      chess_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void WindowSession::Xdo(const std::string& args) {
  ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

void WindowSession::MoveTo(int x, int y) {
  Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  // Each pause gives the program time to handle the event before the next one.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void WindowSession::ClickAt(int x, int y) {
  MoveTo(x, y);
  Xdo("click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void WindowSession::DragFromTo(int x0, int y0, int x1, int y1) {
  MoveTo(x0, y0);
  Xdo("mousedown 1");
  // A pause after the press, before any motion, so the press is handled first.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Through the middle, so the piece is seen travelling.
  MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
  MoveTo(x1, y1);
  Xdo("mouseup 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

void WindowSession::Key(const std::string& keys) {
  Xdo("key " + keys);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void WindowSession::Type(const std::string& text) { Xdo("type --delay 60 " + text); }

Screen WindowSession::Shot(const std::string& name) {
  const fs::path png = dir_ / (name + ".png");
  // A failed capture gives an empty Screen.
  if (std::system(("import -window " + window_ + " png:" + png.string() + " 2>/dev/null").c_str()) != 0) return {};
  return ReadPng(png);
}

namespace {

// X window dumps: a header of 25 big-endian 32-bit fields (then the window name up to the
// header's size), the colour entries (12 bytes each), then the rows of pixels.
enum XwdField {
  // Indices of 32-bit words in the header, not byte offsets.
  kXwdHeaderSize = 0, kXwdWidth = 4, kXwdHeight = 5, kXwdByteOrder = 7, kXwdBitsPerPixel = 11,
  kXwdBytesPerLine = 12, kXwdRedMask = 14, kXwdGreenMask = 15, kXwdBlueMask = 16, kXwdColours = 19,
  kXwdFieldCount = 25,
};
constexpr size_t kXwdColourSize = 12;

uint32_t big_endian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint8_t channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  // The masked value is shifted down and scaled to 0-255: with mask 0xF800 the value 31 gives 255;
  // with mask 0xFF0000 the value 0x80 gives 128.
  const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
  const uint32_t top = mask >> std::countr_zero(mask);
  return uint8_t(value * 255 / top);
}

Screen decode_xwd(const std::vector<uint8_t>& data) {
  Screen s;
  // Data too short for the header gives an empty Screen.
  if (data.size() < kXwdFieldCount * 4) return s;
  uint32_t f[kXwdFieldCount];
  for (int i = 0; i < kXwdFieldCount; ++i) f[i] = big_endian(&data[size_t(i) * 4]);
  const uint32_t bytes = f[kXwdBitsPerPixel] / 8;
  // Pixel rows start after the header (whose size includes the window name) and the colour
  // entries.
  const size_t start = size_t(f[kXwdHeaderSize]) + size_t(f[kXwdColours]) * kXwdColourSize;
  // A larger window is accepted and only its top-left 640 x 480 pixels are read; 3 and 4 bytes per
  // pixel are the only depths handled.
  if (f[kXwdWidth] < uint32_t(kWidth) || f[kXwdHeight] < uint32_t(kHeight) || (bytes != 3 && bytes != 4) ||
      data.size() < start + size_t(f[kXwdBytesPerLine]) * kHeight)
    return s;
  s.rgb.resize(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &data[start + size_t(y) * f[kXwdBytesPerLine] + size_t(x) * bytes];
      uint32_t pixel = 0;
      for (uint32_t b = 0; b < bytes; ++b)
        pixel |= f[kXwdByteOrder] == 0 ? uint32_t(p[b]) << (8 * b) : uint32_t(p[b]) << (8 * (bytes - 1 - b));
      uint8_t* out = &s.rgb[(size_t(y) * kWidth + x) * 3];
      out[0] = channel(pixel, f[kXwdRedMask]);
      out[1] = channel(pixel, f[kXwdGreenMask]);
      out[2] = channel(pixel, f[kXwdBlueMask]);
    }
  return s;
}

}  // namespace

Screen WindowSession::Grab() {
  std::vector<uint8_t> data;
  if (FILE* p = popen(("xwd -silent -id " + window_ + " 2>/dev/null").c_str(), "r")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) data.insert(data.end(), buf, buf + n);
    pclose(p);
  }
  return decode_xwd(data);
}

Screen WindowSession::WaitFor(const std::string& name, const std::function<bool(const Screen&)>& done, int seconds) {
  Screen s;
  // About four tries a second, each also taking the time of a screenshot; the last shot comes back
  // even when the condition never held, so callers check it.
  for (int i = 0; i < seconds * 4; ++i) {
    s = Shot(name);
    if (s.ok() && done(s)) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return s;
}

Screen WindowSession::ConfirmHeaderForm(const Screen& before) {
  // The form is a box in the middle of the screen: many pixels change at once.
  constexpr int kFormPixels = 2000;
  // The comparison starts at row 20, above which changes do not count.
  const auto open = [&](const Screen& s) { return Differences(s, before, 0, 20, kWidth - 1, kHeight - 1) > kFormPixels; };
  Screen form = WaitFor("header-form", open, 15);
  // If the form never showed, an empty Screen is returned and no key is sent.
  if (!form.ok() || !open(form)) return {};
  // A second shot after the pause, so the form is fully drawn in it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // drawn to the end
  form = Shot("header-form-shown");
  Key("Return");
  return form;
}

Screen WindowSession::Render(const std::string& name, const std::string& fen, int view_mode) {
  const fs::path png = dir_ / (name + ".png");
  // The FEN is single-quoted so its blanks reach chesstool as one argument.
  const std::string command = "CHESS_PLATFORM=headless " + std::string(CHESS_BIN_DIR) + "/chesstool render '" + fen +
                              "' --view-mode " + std::to_string(view_mode) + " --plain --out " + png.string() +
                              " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return ReadPng(png);
}

std::string WindowSession::Report() const {
  // The report is read from the copied home; a missing file gives an empty string.
  std::ifstream in(home_ / "DATAFILE" / "REPORT.TXT", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace window_test
