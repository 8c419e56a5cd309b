// Golden images of the open menus: a scripted session per bar moves the pointer over every title
// and every item that opens a sub-menu (at every depth), then clicks beside the menus. While
// the pointer rests at each place, the game-clock tick records the screen's hash, so each
// picture is the screen as the user sees it then (the pull-downs, the help line, the pointer).
// A mismatch writes the picture as PNG.
//
// The expected hashes are in menu_hashes.txt beside this file. After an intended change of the
// pictures (or of the menu files), run with CHESS_GOLDEN_UPDATE=1: the test writes a new table
// to the temporary directory it names, to be looked at and copied over.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/golden_hashes.h"
#include "support/ui_harness.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/mouse_pointer.h"
#include "ui/piece_set.h"
#include "ui/screen.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;

namespace {

constexpr uint32_t kRestMs = 150;  // long enough for two game-clock ticks

std::map<std::pair<int, int>, uint64_t> hashes_at;  // pointer position -> last hash seen there
std::map<std::pair<int, int>, std::vector<uint8_t>> frames_at;  // and the picture
std::map<std::pair<int, int>, bool> recording;      // positions of the script

void RecordTick() {
  std::pair<int, int> at{pointer_x, pointer_y};
  if (!recording.count(at)) return;
  hashes_at[at] = ScreenHash();
  frames_at[at] = CaptureScreenFrame();
}

struct Stop {
  std::string name;
  std::pair<int, int> at;
};

// Script of one bar: the title of each visible menu, then every row that opens a sub-menu.
class Session {
 public:
  explicit Session(const std::string& bar) : bar_(bar) {}

  void Visit(const MenuBar* menu_bar) {
    int x = 8;
    for (int m = 0; m < menu_bar->menu_count; ++m) {
      const Menu& menu = menu_bar->menus[m];
      if (menu.hidden) continue;
      std::string name = bar_ + "/" + menu.title;
      Rest(name, {x + menu.title_width / 2, 2});
      VisitRows(menu, name);
      x += menu.title_width + 16;
    }
  }
  const std::vector<Stop>& stops() const { return stops_; }

 private:
  void VisitRows(const Menu& menu, const std::string& prefix) {
    for (int row = 0; row < menu.item_count; ++row) {
      const MenuItem& item = menu.items[row];
      if (!item.submenu) continue;
      std::string name = prefix + "/" + item.label;
      Rest(name, {menu.x + 16, menu.y + 8 + 16 * row + 8});
      VisitRows(*item.submenu, name);
    }
  }
  void Rest(const std::string& name, std::pair<int, int> at) {
    std::string key = name;
    for (char& c : key)
      if (c == ' ') c = '_';
    ASSERT_FALSE(recording.count(at)) << key << " shares its place with another stop";
    recording[at] = true;
    stops_.push_back({key, at});
    headless::push_mouse(at.first, at.second, 0);
    headless::push_wait_ms(kRestMs);
  }
  std::string bar_;
  std::vector<Stop> stops_;
};

class MenuGolden : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartBoardScreen();
    SelectViewPalette();
    FadeIn();
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
  }
  void SetUp() override {
    dos::set_game_directory(BuiltHome());
    ResetPointerForTest();
    StartMouse();
    menu_bar_hooks = MenuBarHooks{};
    view_mode = 1;
    LoadMenus("DATAFILE\\eng.mnu", "DATAFILE\\engdb.mnu");
    ShowPointer();
  }
  void TearDown() override {
    HidePointer();
    UnloadMenus();
    ResetPointerForTest();
    view_mode = 1;
  }
};

TEST_F(MenuGolden, EveryMenuAndSubMenuOfBothBars) {
  GoldenHashes golden("menu_hashes.txt",
                      "# Framebuffer and DAC hashes of the open menus (tests/golden/menu_golden_test.cpp).",
                      "chess-menu-golden-");
  // Some items are disabled and some ticked, so that both looks are in the pictures.
  EnableItem(3, false);
  EnableItem(14, false);
  ChangeTick(43, 0);
  ChangeTick(37, 0);
  platform::TimerHandler previous = platform::timer_handler();
  for (int database : {0, 1}) {
    view_mode = database ? 5 : 1;
    ActivateMenuBar();
    HidePointer();
    const uint64_t before = ScreenHash();
    ShowPointer();
    hashes_at.clear();
    frames_at.clear();
    recording.clear();
    Session session(database ? "db" : "main");
    session.Visit(database ? database_menu_bar() : main_menu_bar());
    headless::push_click(635, 10);  // beside the titles: nothing chosen
    platform::set_timer_handler(RecordTick);
    EXPECT_EQ(TrackMenu(-1), 0);
    platform::set_timer_handler(previous);
    HidePointer();
    EXPECT_EQ(ScreenHash(), before) << "the bar and the screen are put back";
    for (const Stop& stop : session.stops()) {
      auto seen = hashes_at.find(stop.at);
      ASSERT_NE(seen, hashes_at.end()) << stop.name << " was never seen";
      std::string file = stop.name;
      std::replace(file.begin(), file.end(), '/', '-');
      const std::vector<uint8_t>& frame = frames_at[stop.at];
      golden.Check(stop.name, seen->second, [&](const fs::path& png) { WriteFramePng(frame, png); }, file);
    }
    ShowPointer();
  }
  golden.Finish();
}

}  // namespace
