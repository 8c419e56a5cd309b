// Reading a menu description: the tokenizer (blanks separate words, a double quote is a word of
// its own, a word starting with a backslash is a row of \xHH escapes) and the grammar of menus,
// items, kinds and attributes.
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/font.h"
#include "ui/menu_bar.h"

namespace {

// Words longer than this are cut to this many bytes while reading; the rest of the word is
// skipped, so it never becomes a token of its own.
constexpr size_t kMaxToken = 598;
constexpr size_t kMaxEscapes = 119;
// Each escape takes four bytes: a backslash, one ignored letter and two hex digits, so "\x41\x42"
// gives the two bytes 0x41 and 0x42.
constexpr size_t kEscapeLength = 4;
constexpr size_t kMaxLabel = 255;
constexpr size_t kMaxHelp = 255;
constexpr int kMaxItemsPerMenu = 200;
// Numbers 1 to 198 index MenuBar::items, whose 200 slots leave slot 0 unused.
constexpr int kMaxNumberedItems = 198;
constexpr int kHotKeyWidth = 32;
constexpr int kSubmenuArrowWidth = 8;
constexpr int kMenuMargin = 32;
constexpr int kHelpWidth = 632;
constexpr int kBarWidth = 640;

// What a bar owns: its texts, menus and item arrays (stable addresses).
struct MenuStorage {
  // The deques keep each element's address as more are appended, so label pointers, item arrays
  // and sub-menus handed to MenuItem and Menu stay valid. The menus vector is reserved to 25
  // entries in ParseMenuText, which covers 24 menus and the zeroed terminator.
  std::deque<std::string> texts;
  std::deque<std::vector<MenuItem>> item_arrays;
  std::deque<Menu> submenus;
  std::vector<Menu> menus;
};
// Each bar's storage is keyed by the bar's address; it lives until FreeMenuBar erases it, which
// frees every string and array the bar points into.
std::map<const MenuBar*, std::unique_ptr<MenuStorage>>& storages() {
  static std::map<const MenuBar*, std::unique_ptr<MenuStorage>> map;
  return map;
}

struct Token {
  std::string text;
  bool literal = false;  // made of escapes: never a keyword, brace or quote
};

struct ParseError {
  const char* text;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Escapes: a backslash, one ignored letter, two hexadecimal digits; decoding stops at the first
// group that is not one.
std::string DecodeEscapes(const std::string& raw) {
  std::string out;
  // Decoding stops at a trailing group shorter than four bytes, at a group without a backslash or
  // with a non-hex digit, at a zero byte, and after 119 output bytes.
  for (size_t i = 0; i + kEscapeLength <= raw.size() && out.size() < kMaxEscapes; i += kEscapeLength) {
    int high = HexDigit(raw[i + 2]), low = HexDigit(raw[i + 3]);
    if (raw[i] != '\\' || high < 0 || low < 0) break;
    char c = char(high * 16 + low);
    if (c == 0) break;
    out += c;
  }
  return out;
}

// Compares the token, upper-cased, with the keyword, so keywords must be given in capitals; "nor"
// and "Nor" both match "NOR". Escape-made tokens never match.
bool IsKeyword(const Token& token, const char* keyword) {
  if (token.literal) return false;
  size_t n = std::strlen(keyword);
  if (token.text.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(token.text[i])) != keyword[i]) return false;
  return true;
}

bool HasPrefix(const Token& token, const char* prefix) {
  if (token.literal) return false;
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= token.text.size() || std::toupper(static_cast<unsigned char>(token.text[i])) != prefix[i])
      return false;
  return true;
}

bool Is(const Token& token, const char* text) { return !token.literal && token.text == text; }

int MenuTextWidth(const char* text) {
  return fixed_width_text ? 8 * int(std::strlen(text)) : TextPixelWidth(text);
}

class MenuReader {
 public:
  MenuReader(const uint8_t* data, size_t size, MenuBar* bar, MenuStorage* store)
      : data_(data), size_(size), bar_(bar), store_(store), counter_(bar->item_count > 0 ? bar->item_count - 1 : 0) {}

