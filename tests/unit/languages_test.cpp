// The files of every language the build made (build/home/DATAFILE/<lang>.rsc and its company)
// against the English ones: every form, object, message and menu item of English is there in
// the same kind, message formats take the same conversions, the piece and colour letters can
// be told apart, every menu file's hot keys differ, the help texts have the same topics and
// the opening names the same lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "games/message_formats.h"
#include "ui/menu_bar.h"
#include "ui/resources.h"
#include "support/temp_game_dir.h"

namespace {

// English is left out because it is always the reference that these languages are compared
// against.
const char* const kForeignCodes[] = {"ger", "fre", "spa"};

std::string datafile(const std::string& name) { return std::string(CHESS_HOME_DIR) + "/DATAFILE/" + name; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty string rather than an error, which is why callers check for
  // empty text.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The languages besides English whose resource file the build made.
std::vector<std::string> foreign_languages() {
  std::vector<std::string> out;
  for (const char* code : kForeignCodes)
    if (std::filesystem::exists(datafile(std::string(code) + ".rsc"))) out.push_back(code);
  return out;
}

// One object of a form as far as the program relies on it.
struct ObjectShape {
  // Only the id and the kind are compared, so translated labels or changed layout do not fail the
  // comparison.
  int id;
  FormObjectType type;
  bool operator==(const ObjectShape&) const = default;
};

struct ResourceCopy {
  // The forms are held by form number, each with its objects in the order of the form's linked
  // list.
  std::vector<std::vector<ObjectShape>> forms;
  std::vector<std::string> messages;
};

ResourceCopy load_copy(const std::string& code) {
  ResourceCopy copy;
  const std::string bytes = read_file(datafile(code + ".rsc"));
  std::string error;
  EXPECT_EQ(load_resources_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error), 0)
      << code << ": " << error;
  // Everything is copied out before unload_resources, so two languages can be compared after both
  // have been unloaded.
  for (int form = 0; form < form_count(); ++form) {
    std::vector<ObjectShape> objects;
    for (const FormObject* o = form_first_object(form); o; o = o->next) objects.push_back({o->id, o->type});
    copy.forms.push_back(objects);
  }
  for (int n = 0; n < message_count(); ++n) copy.messages.push_back(get_message(n));
  unload_resources();
  return copy;
}

// The printf conversions of a text, in order ("%d", "%s", "%%", ...).
std::vector<std::string> conversions(const std::string& text) {
  // The pattern matches flags, width, precision, a length modifier and the conversion letter. "%%"
  // counts too, so a dropped literal percent fails. For example, "Move %d: %5.2f%%" gives {"%d",
  // "%5.2f", "%%"}.
  static const std::regex conversion(R"(%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l)?[diouxXcsfeEgG%])");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

class Languages : public testing::Test {
 protected:
  void SetUp() override {
    languages_ = foreign_languages();
    // Skipping in SetUp skips the test body as well, so builds with English alone pass without
    // comparisons.
    if (languages_.empty()) GTEST_SKIP() << "no language besides English was built";
  }
  std::vector<std::string> languages_;
};

TEST_F(Languages, EveryFormAndObjectOfEnglishIsThereInItsKind) {
  const ResourceCopy english = load_copy("eng");
  for (const std::string& code : languages_) {
    SCOPED_TRACE(code);
    const ResourceCopy other = load_copy(code);
    ASSERT_EQ(other.forms.size(), english.forms.size());
    for (size_t form = 0; form < english.forms.size(); ++form)
      EXPECT_EQ(other.forms[form], english.forms[form]) << "form " << form << " differs in its ids or kinds";
  }
}

TEST_F(Languages, EveryMessageOfEnglishIsThereWithTheSameConversions) {
  const ResourceCopy english = load_copy("eng");
  for (const std::string& code : languages_) {
    SCOPED_TRACE(code);
    const ResourceCopy other = load_copy(code);
    for (size_t n = 0; n < english.messages.size(); ++n) {
      // A number that English leaves empty is not required in the other languages.
      if (english.messages[n].empty()) continue;
      // Checked before indexing, so a shorter message table stops this language instead of reading
      // past its end.
      ASSERT_LT(n, other.messages.size()) << "message " << n << " is missing";
      EXPECT_NE(other.messages[n], "") << "message " << n << " is missing";
      EXPECT_EQ(conversions(other.messages[n]), conversions(english.messages[n]))
          << "message " << n << ": \"" << other.messages[n] << "\"";
    }
    for (const MessageFormat& f : message_formats())
      EXPECT_TRUE(message_text_matches(other.messages.at(size_t(f.message)), f)) << "message " << f.message;
  }
}

// The notation reads a piece letter in upper case before a file letter in lower case, and the
// FEN reader a colour letter; each alphabet must hold distinct letters.
TEST_F(Languages, PieceAndColourLettersAreDistinctCapitals) {
  for (const std::string& code : languages_) {
    SCOPED_TRACE(code);
    const ResourceCopy other = load_copy(code);
    const std::string pieces = other.messages.at(21), colours = other.messages.at(159);
    ASSERT_EQ(pieces.size(), 6u) << pieces;
    ASSERT_EQ(colours.size(), 2u) << colours;
    for (const std::string& letters : {pieces, colours}) {
      // The set drops repeats, so its size equals the string's only when all letters differ. For
      // example, "NNBRQK" gives a set of 5 against 6.
      EXPECT_EQ(std::set<char>(letters.begin(), letters.end()).size(), letters.size()) << letters;
      // Only ASCII capitals pass, since the notation reads a capital piece letter before a
      // lower-case file.
      for (char c : letters) EXPECT_TRUE(c >= 'A' && c <= 'Z') << letters;
    }
  }
}

// ---------------------------------------------------------------- menus
struct ParsedBar {
  MenuBar bar{};
  // Freed by the destructor, so the bar is released even when an ASSERT in parse_menu returns
  // early.
  ~ParsedBar() { FreeMenuBar(&bar); }
};

// ASSERT in a helper only returns from the helper, so the caller goes on with whatever the bar
// holds; the failure is still recorded.
void parse_menu(const std::string& name, ParsedBar* parsed) {
  const std::string text = read_file(datafile(name));
  ASSERT_FALSE(text.empty()) << name;
  MenuFileError error;
  ASSERT_TRUE(ParseMenuText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &parsed->bar, &error))
      << name << ":" << error.line << ": " << error.text;
}

// The numbers and sub-menu shape of a menu's items, in order.
void item_shape(const Menu& menu, std::vector<std::string>* out) {
  for (int i = 0; i < menu.item_count; ++i) {
    const MenuItem& item = menu.items[i];
    // Each item becomes its number, plus "h" if it has help and "{" if it opens a submenu, whose
    // items follow and are closed by "}". For example, item 12 with help and a submenu gives
    // "12h{" … "}".
    out->push_back(std::to_string(item.number) + (item.help ? "h" : "") + (item.submenu ? "{" : ""));
    if (item.submenu) {
      item_shape(*item.submenu, out);
      out->push_back("}");
    }
  }
}

std::vector<std::string> bar_shape(const MenuBar& bar) {
  std::vector<std::string> out;
  for (int m = 0; m < bar.menu_count; ++m) {
    // Only whether a title exists is compared, not its text, which is translated.
    out.push_back(bar.menus[m].title ? "menu" : "untitled");
    item_shape(bar.menus[m], &out);
  }
  return out;
}

void collect_hot_keys(const Menu& menu, std::map<uint8_t, int>* keys, std::vector<std::string>* clashes) {
  for (int i = 0; i < menu.item_count; ++i) {
    const MenuItem& item = menu.items[i];
    if (item.hot_key) {
      // emplace keeps the first item that holds a key. A later item with the same key is reported
      // against it, as "X: items 5 and 9".
      auto [it, fresh] = keys->emplace(item.hot_key, item.number);
      if (!fresh)
        clashes->push_back(std::string(1, char(item.hot_key)) + ": items " + std::to_string(it->second) + " and " +
                           std::to_string(item.number));
    }
    if (item.submenu) collect_hot_keys(*item.submenu, keys, clashes);
  }
}

TEST(LanguageMenus, EveryMenuFileHasDistinctHotKeys) {
  std::vector<std::string> codes = foreign_languages();
  // English is checked too, ahead of the other languages.
  codes.insert(codes.begin(), "eng");
  for (const std::string& code : codes) {
    for (const std::string& name : {code + ".mnu", code + "db.mnu"}) {
      SCOPED_TRACE(name);
      ParsedBar parsed;
      parse_menu(name, &parsed);
      std::map<uint8_t, int> keys;
      std::vector<std::string> clashes;
      for (int m = 0; m < parsed.bar.menu_count; ++m) collect_hot_keys(parsed.bar.menus[m], &keys, &clashes);
      EXPECT_TRUE(clashes.empty()) << testing::PrintToString(clashes);
      // A file with no hot key at all also fails.
      EXPECT_FALSE(keys.empty());
    }
  }
}

TEST_F(Languages, EveryMenuItemOfEnglishIsThereInTheSamePlace) {
  for (const char* suffix : {".mnu", "db.mnu"}) {
    ParsedBar english;
    parse_menu(std::string("eng") + suffix, &english);
    for (const std::string& code : languages_) {
      SCOPED_TRACE(code + suffix);
      ParsedBar other;
      parse_menu(code + suffix, &other);
      EXPECT_EQ(bar_shape(other.bar), bar_shape(english.bar));
      EXPECT_EQ(other.bar.item_count, english.bar.item_count);
      // Checks each entry from 1 up to the English count and requires a non-null item with a
      // non-empty label.
      for (int n = 1; n < english.bar.item_count; ++n) {
        const MenuItem* item = other.bar.items[n];
        ASSERT_NE(item, nullptr) << "item " << n;
        EXPECT_STRNE(item->label, "") << "item " << n;
      }
    }
  }
}

// ---------------------------------------------------------------- help and opening names
std::set<std::string> help_markers(const std::string& text, const std::regex& marker) {
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

TEST_F(Languages, HelpTextsHaveTheTopicsAndLinksOfEnglish) {
  // Anchors #r(n) and links #a(n) are compared as sets, so their order and number of occurrences
  // may differ between languages.
  const std::regex anchor(R"(#r\(\d+\))"), link(R"(#a\(\d+\))");
  for (const char* kind : {"help.txt", "pres.txt"}) {
    const std::string english = read_file(datafile(std::string("eng") + kind));
    for (const std::string& code : languages_) {
      SCOPED_TRACE(code + kind);
      const std::string text = read_file(datafile(code + kind));
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(help_markers(text, anchor), help_markers(english, anchor));
      EXPECT_EQ(help_markers(text, link), help_markers(english, link));
      // With CR LF ends a blank line reads "\r\n\r\n", so "\n\n" only appears where LF-only line
      // ends were used.
      EXPECT_EQ(text.find("\n\n"), std::string::npos) << "the help files keep CR LF line ends";
    }
  }
}

TEST_F(Languages, OpeningNamesFollowTheEnglishLines) {
  const std::vector<std::string> english = test_support::TextLines(read_file(datafile("engopen.txt")));
  ASSERT_GT(english.size(), 2u);
  for (const std::string& code : languages_) {
    SCOPED_TRACE(code);
    const std::vector<std::string> lines = test_support::TextLines(read_file(datafile(code + "open.txt")));
    ASSERT_EQ(lines.size(), english.size());
    int translated = 0;
    // The lines come in pairs: a name, then its moves. Only names may be translated; the moves
    // must match English exactly.
    for (size_t i = 0; i < lines.size(); i += 2) {
      EXPECT_FALSE(lines[i].empty());
      EXPECT_EQ(lines[i + 1], english[i + 1]) << "the moves of line " << i / 2;
      if (lines[i] != english[i]) ++translated;
    }
    // Guards against a copied English file passing as a translation.
    EXPECT_GT(translated, 0) << "no name was translated";
  }
}

}  // namespace
