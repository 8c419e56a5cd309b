// Golden images of every built language: the main screen with its menu bar and a game in the
// notation panel, the first menu pulled down, a dialog and a page of the help text, compared
// by the hash of the framebuffer and the DAC (language_hashes.txt beside this file). A mismatch
// writes the picture as PNG; CHESS_GOLDEN_UPDATE=1 writes a new table, to be looked at and
// copied over (a language whose files arrive later needs its pictures recorded so).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "games/game_record.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/game_builder.h"
#include "support/golden_hashes.h"
#include "support/resource_screen.h"
#include "support/ui_harness.h"
#include "ui/form_loop.h"
#include "ui/help_text.h"
#include "ui/help_viewer.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;

namespace {

constexpr int kDialogForm = 9;   // the opening-book settings: radio buttons, checks, a slider
constexpr int kHelpTopic = 3;    // the Game menu's page
constexpr uint32_t kRestMs = 150;

std::vector<std::string> built_languages() {
  std::vector<std::string> out;
  for (const char* code : {"eng", "ger", "fre", "spa"})
    if (fs::exists(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + code + ".rsc")) out.push_back(code);
  return out;
}

std::string built_file(const std::string& name) {
  std::ifstream in(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The screen while the pointer rests on the first menu's title.
std::pair<int, int> g_rest;
uint64_t g_menu_hash = 0;
std::vector<uint8_t> g_menu_frame;
void RecordTick() {
  if (pointer_x != g_rest.first || pointer_y != g_rest.second) return;
  g_menu_hash = ScreenHash();
  g_menu_frame = CaptureScreenFrame();
}

class LanguageGolden : public ::testing::Test {
 protected:
  static inline UiServices saved_services{};
  static void SetUpTestSuite() {
    InstallUiTestServices();
    saved_services = ui_services();
    StartPanelScreen();
    SelectViewPalette();
    FadeIn();
  }
  static void TearDownTestSuite() {
    ui_services() = saved_services;
    StopResourceScreen();
    view_mode = 1;
    game_clear();
  }
};

TEST_F(LanguageGolden, MainScreenMenuDialogAndHelpPage) {
  GoldenHashes golden("language_hashes.txt",
                      "# Framebuffer and DAC hashes of each language's screens "
                      "(tests/golden/language_golden_test.cpp).",
                      "chess-language-golden-");
  for (const std::string& code : built_languages()) {
    SCOPED_TRACE(code);
    unload_resources();
    ASSERT_EQ(load_resources(("DATAFILE\\" + code + ".rsc").c_str()), 0);
    notation_set_letters(get_message(21), get_message(159));
    game_start();
    ASSERT_TRUE(game_play_line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7"));
    dos::set_game_directory(BuiltHome());
    menu_bar_hooks = MenuBarHooks{};
    view_mode = 1;
    LoadMenus(("DATAFILE\\" + code + ".mnu").c_str(), ("DATAFILE\\" + code + "db.mnu").c_str());
    ApplyViewMode(1);
    DrawMenuBar();
    golden.Check(code + "_main", ScreenHash());

    // The first menu pulled down under the resting pointer, then a click beside the titles.
    ResetPointerForTest();
    StartMouse();
    ShowPointer();
    const Menu& first = main_menu_bar()->menus[0];
    g_rest = {8 + first.title_width / 2, 2};
    g_menu_hash = 0;
    headless::push_mouse(g_rest.first, g_rest.second, 0);
    headless::push_wait_ms(kRestMs);
    headless::push_click(635, 10);
    platform::TimerHandler previous = platform::timer_handler();
    platform::set_timer_handler(RecordTick);
    EXPECT_EQ(TrackMenu(-1), 0);
    platform::set_timer_handler(previous);
    HidePointer();
    ASSERT_NE(g_menu_hash, 0u) << "the menu was never seen";
    const std::vector<uint8_t> frame = g_menu_frame;
    golden.Check(code + "_menu", g_menu_hash, [&](const fs::path& png) { WriteFramePng(frame, png); });
    ResetPointerForTest();

    open_form_without_loop(kDialogForm);
    golden.Check(code + "_dialog", ScreenHash());
    run_form(form_code::kClose);

    LoadHelpBytes(built_file(code + "help.txt"));
    PrepareHelpText();
    WrapHelpText();
    OpenHelpWindow();
    RenderHelpPage(HelpAnchorPosition(kHelpTopic));
    golden.Check(code + "_help", ScreenHash());
    HidePointer();
    restore_screen();
    ShowPointer();
    HidePointer();
    FreeHelpText();
    UnloadMenus();
  }
  golden.Finish();
  unload_resources();
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  notation_set_letters(get_message(21), get_message(159));
}

}  // namespace
