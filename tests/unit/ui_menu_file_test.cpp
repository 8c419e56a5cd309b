// Reading menu descriptions: words, quotes and escapes, the item kinds and attributes, the
// numbering through sub-menus, the widths, and the errors with their line numbers.
#include <gtest/gtest.h>

#include <string>

#include "ui/font.h"
#include "ui/menu_bar.h"

namespace {

// Parses the text with fixed_width_text at 1 so that every width below is 8 pixels a character,
// then sets it back to 0; the destructor frees the bar whether or not the parse succeeded.
struct Parsed {
  MenuBar bar{};
  MenuFileError error;
  bool ok = false;
  explicit Parsed(const std::string& text) {
    fixed_width_text = 1;  // 8 pixels a character
    ok = ParseMenuText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &bar, &error);
    fixed_width_text = 0;
  }
  ~Parsed() { FreeMenuBar(&bar); }
};

TEST(MenuFile, MenusItemsAndNumbersInFileOrder) {
  Parsed p(
      "File {\n"
      "  New game NOR x ALTN \"Start a new game\"\n"
      "  SEP\n"
      "  More NOR x SUBMENU {\n"
      "    Inner one VAR x FNC3\n"
      "    Deeper NOR x SUBMENU { Leaf NOR x }\n"
      "  } \"Help after the sub-menu\"\n"
      "  Last NOR x\n"
      "}\n"
      "View { Board VAR x }\n");
  ASSERT_TRUE(p.ok) << p.error.text << " at line " << p.error.line;
  ASSERT_EQ(p.bar.menu_count, 2);
  // Seven numbered items (six in File, Board in View), and item_count is one more than the highest
  // number, as the 198-item test shows with 199.
  EXPECT_EQ(p.bar.item_count, 8);  // items 1-7
  const Menu& file = p.bar.menus[0];
  EXPECT_STREQ(file.title, "File");
  // Four characters of 8 pixels.
  EXPECT_EQ(file.title_width, 32);
  ASSERT_EQ(file.item_count, 4);
  EXPECT_STREQ(file.items[0].label, "New game");
  EXPECT_EQ(file.items[0].number, 1);
  EXPECT_EQ(file.items[0].hot_key, 'N');
  // Every help word is stored followed by one blank, so the text ends in a blank.
  EXPECT_STREQ(file.items[0].help, "Start a new game ");
  EXPECT_EQ(file.items[1].flags, kItemSeparator);
  // A separator takes no number: New game is 1 and More is 2.
  EXPECT_EQ(file.items[1].number, -1);
  EXPECT_EQ(file.items[2].number, 2);
  ASSERT_NE(file.items[2].submenu, nullptr);
  EXPECT_STREQ(file.items[2].help, "Help after the sub-menu ");
  const Menu* more = file.items[2].submenu;
  EXPECT_EQ(more->title, nullptr);
  // Numbering runs depth first through sub-menus: More 2, Inner one 3, Deeper 4, Leaf 5, then Last
  // 6 and Board 7.
  EXPECT_EQ(more->items[0].number, 3);
  EXPECT_EQ(more->items[0].hot_key, '3');
  EXPECT_EQ(more->items[1].number, 4);
  EXPECT_EQ(more->items[1].submenu->items[0].number, 5);
  EXPECT_STREQ(more->items[1].submenu->items[0].label, "Leaf");
  EXPECT_EQ(file.items[3].number, 6);
  // The entry after the last of the four items is an end record.
  EXPECT_EQ(file.items[4].label, nullptr) << "an end record";
  EXPECT_TRUE(p.bar.has_help);
  for (int n = 1; n <= 6; ++n) ASSERT_NE(p.bar.items[n], nullptr) << n;
  EXPECT_STREQ(p.bar.items[5]->label, "Leaf");
  EXPECT_EQ(p.bar.items[1]->flags, kItemEnabled);
  // The screen width less the two four-letter titles, halved: (640 - 64) / 2 = 288.
  EXPECT_EQ(p.bar.title_spacing, (640 - 32 - 32) / 2);
  // Widths: label, +32 for a hot key, +8 for a sub-menu arrow; the menu 32 wider than its widest.
  EXPECT_EQ(file.width, 8 * 8 + 32 + 32);    // "New game" with its hot key
  EXPECT_EQ(more->width, 9 * 8 + 32 + 32);   // "Inner one" with its function key
}

