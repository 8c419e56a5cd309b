// The SDL backend in a real window on a virtual X display (Xvfb, started here on a display it
// picks itself): the test pattern appears in the window at an integer scale, a SIGTERM becomes
// the quit request, the timer thread ticks at 18.2 Hz, and SDL keyboard and mouse events become
// BIOS keys and mouse-driver states. Skipped only when Xvfb or xwd is not installed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/test_pattern.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A child process with its output in a file; killed (by its own pid) if still running at the end.
class Child {
 public:
  bool spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& output, int pass_fd = -1) {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      int devnull = open("/dev/null", O_RDONLY);
      if (devnull >= 0) dup2(devnull, 0);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      (void)pass_fd;
      execvp(args[0], args.data());
      _exit(127);
    }
    return true;
  }
  // Exit status as waitpid gives it, or -1 on time-out.
  int wait_for(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return status_;
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      int st = 0;
      pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        status_ = st;
        return st;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  void signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }
  bool running() const { return pid_ > 0; }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (wait_for(2000ms) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Xvfb on a display of its own choosing (-displayfd), 1600 x 1200 x 24.
class Xvfb {
 public:
  bool start(std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) {
      *why = "pipe failed";
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    auto until = Clock::now() + 15s;
    while (Clock::now() < until) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0) break;
        if (c == '\n') break;
        number += c;
      }
      int st;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
    }
    close(fds[0]);
    if (number.empty()) {
      *why = "Xvfb did not report a display";
      return false;
    }
    display_ = ":" + number;
    return true;
  }
  const std::string& display() const { return display_; }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(20ms);
      }
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// A 24-bit TrueColor XWD dump, 3 or 4 bytes a pixel (what xwd gives for Xvfb's default visual).
bool read_xwd(const std::string& path, Image* img) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (d.size() < 100) return false;
  uint32_t hv[25];
  for (int i = 0; i < 25; ++i) hv[i] = be32(&d[i * 4]);
  uint32_t header = hv[0], format = hv[2], width = hv[4], height = hv[5], byte_order = hv[7],
           bpp = hv[11], bpl = hv[12], rmask = hv[14], gmask = hv[15], bmask = hv[16],
           ncolors = hv[19];
  if (format != 2 || (bpp != 32 && bpp != 24)) return false;
  size_t off = size_t(header) + size_t(ncolors) * 12;
  if (d.size() < off + size_t(bpl) * height) return false;
  auto shift_of = [](uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      ++s;
    }
    return s;
  };
  int rs = shift_of(rmask), gs = shift_of(gmask), bs = shift_of(bmask);
  img->w = int(width);
  img->h = int(height);
  img->rgb.resize(size_t(width) * height);
  int bytes = int(bpp / 8);  // 24: packed three-byte pixels (lines padded)
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &d[off + size_t(y) * bpl + size_t(x) * bytes];
      uint32_t v = 0;
      for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (byte_order == 0 ? 8 * i : 8 * (bytes - 1 - i));
      uint32_t r = (v & rmask) >> rs, g = (v & gmask) >> gs, b = (v & bmask) >> bs;
      img->rgb[size_t(y) * width + x] = r << 16 | g << 8 | b;
    }
  return true;
}

uint32_t pattern_rgb(int x, int y) {
  uint8_t c[3];
  platform::test_pattern_colour(platform::test_pattern_index(x, y), c);
  auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return eight(c[0]) << 16 | eight(c[1]) << 8 | eight(c[2]);
}

struct Found {
  int ox = 0, oy = 0, scale = 0;
  int mismatches = 0, checked = 0;
  std::string first_mismatch;
};

// Finds the pattern through its red rectangle (160 x 128 at 32, 96) and checks a grid of points.
bool find_pattern(const Image& img, Found* f) {
  // Red runs of 20 pixels or more: the rectangle, not the ramp's red cell (2 pixels a scale).
  int minx = img.w, miny = img.h, maxx = -1, maxy = -1;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w;) {
      int run = 0;
      while (x + run < img.w && img.at(x + run, y) == 0xFF0000) ++run;
      if (run >= 20) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x + run - 1);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
      x += run ? run : 1;
    }
  if (maxx < 0) return false;
  int sw = maxx - minx + 1, sh = maxy - miny + 1;
  if (sw % 160 != 0 || sh != sw / 160 * 128) return false;
  f->scale = sw / 160;
  f->ox = minx - 32 * f->scale;
  f->oy = miny - 96 * f->scale;
  f->mismatches = f->checked = 0;
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 5) {
      int sx = f->ox + x * f->scale + f->scale / 2, sy = f->oy + y * f->scale + f->scale / 2;
      if (sx < 0 || sy < 0 || sx >= img.w || sy >= img.h) {
        ++f->mismatches;
        continue;
      }
      ++f->checked;
      if (img.at(sx, sy) != pattern_rgb(x, y) && f->mismatches++ == 0) {
        char b[128];
        std::snprintf(b, sizeof b, "(%d,%d): screen %06x, pattern %06x", x, y, img.at(sx, sy),
                      pattern_rgb(x, y));
        f->first_mismatch = b;
      }
    }
  return true;
}