  void ReadFile() {
    Token token;
    while (Next(&token)) {
      if (int(store_->menus.size()) >= kMaxMenusPerFile) throw ParseError{"Too many menus"};
      Menu menu{};
      // A menu may start directly with "{"; its title then stays null and its title width 0.
      if (!Is(token, "{")) {
        menu.title = Keep(token.text);
        menu.title_width = int16_t(MenuTextWidth(menu.title));
        if (!Next(&token) || !Is(token, "{")) throw ParseError{"No { found"};
      }
      ReadBody(&menu, 0);
      store_->menus.push_back(menu);
    }
    // For example, 135 numbered items leave counter_ at 135 and item_count at 136.
    bar_->item_count = int16_t(counter_ + 1);
  }

  int line() const { return line_; }

 private:
  // ---- tokens
  static bool Blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  bool Next(Token* token) {
    if (pushed_) {
      *token = pushback_;
      pushed_ = false;
      return true;
    }
    // Lines are counted only among blanks, which is enough because a word never contains a
    // newline.
    while (pos_ < size_ && Blank(data_[pos_])) {
      if (data_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= size_) return false;
    token->text.clear();
    token->literal = false;
    // A double quote is always a one-character token, and it also ends a word that runs into it.
    if (data_[pos_] == '"') {
      ++pos_;
      token->text = "\"";
      return true;
    }
    // A word longer than a token holds is cut; the rest of it is skipped.
    while (pos_ < size_ && !Blank(data_[pos_]) && data_[pos_] != '"') {
      if (token->text.size() < kMaxToken) token->text += char(data_[pos_]);
      ++pos_;
    }
    // The word has at least one byte here, since the loop starts on a byte that is neither blank
    // nor a quote.
    if (token->text[0] == '\\') {
      token->text = DecodeEscapes(token->text);
      token->literal = true;
    }
    return true;
  }

  void Push(const Token& token) {
    pushback_ = token;
    pushed_ = true;
  }

  Token Must() {
    Token token;
    if (!Next(&token)) throw ParseError{"Unexpected EOF"};
    return token;
  }

  // The string is stored in the bar's deque, so the returned pointer stays valid for the bar's
  // lifetime.
  const char* Keep(const std::string& text) { return store_->texts.emplace_back(text).c_str(); }

  // ---- grammar
  void ReadBody(Menu* menu, int depth) {
    std::vector<MenuItem>& items = store_->item_arrays.emplace_back();
    items.reserve(kMaxItemsPerMenu + 1);
    int widest = 0;
    // The token is pushed back so that ReadItem sees it as the first word of the label.
    for (Token token = Must(); !Is(token, "}"); token = Must()) {
      Push(token);
      MenuItem item = ReadItem(depth);
      widest = std::max(widest, item_width_);
      // Items past the 200th are still parsed and still use up item numbers and widen the menu,
      // but they are dropped. Because the array was reserved to 201 entries, &items.back() stays
      // valid.
      if (int(items.size()) < kMaxItemsPerMenu) {
        items.push_back(item);
        if (item.number > 0) bar_->items[item.number] = &items.back();
      }
    }
    // A zeroed item ends the array; item_count does not count it.
    items.push_back(MenuItem{});
    menu->items = items.data();
    menu->item_count = int16_t(items.size() - 1);
    menu->width = int16_t(widest + kMenuMargin);
  }

  MenuItem ReadItem(int depth) {
    MenuItem item{};
    std::string label;
    Token token = Must();
    // The label is the words before NOR, VAR or SEP, joined by single spaces; for example "Save
    // game NOR x ALTS" gives "Save game".
    while (!IsKind(token)) {
      if (!token.literal && (Is(token, "}") || Is(token, "{") || Is(token, "\"")))
        throw ParseError{"Expecting NOR or SEP or VAR"};
      if (!label.empty()) label += ' ';
      label += token.text;
      token = Must();
    }
    if (label.size() > kMaxLabel) label.resize(kMaxLabel);
    if (IsKeyword(token, "SEP")) {
      item.flags = kItemSeparator;
      item.number = -1;
      label.clear();
    } else {
      // Separators take no number; every other item takes the next number, and a number past 198
      // fails the whole file.
      if (++counter_ > kMaxNumberedItems) throw ParseError{"Too many menu items"};
      item.flags = kItemEnabled;
      item.number = int16_t(counter_);
      Must();  // the word after NOR or VAR is not used
    }
    item.label = Keep(label);
    item_width_ = MenuTextWidth(item.label);
    ReadAttributes(&item, depth);
    return item;
  }

  static bool IsKind(const Token& token) {
    return IsKeyword(token, "NOR") || IsKeyword(token, "VAR") || IsKeyword(token, "SEP");
  }

  void ReadAttributes(MenuItem* item, int depth) {
    int extra = 0;
    Token token;
    while (true) {
      token = Must();
      if (HasPrefix(token, "ALT") || HasPrefix(token, "FNC")) {
        // The fourth character, upper-cased, is the key: "ALTs" gives 'S', "FNC5" gives '5', and a
        // bare "ALT" gives 0.
        char key = token.text.size() > 3 ? token.text[3] : 0;
        item->hot_key = uint8_t(std::toupper(static_cast<unsigned char>(key)));
        extra += kHotKeyWidth;
      } else if (IsKeyword(token, "SUBMENU")) {
        item->submenu = ReadSubmenu(depth);
        extra += kSubmenuArrowWidth;
      } else if (Is(token, "\"")) {
        item->help = ReadHelp();
      } else {
        break;
      }
    }
    // The first token that is not an attribute is put back; it becomes the next item's first word
    // or the closing "}".
    Push(token);
    // Each hot key adds 32 pixels and each sub-menu arrow 8 to the label width that ReadBody uses
    // for the menu width.
    item_width_ += extra;
  }

  Menu* ReadSubmenu(int depth) {
    // Tracking opens at most ten levels below a bar menu.
    if (depth + 1 > kMaxSubmenuLevels) throw ParseError{"Sub-menus nested too deep"};
    if (!Is(Must(), "{")) throw ParseError{"No { found"};
    // The nested ReadBody overwrites item_width_ with the sub-menu's items, so the width of the
    // outer item is restored afterwards.
    int saved_width = item_width_;
    Menu& menu = store_->submenus.emplace_back();
    ReadBody(&menu, depth + 1);
    item_width_ = saved_width;
    return &menu;
  }

  const char* ReadHelp() {
    std::string help;
    // Words are joined with a trailing space after each. Over 255 bytes is an error; after that,
    // characters are dropped from the end until the text fits 632 pixels.
    for (Token token = Must(); !Is(token, "\""); token = Must()) {
      help += token.text;
      help += ' ';
      if (help.size() > kMaxHelp) throw ParseError{"Comment line too long"};
    }
    while (!help.empty() && MenuTextWidth(help.c_str()) > kHelpWidth) help.pop_back();
    bar_->has_help = true;
    return Keep(help);
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  int line_ = 1;
  MenuBar* bar_;
  MenuStorage* store_;
  int counter_;
  int item_width_ = 0;
  Token pushback_;
  bool pushed_ = false;
};

void FinishBar(MenuBar* bar, MenuStorage* store) {
  int titles = 0;
  for (const Menu& menu : store->menus) titles += menu.title_width;
  store->menus.push_back(Menu{});
  bar->menus = store->menus.data();
  bar->menu_count = int16_t(store->menus.size() - 1);
  // For example, 4 titles 200 pixels wide in all give (640 - 200) / 4 = 110 pixels of spacing. A
  // bar with no menus gets 0 rather than a division by zero.
  bar->title_spacing = int16_t(bar->menu_count ? (kBarWidth - titles) / bar->menu_count : 0);
}

}  // namespace

bool ParseMenuText(const uint8_t* data, size_t size, MenuBar* bar, MenuFileError* error) {
  // The bar is emptied first, so its old storage is released before parsing.
  FreeMenuBar(bar);
  auto store = std::make_unique<MenuStorage>();
  store->menus.reserve(kMaxMenusPerFile + 1);
  MenuReader reader(data, size, bar, store.get());
  try {
    reader.ReadFile();
  } catch (const ParseError& e) {
    // The line is the reader's line at the throw. On failure the partial storage is freed with the
    // unique_ptr and the bar is left zeroed.
    if (error) error->text = e.text, error->line = reader.line();
    *bar = MenuBar{};
    return false;
  }
  FinishBar(bar, store.get());
  // Storage is kept only on success, under the bar's address.
  storages()[bar] = std::move(store);
  return true;
}

void FreeMenuBar(MenuBar* bar) {
  storages().erase(bar);
  *bar = MenuBar{};
}