TEST(MenuFile, WordsQuotesEscapesAndKeywordCase) {
  // A quote right after a word ends it (here the hot key); an escaped word may hold blanks and braces and is never
  // a keyword; keywords are read in any case.
  Parsed p("\\x4F\\x6E\\x65\\x20\\x7B\\x7D {\n"
           "  Save nor x alts\"as\"\n"
           "  \\x4E\\x4F\\x52 Var x\n"
           "  Sep\n"
           "}\n");
  ASSERT_TRUE(p.ok) << p.error.text;
  const Menu& menu = p.bar.menus[0];
  EXPECT_STREQ(menu.title, "One {}");
  EXPECT_STREQ(menu.items[0].label, "Save");
  // The quote right after alts ends that word, and the hot key comes from ALTS read in lower case.
  EXPECT_STREQ(menu.items[0].help, "as ");
  EXPECT_EQ(menu.items[0].hot_key, 'S');
  // An escaped NOR is a label, not a kind, so this item is numbered 2.
  EXPECT_STREQ(menu.items[1].label, "NOR");
  EXPECT_EQ(menu.items[1].number, 2);
  EXPECT_EQ(menu.items[2].flags, kItemSeparator);
}

TEST(MenuFile, OnlySeparatorsGiveNoNumberedItems) {
  // A CR LF pair ends a line here as well.
  Parsed p("Empty { SEP SEP\r\nSEP }");
  ASSERT_TRUE(p.ok);
  // With no numbered items, only the extra one is counted.
  EXPECT_EQ(p.bar.item_count, 1);
  EXPECT_EQ(p.bar.menus[0].item_count, 3);
  EXPECT_FALSE(p.bar.has_help);
}

TEST(MenuFile, ErrorsNameTheLine) {
  std::string many = "M {\n";
  for (int i = 0; i < 199; ++i) many += "Item NOR x\n";
  many += "}\n";
  std::string long_help = "M {\n Item NOR x \"";
  // Sixty five-character words make a help text too long for one line.
  for (int i = 0; i < 60; ++i) long_help += "word ";
  long_help += "\"\n}\n";
  std::string deep = "M {\n";
  for (int i = 0; i < 11; ++i) deep += "Sub NOR x SUBMENU {\n";
  struct Case {
    std::string text;
    const char* error;
    int line;
  };
  for (const Case& c : {Case{"Title\nItem NOR x }", "No { found", 2},
                        Case{"M {\n  Label without kind }", "Expecting NOR or SEP or VAR", 2},
                        Case{"M {\n Item NOR x\n", "Unexpected EOF", 3},
                        Case{"M {\n Item NOR", "Unexpected EOF", 2},
                        Case{"M { Item NOR x \"unclosed help", "Unexpected EOF", 1},
                        Case{long_help, "Comment line too long", 2},
                        Case{many, "Too many menu items", 200},
                        Case{deep, "Sub-menus nested too deep", 12}}) {
    SCOPED_TRACE(c.text.substr(0, 40));
    Parsed p(c.text);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error.text, c.error);
    EXPECT_EQ(p.error.line, c.line);
    EXPECT_EQ(p.bar.menus, nullptr) << "nothing is kept of a refused file";
  }
}

TEST(MenuFile, HundredNinetyEightItemsAreAllowed) {
  std::string text = "M {\n";
  for (int i = 0; i < 198; ++i) text += "Item NOR x\n";
  text += "}\n";
  Parsed p(text);
  ASSERT_TRUE(p.ok) << p.error.text;
  EXPECT_EQ(p.bar.item_count, 199);
  // The last item keeps its file-order number.
  EXPECT_EQ(p.bar.items[198]->number, 198);
}

}  // namespace
