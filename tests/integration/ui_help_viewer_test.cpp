// The help viewer on the headless board screen: a scripted session that follows three links
// and comes back through the history, a page of more than 100 links, lines of stray '#' that
// stay inside the window, printing to the printer sink, and the Help command with the built
// English help text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "control/data_file_names.h"
#include "control/help_command.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/resource_screen.h"
#include "support/temp_game_dir.h"
#include "support/ui_harness.h"
#include "ui/bios_keys.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/graphics_startup.h"
#include "ui/help_text.h"
#include "ui/help_viewer.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;

namespace {

std::vector<int32_t> g_pages;

void RecordPage(int32_t position) { g_pages.push_back(position); }

// Four topics; the second line of the first three holds one link to the next topic.
const char kChain[] =
    "Contents\r\n#a(1) Openings\r\n#e\r\n"
    "#r(1)Openings\r\n#a(2) Clocks\r\n#e\r\n"
    "#r(2)Clocks\r\n#a(3) Keys\r\n#e\r\n"
    "#r(3)Keys\r\nThe end.\r\n#e\r\n";
constexpr int kLinkX = kHelpTextX + 4, kLinkY = kHelpTextTop + kHelpLineHeight + 4;
constexpr int kStripY = 35;

// The Back and Print buttons of the title strip (messages 252 and 254), a little inside.
int BackX() { return 560 - TextPixelWidth(message_text(252)) - 19 + 4; }
int PrintX() { return BackX() - 4 - 16 - TextPixelWidth(message_text(254)) - 16 + 4; }

class HelpViewerTest : public ResourceScreenSuite {
 protected:
  void SetUp() override {
    headless::advance_ms(2000);
    g_pages.clear();
    help_page_hook = RecordPage;
  }
  void TearDown() override {
    help_page_hook = nullptr;
    fs::remove(dos::game_directory() / name_);
  }

  // Writes `bytes` as a help file of the game directory (a name of this process); its DOS name.
  std::string HelpFile(const std::string& bytes) {
    std::ofstream(dos::game_directory() / name_, std::ios::binary) << bytes;
    return name_;
  }
  const std::string name_ = "H" + std::to_string(getpid() % 10000000) + ".TXT";
  static std::vector<int32_t> Anchors(const std::string& bytes) {
    LoadHelpBytes(bytes);
    PrepareHelpText();
    std::vector<int32_t> a(help_anchors, help_anchors + kHelpAnchorCount);
    FreeHelpText();
    return a;
  }
};

TEST_F(HelpViewerTest, FollowsThreeLinksAndComesBackThroughTheHistory) {
  const auto anchors = Anchors(kChain);
  const std::string path = HelpFile(kChain);
  const uint64_t before = ScreenHash();
  for (int i = 0; i < 3; ++i) headless::push_click(kLinkX, kLinkY);
  // Back is the rightmost button of the title strip.
  for (int i = 0; i < 4; ++i) headless::push_click(BackX(), kStripY);
  ShowHelpFile(path.c_str());
  const std::vector<int32_t> expected = {0, anchors[1], anchors[2], anchors[3], anchors[2], anchors[1], 0};
  EXPECT_EQ(g_pages, expected);
  EXPECT_TRUE(headless::script_done()) << "the fourth Back, with the history empty, closes the viewer";
  EXPECT_EQ(ScreenHash(), before) << "the screen under the window is put back";
  EXPECT_TRUE(help_text.empty());
}

TEST_F(HelpViewerTest, KeysScrollInsideTheTopicAndEscCloses) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "#e\r\nnext topic\r\n";
  const std::string path = HelpFile(text);
  for (uint16_t key : {bios_key::kPgDn, bios_key::kPgDn, bios_key::kDown, bios_key::kUp, bios_key::kPgUp,
                       bios_key::kPgUp, bios_key::kEsc})
    headless::push_key(key);
  ShowHelpFile(path.c_str());
  auto line = [&](int n) { return int32_t(text.find("line " + std::to_string(n) + "\r")) - n; };  // CR LF -> 1
  // Page down twice stops with the topic's last line at the top; Down then does nothing.
  EXPECT_EQ(g_pages, (std::vector<int32_t>{0, line(24), line(39), line(38), line(14), 0}));
}

