// Golden image of the file selector over a small fixed game directory (kind 0, every file with
// its line of DESCRIPT.ION, a few sub-directories), compared by the hash of the framebuffer and
// the DAC (file_selector_hash.txt beside this file). A mismatch writes the picture as PNG;
// CHESS_GOLDEN_UPDATE=1 writes a new table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/golden_hashes.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/file_selector.h"
#include "ui/form_loop.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

platform::TimerHandler g_clock_handler = nullptr;
uint64_t g_hash = 0;
std::vector<uint8_t> g_frame;
bool g_taken = false;

// Takes the picture on the first timer tick while the selector waits for the user.
void take_picture() {
  if (g_clock_handler) g_clock_handler();
  if (g_taken || open_form() != kFileSelectorForm) return;
  g_taken = true;
  g_hash = ScreenHash();
  g_frame = CaptureScreenFrame();
}

TEST(FileSelectorGolden, SelectorOverAFixedDirectory) {
  StartBoardScreen();
  SelectViewPalette();
  FadeIn();
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  test_support::TempGameDir home;
  for (const char* dir : {"GAMEFILE/ARCHIVE", "GAMEFILE/CLUB.96", "GAMEFILE/OPENINGS"}) home.make_dir(dir);
  for (const char* name : {"KASPAROV.PGN", "LASKER.GAM", "MORPHY.GAM", "NOTES.TXT", "TAL.EPD"})
    home.write(std::string("GAMEFILE/") + name, "x");
  home.write("GAMEFILE/DESCRIPT.ION",
             "KASPAROV.PGN World championship games\r\nMORPHY.GAM The opera game\r\nTAL.EPD Sacrifices\r\n");
  const uint64_t before = ScreenHash();
  g_clock_handler = platform::timer_handler();
  platform::set_timer_handler(take_picture);
  platform::headless::push_wait_ms(300);
  platform::headless::push_key(bios_key::kEsc);
  std::string out;
  const int result = SelectFile(&out, file_request::kOpenAny);
  platform::set_timer_handler(g_clock_handler);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ScreenHash(), before) << "the selector did not put the screen back";
  ASSERT_TRUE(g_taken);
  GoldenHashes golden("file_selector_hash.txt",
                      "# Hash of the framebuffer and DAC of the file selector picture "
                      "(tests/golden/file_selector_golden_test.cpp).",
                      "chess-file-selector-", "file_selector");
  golden.Check("file_selector", g_hash, [](const fs::path& png) { WriteFramePng(g_frame, png); });
  golden.Finish();
  unload_resources();
  FreeAllImages();
  FreeMonoImages();
}

}  // namespace