std::string temp(const std::string& name) {
  return ::testing::TempDir() + "platform_sdl_" + std::to_string(getpid()) + "_" + name;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh)";
    if (!on_path("xwd")) GTEST_SKIP() << "xwd is not installed (x11-apps)";
    std::string why;
    ASSERT_TRUE(xvfb_.start(&why)) << why;
  }

  // Screenshots until the pattern shows (or the time is up).
  bool screenshot_until_found(Image* img, Found* found, std::chrono::seconds limit) {
    std::string shot = temp("shot.xwd");
    auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      Child xwd;
      xwd.spawn({"xwd", "-root", "-silent", "-display", xvfb_.display(), "-out", shot}, {},
                temp("xwd.log"));
      int st = xwd.wait_for(10000ms);
      if (std::getenv("PLATFORM_TEST_DEBUG")) {
        bool r = read_xwd(shot, img);
        bool fp = r && find_pattern(*img, found);
        std::fprintf(stderr, "xwd status %d read %d found %d scale %d mismatches %d %s\n", st, r,
                     fp, found->scale, found->mismatches, found->first_mismatch.c_str());
      }
      if (st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0 && read_xwd(shot, img) &&
          find_pattern(*img, found) && found->mismatches == 0) {
        std::remove(shot.c_str());
        return true;
      }
      std::this_thread::sleep_for(200ms);
    }
    std::remove(shot.c_str());
    return false;
  }

  Xvfb xvfb_;
};

TEST_F(SdlWindow, PatternAppearsInTheWindowAtAnIntegerScale) {
  std::string png = temp("pattern.png"), log = temp("pattern.log");
  Child tool;
  ASSERT_TRUE(tool.spawn({std::string(CHESS_BIN_DIR) + "/chesstool", "pattern", "--platform",
                          "sdl", "--hold-ms", "8000", "--out", png},
                         {"DISPLAY=" + xvfb_.display(), "SDL_AUDIODRIVER=dummy"}, log));
  Image img;
  Found found;
  bool ok = screenshot_until_found(&img, &found, 20s);
  EXPECT_TRUE(ok) << "pattern not found on screen (scale " << found.scale << ", "
                  << found.mismatches << " mismatches, first " << found.first_mismatch
                  << "); chesstool says: " << slurp(log);
  if (ok) {
    // 1600 x 1200 screen: the window opens at scale 2, centred by SDL.
    EXPECT_EQ(found.scale, 2);
    EXPECT_GT(found.checked, 15000);
    EXPECT_GE(found.ox, 0);
    EXPECT_GE(found.oy, 0);
  }
  // End the hold early (the quit request path); the PNG has the headless pattern's hash.
  tool.signal(SIGTERM);
  int st = tool.wait_for(10000ms);
  ASSERT_NE(st, -1) << "chesstool did not end";
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(log);
  EXPECT_NE(slurp(log).find("hash 33788a13cec81b09"), std::string::npos) << slurp(log);
  std::remove(png.c_str());
  std::remove(log.c_str());
}

TEST_F(SdlWindow, SigtermBecomesAQuitRequest) {
  std::string png = temp("quit.png"), log = temp("quit.log");
  {
    Child tool;
    ASSERT_TRUE(tool.spawn({std::string(CHESS_BIN_DIR) + "/chesstool", "pattern", "--platform",
                            "sdl", "--hold-ms", "60000", "--out", png},
                           {"DISPLAY=" + xvfb_.display(), "SDL_AUDIODRIVER=dummy"}, log));
    Image img;
    Found found;
    ASSERT_TRUE(screenshot_until_found(&img, &found, 20s)) << slurp(log);
    auto t0 = Clock::now();
    tool.signal(SIGTERM);
    int st = tool.wait_for(10000ms);
    ASSERT_NE(st, -1) << "chesstool ignored SIGTERM";
    EXPECT_LT(Clock::now() - t0, 5s);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(log);
    EXPECT_NE(slurp(log).find("(quit requested)"), std::string::npos) << slurp(log);
  }
  std::remove(png.c_str());
  std::remove(log.c_str());
}

