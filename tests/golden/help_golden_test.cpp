// Golden images of the help viewer over the board screen: the first page of a help text, a
// page of links, and the page after scrolling (bold, underline, wrapped lines), compared by
// the hash of the framebuffer and the DAC (help_hashes.txt beside this file). A mismatch writes
// the picture as PNG; CHESS_GOLDEN_UPDATE=1 writes a new table.
#include <gtest/gtest.h>

#include <string>

#include "support/golden_hashes.h"
#include "support/ui_harness.h"
#include "ui/graphics_startup.h"
#include "ui/help_text.h"
#include "ui/help_viewer.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

namespace {

const char kHelp[] =
    "#b[Playing chess#b]\r\n"
    "\r\n"
    "Drag a piece to its new square and let go. A move that is not legal puts the piece back. "
    "When a pawn reaches the last rank you are asked which piece it becomes.\r\n"
    "Type a move as four characters, such as #b[e2e4#b], or see #a(1) the keyboard.##\r\n"
    "This sentence was joined to the line before it.\r\n"
    "#u[Underlined#u], #b[bold#b] and #b[#u[both#u]#b]; a stray # stays.\r\n"
    "Line 7\r\nLine 8\r\nLine 9\r\nLine 10\r\nLine 11\r\n#b[Bold from line 12\r\nto line 13#b]\r\n"
    "Line 14\r\nLine 15\r\nLine 16\r\nLine 17\r\nLine 18\r\nLine 19\r\nLine 20\r\nLine 21\r\n"
    "Line 22\r\nLine 23\r\nLine 24\r\nLine 25\r\nLine 26\r\nLine 27\r\n#e\r\n"
    "#r(0)#b[Contents#b]\r\n\r\n"
    "#a(1) The keyboard\r\n#a(2) Clocks\r\n#a(0) This page #a(1)#a(2) three in a row\r\n#e\r\n"
    "#r(1)Keys\r\n#e\r\n#r(2)Clocks\r\n#e\r\n";

TEST(HelpGolden, FirstPageLinksAndScrolled) {
  StartBoardScreen();
  SelectViewPalette();
  FadeIn();
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
  LoadHelpBytes(kHelp);
  PrepareHelpText();
  WrapHelpText();
  const int32_t contents = HelpAnchorPosition(0);
  const uint64_t before = ScreenHash();
  OpenHelpWindow();
  GoldenHashes golden("help_hashes.txt",
                      "# Hashes of the framebuffer and DAC of the help viewer pictures "
                      "(tests/golden/help_golden_test.cpp).",
                      "chess-help-");
  EXPECT_FALSE(RenderHelpPage(0)) << "the first topic runs past the page";
  golden.Check("first_page", ScreenHash());
  EXPECT_TRUE(RenderHelpPage(contents));
  EXPECT_EQ(help_link_count, 5);
  golden.Check("links_page", ScreenHash());
  const std::string text(help_text.begin(), help_text.end());
  const int32_t line12 = int32_t(text.find("#b[Bold from"));
  EXPECT_TRUE(RenderHelpPage(ScrollHelp(line12, 1))) << "the page starts inside the bold run";
  golden.Check("scrolled", ScreenHash());
  golden.Finish();
  HidePointer();
  restore_screen();
  ShowPointer();
  EXPECT_EQ(ScreenHash(), before);
  FreeHelpText();
  unload_resources();
  FreeAllImages();
  FreeMonoImages();
}

}  // namespace
