// chesstool films CD_DIR [--closing] [--platform sdl|headless] [--png DIR]: plays the title (or
// closing) film sequence of a CD tree (CD_DIR becomes drive D:) with its sound, and prints one
// line per frame shown and a summary:
//   frame N hash H
//   films: N frames, M ms, sound on|off, S samples played
// --png writes each frame as DIR/frameNNN.png. In a window (--platform sdl) the films show and
// the sound plays when BLASTER is set and an audio device opens; any key ends the films.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/tool/display_check.h"
#include "app/tool/tool.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "release/animation.h"
#include "release/sound_playback.h"

namespace {

constexpr uint8_t kDriveD = 3;

struct FramePrinter : AnimationObserver {
  std::string png_dir;
  int frames = 0;
  bool png_failed = false;
  void frame_shown(int shown) override {
    frames = shown;
    std::printf("frame %d hash %016" PRIx64 "\n", shown, platform::screen_hash());
    if (png_dir.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame%03d.png", shown);
    png_failed |= !platform::write_screen_png((std::filesystem::path(png_dir) / name).string());
  }
};

int run_films(const tool::ParsedArgs& args) {
  const char* env = std::getenv("CHESS_PLATFORM");
  std::string which = args.value("--platform", env && *env ? env : "headless");
  if (which != "sdl" && which != "headless")
    return tool::usage_error(args, "--platform must be sdl or headless, not '" + which + "'");
  std::filesystem::path cd = args.word(0);
  if (!std::filesystem::is_directory(cd)) return tool::input_error(args, "no directory " + cd.string());
  bool sdl = which == "sdl";
  if (sdl) {
    if (std::string why = tool::no_display_reason(); !why.empty()) return tool::input_error(args, why);
  }
  if (!platform::init(sdl ? platform::Backend::Sdl : platform::Backend::Headless))
    return tool::input_error(args, platform::last_error());
  FramePrinter printer;
  printer.png_dir = args.value("--png");
  if (!printer.png_dir.empty()) std::filesystem::create_directories(printer.png_dir);
  dos::set_drive_root('D', cd);
  set_animation_observer(&printer);
  uint64_t start = platform::milliseconds();
  if (args.has("--closing"))
    play_closing_sequence(kDriveD, "D:");
  else
    play_title_sequence(kDriveD, "D:");
  uint64_t ms = platform::milliseconds() - start;
  set_animation_observer(nullptr);
  uint64_t played = sdl ? 0 : platform::headless::sound_capture().size();
  std::printf("films: %d frames, %" PRIu64 " ms, sound %s, %" PRIu64 " samples played\n",
              printer.frames, ms, animation.has_sound ? "on" : "off", played);
  platform::shutdown();
  if (printer.png_failed) return tool::input_error(args, "cannot write the frames to " + printer.png_dir);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "films",
                   .usage = "films CD_DIR [--closing] [--platform sdl|headless] [--png DIR]",
                   .summary = "plays the title (or closing) films and sound of a CD tree "
                              "(CD_DIR is drive D:): \"frame N hash H\" per frame, then \"films: "
                              "N frames, M ms, sound on|off, S samples played\"",
                   .words = {{"CD_DIR"}},
                   .options = {{"--closing"}, {"--platform", "sdl|headless"}, {"--png", "DIR"}},
                   .example = "films build/home-cd --png /tmp/frames",
                   .run = run_films,
                   .draws = true});
