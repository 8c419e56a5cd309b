// The release's films as the player shows them: framebuffer and DAC hashes at fixed frames of
// the title and closing sequences (our generated films in build/home-cd), played headless with
// their sound.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "release/animation.h"
#include "support/golden_hashes.h"

namespace {

// Observer that keeps, for each frame number in wanted, its screen hash, a copy of the film-size
// framebuffer and the 256-colour DAC (768 bytes), so a mismatch can still be drawn after playback
// has moved on.
struct FrameHashes : AnimationObserver {
  std::set<int> wanted;
  std::map<int, uint64_t> hashes;
  std::map<int, std::vector<uint8_t>> pixels;
  std::map<int, std::array<uint8_t, 768>> dacs;
  void frame_shown(int shown) override {
    if (!wanted.count(shown)) return;
    hashes[shown] = platform::screen_hash();
    pixels[shown] = std::vector<uint8_t>(platform::framebuffer(),
                                         platform::framebuffer() + platform::kFilmWidth * platform::kFilmHeight);
    platform::get_palette(0, 256, dacs[shown].data());
  }
};

TEST(FilmGolden, TitleAndClosingFramesAtFixedPoints) {
  // Restarts the platform on the headless backend so the films play from a fresh state.
  platform::shutdown();
  ASSERT_TRUE(platform::init(platform::Backend::Headless));
  setenv("BLASTER", "A220 I5 D1", 1);
  // Maps drive D to the generated home-cd, so the "D:" paths below reach our films.
  dos::set_drive_root('D', std::string(CHESS_HOME_DIR) + "/../home-cd");
  GoldenHashes golden("film_hashes.txt",
                      "# Hashes of the framebuffer and DAC of the release films at fixed frames "
                      "(tests/golden/film_golden_test.cpp).",
                      "chess-film-");
  struct Sequence {
    const char* name;
    bool closing;
    std::set<int> frames;
    int total;
  };
  // Each total is also the last frame hashed, so the title must show exactly 108 frames.
  const Sequence sequences[] = {{"title", false, {1, 20, 40, 54, 60, 80, 108}, 108},
                                {"closing", true, {1, 30, 56, 64, 70, 97}, 97}};
  for (const Sequence& s : sequences) {
    FrameHashes seen;
    seen.wanted = s.frames;
    set_animation_observer(&seen);
    if (s.closing)
      play_closing_sequence(3, "D:");
    else
      play_title_sequence(3, "D:");
    // Removed before seen goes out of scope, so no later frame reaches a dead observer.
    set_animation_observer(nullptr);
    EXPECT_EQ(animation.frames_shown, s.total) << s.name;
    for (int f : s.frames) {
      ASSERT_TRUE(seen.hashes.count(f)) << s.name << " frame " << f;
      std::string name = std::string(s.name) + "_" + std::to_string(f);
      // The callback writes that frame's saved pixels and DAC as PNG when its hash does not match.
      golden.Check(name, seen.hashes[f], [&](const std::filesystem::path& path) {
        platform::write_png_file(path.string(), seen.pixels[f].data(), platform::kFilmWidth,
                                 platform::kFilmHeight, platform::kFilmWidth, seen.dacs[f].data());
      });
    }
  }
  golden.Finish();
  // Undoes the environment, drive mapping and platform so later tests start clean.
  unsetenv("BLASTER");
  dos::set_drive_root('D', {});
  platform::shutdown();
}

}  // namespace
