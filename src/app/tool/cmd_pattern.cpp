// chesstool pattern --out FILE.png [--platform sdl|headless] [--hold-ms N]: draws the platform
// layer's test pattern (platform/test_pattern.h), keeps an SDL window up for N ms (for
// screenshots; a closed window or a signal ends the wait), writes the framebuffer as PNG and
// prints its hash. chesstool runs headless unless CHESS_PLATFORM or --platform says sdl.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/display_check.h"
#include "app/tool/tool.h"
#include "platform/platform.h"
#include "platform/test_pattern.h"

namespace {

int run_pattern(const tool::ParsedArgs& args) {
  if (!args.has("--out")) return tool::usage_error(args, "missing --out FILE.png");
  const std::string out = args.value("--out");
  const char* env = std::getenv("CHESS_PLATFORM");
  std::string which = args.value("--platform", env && *env ? env : "headless");
  platform::Backend backend;
  if (which == "sdl") {
    backend = platform::Backend::Sdl;
  } else if (which == "headless") {
    backend = platform::Backend::Headless;
  } else {
    return tool::usage_error(args, "--platform must be sdl or headless, not '" + which + "'");
  }
  long hold = 0;
  if (!tool::parse_int(args.value("--hold-ms", "0"), 0, 3600000, &hold))
    return tool::usage_error(args, "--hold-ms needs milliseconds from 0 to 3600000, not '" +
                                       args.value("--hold-ms") + "'");
  if (backend == platform::Backend::Sdl) {
    if (std::string why = tool::no_display_reason(); !why.empty())
      return tool::input_error(args, why);
  }
  if (!platform::init(backend)) return tool::input_error(args, platform::last_error());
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
  if (!ok) return tool::input_error(args, "cannot write " + out);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "pattern",
                   .usage = "pattern --out FILE.png [--platform sdl|headless] [--hold-ms N]",
                   .summary = "draws the platform layer's test pattern (in a window with "
                              "--platform sdl, held N ms), writes it as PNG and prints "
                              "\"pattern: BACKEND FILE hash H\"",
                   .options = {{"--out", "FILE.png"}, {"--platform", "sdl|headless"},
                               {"--hold-ms", "N"}},
                   .example = "pattern --out pattern.png",
                   .run = run_pattern,
                   .draws = true});
