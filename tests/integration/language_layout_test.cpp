// Every form and menu of every built language drawn on the board screen: no text is drawn
// outside its object or over another object's text or field, and every menu fits the screen.
// An object's text pixels are found by drawing its form once as it is and once with that
// text emptied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "support/golden_hashes.h"
#include "support/ui_harness.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/graphics_startup.h"
#include "ui/layout.h"
#include "ui/menu_bar.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

namespace {

// The difference code reads a frame index i as x = i % 640, y = i / 640, so captured frames are
// taken to be one byte per pixel in rows of 640; kCell is the 8-pixel width of one text character.
constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kCell = 8;

// Only languages whose resource file was built are checked; if none was built, the tests loop over
// nothing and pass.
std::vector<std::string> built_languages() {
  std::vector<std::string> out;
  for (const char* code : {"eng", "ger", "fre", "spa"})
    if (std::filesystem::exists(std::string(CHESS_HOME_DIR) + "/DATAFILE/" + code + ".rsc")) out.push_back(code);
  return out;
}

struct Box {
  // The default Box is empty because its x2 of -1 is less than its x1 of 0.
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive; empty when x2 < x1
  bool empty() const { return x2 < x1; }
  bool contains(const Box& b) const { return b.x1 >= x1 && b.x2 <= x2 && b.y1 >= y1 && b.y2 <= y2; }
  // Overlap is inclusive on both axes, and an empty box never meets anything, so objects that
  // field_place maps to Box{} never cause a failure.
  bool meets(const Box& b) const { return !empty() && !b.empty() && b.x1 <= x2 && x1 <= b.x2 && b.y1 <= y2 && y1 <= b.y2; }
};

std::string describe(const Box& b) {
  return "(" + std::to_string(b.x1) + "," + std::to_string(b.y1) + ")-(" + std::to_string(b.x2) + "," +
         std::to_string(b.y2) + ")";
}

// The form is opened without its input loop, captured, and then closed before returning, so each
// picture starts from the same board screen.
std::vector<uint8_t> form_picture(int form) {
  open_form_without_loop(form);
  std::vector<uint8_t> frame = CaptureScreenFrame();
  run_form(form_code::kClose);
  return frame;
}

// The pixels where two pictures differ, and their bounding box.
struct Ink {
  std::vector<bool> pixels;
  Box bounds;
};
Ink difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Ink ink;
  ink.pixels.assign(a.size(), false);
  // Bounds start inverted, so the first differing pixel sets all four edges; index 1285, for
  // example, gives x = 5, y = 2.
  ink.bounds = Box{kScreenWidth, kScreenHeight, -1, -1};
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    ink.pixels[i] = true;
    const int x = int(i % kScreenWidth), y = int(i / kScreenWidth);
    ink.bounds = Box{std::min(ink.bounds.x1, x), std::min(ink.bounds.y1, y), std::max(ink.bounds.x2, x),
                     std::max(ink.bounds.y2, y)};
  }
  // If no pixel differs, x2 is still -1, and the bounds are reset to the default empty Box.
  if (ink.bounds.x2 < 0) ink.bounds = Box{};
  return ink;
}

// Labels flagged hidden or not drawn, and radios that are hidden or carry an edit field, are
// skipped; checks and buttons with text always count.
bool has_text(const FormObject* o) {
  if (!o->text || !*o->text) return false;
  switch (o->type) {
    case FormObjectType::Label: return !(o->flags & (label_flags::kHidden | label_flags::kNotDrawn));
    case FormObjectType::Radio: return !(o->flags & (radio_flags::kHidden | radio_flags::kWithEdit));
    case FormObjectType::Check:
    case FormObjectType::Button: return true;
    default: return false;
  }
}

