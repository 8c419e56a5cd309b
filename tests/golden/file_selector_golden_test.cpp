// Golden image of the file selector over a small fixed game directory (kind 0, every file with
// its line of DESCRIPT.ION, a few sub-directories), compared by the hash of the framebuffer and
// the DAC. A mismatch writes the picture as PNG; after an intended change run with
// CHESS_GOLDEN_UPDATE=1 and copy the printed hash into file_selector_hash.txt beside this file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/file_selector.h"
#include "ui/form_loop.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

platform::TimerHandler g_clock_handler = nullptr;
uint64_t g_hash = 0;
bool g_taken = false;

// Takes the picture on the first timer tick while the selector waits for the user.
void take_picture() {
  if (g_clock_handler) g_clock_handler();
  if (g_taken || open_form() != kFileSelectorForm) return;
  g_taken = true;
  g_hash = ScreenHash();
  const fs::path png = fs::temp_directory_path() / ("chess-file-selector-" + std::to_string(::getpid()) + ".png");
  WriteScreenPng(png);
  std::printf("picture: %s\n", png.c_str());
}

std::string ExpectedHash() {
  std::ifstream in(fs::path(CHESS_SOURCE_DIR) / "tests" / "golden" / "file_selector_hash.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') return line.substr(0, line.find(' '));
  return std::string();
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
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(g_hash));
  if (std::getenv("CHESS_GOLDEN_UPDATE")) {
    std::printf("new hash: %s\n", hash);
    return;
  }
  EXPECT_EQ(hash, ExpectedHash());
  unload_resources();
  FreeAllImages();
  FreeMonoImages();
}

}  // namespace
