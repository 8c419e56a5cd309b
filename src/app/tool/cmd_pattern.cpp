// chesstool pattern --out FILE.png [--platform sdl|headless] [--hold-ms N]: draws the platform
// layer's test pattern (platform/test_pattern.h), keeps an SDL window up for N ms (for
// screenshots; a closed window or a signal ends the wait), writes the framebuffer as PNG and
// prints its hash. chesstool runs headless unless CHESS_PLATFORM or --platform says sdl.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/tool.h"
#include "platform/platform.h"
#include "platform/test_pattern.h"

namespace {

int run_pattern(const tool::Args& args) {
  std::string out = tool::option_value(args, "--out");
  if (out.empty()) {
    std::fprintf(stderr, "pattern: --out FILE.png is required\n");
    return 2;
  }
  const char* env = std::getenv("CHESS_PLATFORM");
  std::string which = tool::option_value(args, "--platform", env && *env ? env : "headless");
  platform::Backend backend;
  if (which == "sdl") {
    backend = platform::Backend::Sdl;
  } else if (which == "headless") {
    backend = platform::Backend::Headless;
  } else {
    std::fprintf(stderr, "pattern: --platform must be sdl or headless\n");
    return 2;
  }
  long hold = std::strtol(tool::option_value(args, "--hold-ms", "0").c_str(), nullptr, 10);
  if (!platform::init(backend)) {
    std::fprintf(stderr, "pattern: %s\n", platform::last_error().c_str());
    return 1;
  }
  platform::draw_test_pattern();
  if (hold > 0) {
    uint64_t until = platform::milliseconds() + uint64_t(hold);
    while (platform::milliseconds() < until && !platform::quit_requested()) {
      platform::pump_events();
      platform::sleep_ms(10);
    }
  }
  bool ok = platform::write_screen_png(out);
  std::printf("pattern: %s %s hash %016" PRIx64 "%s\n", which.c_str(), out.c_str(),
              platform::screen_hash(), platform::quit_requested() ? " (quit requested)" : "");
  platform::shutdown();
  if (!ok) {
    std::fprintf(stderr, "pattern: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("pattern",
                  "pattern --out FILE.png [--platform sdl|headless] [--hold-ms N]",
                  run_pattern);