// Where an object's text may be drawn: its own extent, as the form file gave it.
Box text_place(const FormObject* o) {
  // The text band runs from 16 rows above the object's y to 1 row below it.
  const int top = o->y - 16, bottom = o->y + 1;
  switch (o->type) {
    case FormObjectType::Label: {
      const int left = o->x + ((o->flags & label_flags::kOffset16) ? 16 : 0);
      return Box{left, top, o->label.right - 1, bottom};
    }
    case FormObjectType::Check: return Box{o->x + 16, top, o->check.label_right + 2 * kCell - 1, bottom};
    case FormObjectType::Radio: {
      // When label_cells is 0, the width falls back to the text length; a 5-character radio at x
      // then spans x+16 to x+55.
      const int cells = o->radio.label_cells ? o->radio.label_cells : int(std::strlen(o->text));
      return Box{o->x + 16, top, o->x + 16 + kCell * cells - 1, bottom};
    }
    case FormObjectType::Button: {
      // The button is centred on x; a label_width of 40 gives half = 28, so the box spans x-28 to
      // x+27.
      const int half = o->button.label_width / 2 + kCell;
      return Box{o->x - half, o->y - 12, o->x + half - 1, o->y + 12};
    }
    default: return Box{};
  }
}

// The fields other texts must keep clear of.
Box field_place(const FormObject* o) {
  // Hidden edit fields and inactive buttons return an empty box, so no text is ever faulted for
  // touching them.
  switch (o->type) {
    case FormObjectType::Edit:
      if (o->flags & edit_flags::kHidden) return Box{};
      return Box{EditFieldTextX(o) - 4, o->y - 18, EditFieldTextX(o) + kCell * o->edit.max_length + 4, o->y + 3};
    case FormObjectType::PickList: return Box{o->x, o->y, o->list.right - 1, o->list.bottom - 1};
    case FormObjectType::TextArea: return Box{o->x, o->y, o->area.right - 1, o->area.bottom - 1};
    case FormObjectType::Choice: return Box{o->x - 2, o->y - 2, o->x + o->choice.width + 1, o->y + 17};
    case FormObjectType::Button:
      if (o->flags & button_flags::kInactive) return Box{};
      return text_place(o);
    default: return Box{};
  }
}

class LanguageLayout : public ::testing::Test {
 protected:
  // The board screen is started once and shared by both tests of the suite.
  static void SetUpTestSuite() {
    StartBoardScreen();
    SelectViewPalette();
    FadeIn();
  }
  static void TearDownTestSuite() {
    FreeAllImages();
    FreeMonoImages();
  }
};

struct Drawn {
  const FormObject* object;
  Ink ink;
};

void check_form(const std::string& code, int form) {
  SCOPED_TRACE(code + " form " + std::to_string(form));
  const FormObject* box = form_first_object(form);
  ASSERT_NE(box, nullptr);
  const std::vector<uint8_t> whole = form_picture(form);
  const Box inside{box->x, box->y, box->x + box->box.width - 1, box->y + box->box.height - 1};
  std::vector<Drawn> drawn;
  for (FormObject* o = box->next; o; o = o->next) {
    if (!has_text(o)) continue;
    // The object briefly points at a stack buffer; the original pointer must be put back before
    // the next capture, because the failure messages and the pairwise check below print o->text.
    char* text = o->text;
    char nothing[1] = {0};
    o->text = nothing;
    const std::vector<uint8_t> without = form_picture(form);
    o->text = text;
    Ink ink = difference(whole, without);
    // A text whose removal changes no pixel is not checked at all.
    if (ink.bounds.empty()) continue;
    const Box place = text_place(o);
    EXPECT_TRUE(place.contains(ink.bounds)) << "the text \"" << text << "\" (id " << int(o->id) << ") is drawn at "
                                            << describe(ink.bounds) << ", outside its object " << describe(place);
    EXPECT_TRUE(inside.contains(ink.bounds)) << "the text \"" << text << "\" runs out of the form "
                                             << describe(inside);
    // Every other object's field is tested, including objects that have no text of their own.
    for (const FormObject* other = box->next; other; other = other->next) {
      if (other == o) continue;
      EXPECT_FALSE(field_place(other).meets(ink.bounds))
          << "the text \"" << text << "\" runs into the field of id " << int(other->id);
    }
    drawn.push_back({o, std::move(ink)});
  }
  for (size_t a = 0; a < drawn.size(); ++a)
    for (size_t b = a + 1; b < drawn.size(); ++b) {
      // Meeting bounding boxes are only a quick filter; the check fails only when some pixel
      // belongs to both texts' ink.
      if (!drawn[a].ink.bounds.meets(drawn[b].ink.bounds)) continue;
      size_t shared = 0;
      for (size_t i = 0; i < drawn[a].ink.pixels.size(); ++i) shared += drawn[a].ink.pixels[i] && drawn[b].ink.pixels[i];
      EXPECT_EQ(shared, 0u) << "the texts \"" << drawn[a].object->text << "\" and \"" << drawn[b].object->text
                            << "\" overlap";
    }
}