TEST_F(HelpViewerTest, LinksToNowhereAndOverAHundredLinksAreHarmless) {
  std::string text = "#a(299)#a(7)#a(300)#a(-3) dead links\r\n";
  for (int line = 0; line < 6; ++line) {
    for (int i = 0; i < 25; ++i) text += "#a(1)";
    text += "\r\n";
  }
  text += "#r(1)target\r\n";
  LoadHelpBytes(text);
  PrepareHelpText();
  WrapHelpText();
  OpenHelpWindow();
  RenderHelpPage(0);
  EXPECT_EQ(help_link_count, kHelpLinkCount);
  for (int i = 0; i < help_link_count; ++i) EXPECT_LE(help_links[i].x2, kHelpTextRight + 1);
  HidePointer();
  restore_screen();
  ShowPointer();
  FreeHelpText();
  // Clicking the dead links leaves the page where it is; Esc closes.
  const std::string path = HelpFile(text);
  for (int i = 0; i < 4; ++i) headless::push_click(kHelpTextX + 4 + 16 * i, kHelpTextTop + 4);
  headless::push_key(bios_key::kEsc);
  ShowHelpFile(path.c_str());
  EXPECT_EQ(g_pages, std::vector<int32_t>{0});
}

// Lines of '#' that begin no marker are wrapped as they are drawn: nothing right of the text
// area changes.
TEST_F(HelpViewerTest, StrayHashesStayInsideTheWindow) {
  std::string text = std::string(300, '#') + "\r\n#x#y#b#u#a(" + std::string(200, '#') + "\r\n";
  text += std::string(700, 'W') + "\r\n";
  LoadHelpBytes(text);
  PrepareHelpText();
  WrapHelpText();
  OpenHelpWindow();
  std::vector<int> right_edge;
  for (int y = 48; y <= 432; ++y) right_edge.push_back(gfx::get_pixel(560, y) + 256 * gfx::get_pixel(561, y));
  RenderHelpPage(0);
  for (int y = 48; y <= 432; ++y)
    EXPECT_EQ(gfx::get_pixel(560, y) + 256 * gfx::get_pixel(561, y), right_edge[size_t(y - 48)]) << y;
  HidePointer();
  restore_screen();
  ShowPointer();
  FreeHelpText();
}

// Print writes the text without markup to the printer sink (a file; no shell involved).
TEST_F(HelpViewerTest, PrintGoesToThePrinterSink) {
  test_support::TempDir dir;
  const fs::path sink = dir.path() / "PRN.TXT";
  platform::set_printer_sink(sink.string());
  const std::string path = HelpFile("#b[Title#b]\r\nsee #a(1)here#r(1) #u[now#u] #b\r\n#e\r\n");
  // Print is the second button from the right.
  headless::push_click(PrintX(), kStripY);
  headless::push_wait_ms(200);
  headless::push_key(bios_key::kEsc);
  ShowHelpFile(path.c_str());
  platform::set_printer_sink("");
  std::ifstream in(sink, std::ios::binary);
  std::stringstream printed;
  printed << in.rdbuf();
  EXPECT_EQ(printed.str(), "Title\r\nsee here now #b\r\n\r\n");
}

TEST_F(HelpViewerTest, HelpCommandShowsTheBuiltEnglishHelp) {
  std::string bytes;
  {
    std::ifstream in(BuiltHome() / "DATAFILE" / "enghelp.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }
  ASSERT_FALSE(bytes.empty());
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line end without CR at " << i;
    }
  // Every link of the help goes to an anchor the help sets.
  const auto anchors = Anchors(bytes);
  LoadHelpBytes(bytes);
  PrepareHelpText();
  for (int32_t i = 0; i < int32_t(help_text.size()); ++i)
    if (const HelpMarkerInfo m = HelpMarkerAt(i); m.kind == HelpMarker::kLink) {
      EXPECT_NE(HelpAnchorPosition(m.number), kHelpNoPosition) << "link to " << m.number;
    }
  FreeHelpText();
  build_data_file_names();
  headless::push_key(bios_key::kEsc);
  ShowHelp(0);
  EXPECT_EQ(g_pages, std::vector<int32_t>{0});
  g_pages.clear();
  headless::push_key(bios_key::kEsc);
  ShowHelp(1);
  EXPECT_EQ(g_pages, std::vector<int32_t>{0}) << "the presentation text";
}

}  // namespace