std::atomic<int> g_sdl_ticks{0};
void sdl_tick() { g_sdl_ticks.fetch_add(1); }

// The SDL backend in this process: timer thread, keys and mouse from SDL events.
TEST_F(SdlWindow, TimerThreadKeysAndMouseInProcess) {
  platform::shutdown();
  setenv("DISPLAY", xvfb_.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("CHESS_WINDOW_SCALE", "1", 1);
  ASSERT_TRUE(platform::init(platform::Backend::Sdl)) << platform::last_error();
  platform::draw_test_pattern();

  // 18.2 Hz from the timer thread.
  g_sdl_ticks = 0;
  platform::set_timer_handler(sdl_tick);
  auto t0 = Clock::now();
  platform::sleep_ms(1100);
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  int ticks = g_sdl_ticks.load();
  // The thread drops ticks when the machine is loaded (a busy CI run), never adds any: the
  // rate must be right from above and plausible from below.
  EXPECT_LE(ticks, secs * 18.2065 + 2);
  EXPECT_GE(ticks, secs * 18.2065 * 0.5);
  // 1,000 Hz after a divisor change.
  g_sdl_ticks = 0;
  platform::set_timer_divisor(1193);
  t0 = Clock::now();
  platform::sleep_ms(500);
  secs = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_LE(g_sdl_ticks.load(), secs * 1000.2 + 10);
  EXPECT_GE(g_sdl_ticks.load(), secs * 1000.2 * 0.3);
  platform::set_timer_divisor(0);
  platform::set_timer_handler(nullptr);

  // Keys: SDL events in, BIOS words out.
  platform::key_flush();
  auto key = [](SDL_Scancode sc, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  auto text = [](const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, s, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  };
  key(SDL_SCANCODE_F1, KMOD_NONE);
  key(SDL_SCANCODE_A, KMOD_NONE);
  text("a");
  key(SDL_SCANCODE_X, KMOD_LALT);
  key(SDL_SCANCODE_UP, KMOD_NONE);
  key(SDL_SCANCODE_RETURN, KMOD_NONE);
  key(SDL_SCANCODE_ESCAPE, KMOD_NONE);
  key(SDL_SCANCODE_F11, KMOD_NONE);
  key(SDL_SCANCODE_2, KMOD_LALT);
  key(SDL_SCANCODE_C, KMOD_LCTRL);
  key(SDL_SCANCODE_KP_8, KMOD_NUM);
  text("8");  // the keypad's text event is not a second key
  key(SDL_SCANCODE_PAGEDOWN, KMOD_NONE);
  std::vector<uint16_t> got;
  for (int i = 0; i < 11; ++i) got.push_back(platform::key_read());
  EXPECT_EQ(got, (std::vector<uint16_t>{0x3B00, 0x1E61, 0x2D00, 0x4800, 0x1C0D, 0x011B, 0x8500,
                                        0x7900, 0x2E03, 0x4838, 0x5100}));
  EXPECT_FALSE(platform::key_available());

  // Mouse: a press and release in one batch of events is seen as two states.
  auto button = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  };
  platform::mouse_reset();
  platform::mouse_set_range_x(0, 639);
  platform::mouse_set_range_y(0, 479);
  button(SDL_MOUSEBUTTONDOWN, 100, 50);
  button(SDL_MOUSEBUTTONUP, 100, 50);
  std::this_thread::sleep_for(5ms);
  platform::MouseState m = platform::mouse_state();
  EXPECT_EQ(m.buttons, platform::kMouseLeft);
  EXPECT_EQ(m.x, 100);
  EXPECT_EQ(m.y, 50);
  m = platform::mouse_state();
  EXPECT_EQ(m.buttons, 0u);

  // Closing the window is the quit request.
  EXPECT_FALSE(platform::quit_requested());
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  std::this_thread::sleep_for(5ms);
  platform::pump_events();
  EXPECT_TRUE(platform::quit_requested());
  EXPECT_EQ(platform::key_read(), 0x011B);  // waits end with Esc
  platform::clear_quit_request();

  platform::shutdown();
  platform::shutdown();
  EXPECT_FALSE(platform::initialised());
  unsetenv("CHESS_WINDOW_SCALE");
}

}  // namespace