TEST_F(LanguageLayout, NoFormTextIsDrawnOutsideItsObject) {
  for (const std::string& code : built_languages()) {
    ASSERT_EQ(load_resources(("DATAFILE\\" + code + ".rsc").c_str()), 0) << code;
    // Every form from 0 to form_count() - 1 is checked, and the resources are unloaded before the
    // next language is loaded.
    for (int form = 0; form < form_count(); ++form) check_form(code, form);
    unload_resources();
  }
}

// A menu's pull-down and each sub-menu, where the bar opens them, lie on the screen.
void check_menu(const Menu& menu, const std::string& name) {
  EXPECT_GE(menu.x, 0) << name;
  EXPECT_LE(menu.x + menu.width, kScreenWidth) << name;
  // A pull-down is 16 pixels per item plus 16 more; at y = 16 with 10 items, its bottom is 192.
  EXPECT_LE(menu.y + 16 * menu.item_count + 16, kScreenHeight) << name;
  for (int row = 0; row < menu.item_count; ++row) {
    const MenuItem& item = menu.items[row];
    if (!item.submenu) continue;
    Menu sub = *item.submenu;
    // Placed as the bar places it: to the right when it fits, else to the left.
    sub.x = int16_t(menu.x + menu.width + sub.width < kScreenWidth + 2 ? menu.x + menu.width - 1
                                                                        : menu.x + 1 - sub.width);
    sub.y = int16_t(menu.y + 16 * row);
    check_menu(sub, name + "/" + item.label);
  }
}

TEST_F(LanguageLayout, EveryMenuFitsTheScreen) {
  dos::set_game_directory(BuiltHome());
  for (const std::string& code : built_languages()) {
    SCOPED_TRACE(code);
    // Hooks are reset so that loading and activating run with none installed; view mode 1 selects
    // the main bar and 5 the database bar.
    menu_bar_hooks = MenuBarHooks{};
    LoadMenus(("DATAFILE\\" + code + ".mnu").c_str(), ("DATAFILE\\" + code + "db.mnu").c_str());
    for (MenuBar* bar : {main_menu_bar(), database_menu_bar()}) {
      view_mode = bar == main_menu_bar() ? 1 : 5;
      ActivateMenuBar();
      int x = 8;
      for (int m = 0; m < bar->menu_count; ++m) {
        const Menu& menu = bar->menus[m];
        if (menu.hidden) continue;
        // Titles run from x = 8 with a 16-pixel gap after each one; hidden menus take no space,
        // and each title is checked before its gap is added.
        x += menu.title_width;
        EXPECT_LE(x, kScreenWidth) << "the title " << menu.title << " runs off the bar";
        x += 16;
        check_menu(menu, menu.title);
      }
    }
    UnloadMenus();
  }
  // view_mode is put back to 1 for the tests that follow.
  view_mode = 1;
}

}  // namespace
