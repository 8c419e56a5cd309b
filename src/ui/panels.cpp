/*
 * Provides the frame shared by the information panels of the main screen. Panel rectangles come
 * from current_layout. PanelAtPoint maps a point to a panel or to its title button.
 * HandlePanelClick shows the button pressed and dispatches to the panel's handler. For most panels
 * the game clock is paused while the handler runs. RedrawPanels draws the requested panels in a
 * fixed order with the pointer hidden. Title strips, the background and the comment text of the
 * text and game-information panels are drawn here. Parts of the program built elsewhere are
 * reached through panel_hooks, whose entries may be null. InstallPanels publishes the redraw and
 * clock entry points into ui_services.
 */
#include "ui/panels.h"

#include <cstring>
#include <memory>

#include "games/game_record.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "system/game_clock.h"
#include "ui/blit.h"
#include "ui/board_paint.h"
#include "ui/board_view.h"
#include "ui/clock_panel.h"
#include "ui/display_state.h"
#include "ui/eval_table_panel.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/graph_panel.h"
#include "ui/move_list_scroll_bar.h"
#include "ui/game_info_panel.h"
#include "ui/image.h"
#include "ui/move_list_panel.h"
#include "ui/notation_panel.h"
#include "ui/panel_popups.h"
#include "ui/piece_set_format.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/search_view.h"
#include "ui/setup_palette.h"
#include "ui/text_area.h"
#include "ui/text_editor.h"
#include "ui/ui_input.h"
#include "ui/ui_services.h"

// Indexed by panel number. Only the eighth entry depends on the build: it is 0 in release builds.
uint8_t panel_title_button[kPanelCount] = {0, 0, 1, 0, 1, 1, 1, kBuild.release ? 0 : 1, 1, 0};
uint8_t info_panel_text_mode = 0;
// Zero-initialised, so every hook is null until something installs it.
PanelHooks panel_hooks{};

namespace {

constexpr int kTitleText = 128;
constexpr int kTitleTextX = 8;
// Returned for a missing layout or an out-of-range panel, so callers always get a valid reference.
constexpr Rect kNoRect{0, 0, 0, 0};

const Image* background_texture() { return image_table[kSlotBackgroundTexture]; }

const Image* title_button_image(bool pressed) {
  return image_table[pressed ? kSlotTitleButtonDown : kSlotTitleButtonUp];
}

// Runs a panel's click handler with the game clock paused around it.
template <typename F>
int paused(F handler) {
  // The handler's result is saved first so that the clock resumes before the result is returned.
  pause_game_clock();
  const int result = handler();
  resume_game_clock();
  return result;
}

int board_click(Move* move, int x, int y, unsigned buttons) {
  // The right button never reaches the move handler. In setup mode it selects the move tool and
  // waits for release. Otherwise it goes to board_right_click. The click gives 0 either way.
  if (buttons & platform::kMouseRight) {
    if (panel_hooks.setup_mode && panel_hooks.setup_mode()) {
      SelectSetupTool(setup_tool_id::kMove);
      WaitMouseRelease();
    } else if (panel_hooks.board_right_click) {
      panel_hooks.board_right_click(x, y);
    }
    return 0;
  }
  if (!move || !panel_hooks.board_click) return 0;
  // Left clicks are ignored while the side to move is played remotely.
  if (panel_hooks.remote_to_move && panel_hooks.remote_to_move()) return 0;
  return panel_hooks.board_click(move, x, y);
}

int clocks_click() {
  // Flips analog_clocks between 0 and 1, redraws the clock panel with its title, then waits for
  // the button to be released.
  analog_clocks ^= 1;
  RedrawPanels(PanelBit(kPanelClocks), 1);
  WaitMouseRelease();
  return 0;
}

int hook_click(int (*hook)(int, int), int x, int y) { return hook ? hook(x, y) : 0; }

// The setup palette, board and clocks run without pausing the clock. Every other panel's handler
// runs inside paused. kPanelNone and unknown panels give 0.
int panel_click(int panel, Move* move, int x, int y, unsigned buttons) {
  switch (panel) {
    case kPanelSetupPalette: return hook_click(panel_hooks.setup_palette_click, x, y);
    case kPanelBoard: return board_click(move, x, y, buttons);
    case kPanelClocks: return clocks_click();
    case kPanelNotation: return paused([&] { return NotationPanelClick(x, y); });
    case kPanelText: return paused([&] { EditPanelText(x, y); return 0; });
    case kPanelGameInfo: return paused([&] { return GameInfoClick(x, y); });
    case kPanelMaterial: return paused([&] { return GraphPanelClick(x, y); });
    case kPanelSearch: return paused([&] { return hook_click(panel_hooks.search_view_click, x, y); });
    case kPanelEvalTable: return paused([&] { return EvalTableClick(x, y); });
    case kPanelMoveList:
      return paused([&] { return MoveListClick(move, x, y); });
    case kPanelGameList: return paused([&] { return hook_click(panel_hooks.game_list_click, x, y); });
    default: return 0;
  }
}

void draw_hook(void (*hook)(int), int titles) {
  if (hook) hook(titles);
}

void draw_text_panel(int titles) {
  if (titles) DrawPanelTitleMessage(kPanelText, kTitleText);
  ShowPanelText(display_state.panel_message);
}

void draw_info_panel(int titles) {
  // In text mode the panel shows panel_message under the same title as the text panel; otherwise
  // it shows the game information.
  if (info_panel_text_mode) {
    if (titles) DrawPanelTitleMessage(kPanelGameInfo, kTitleText);
    ShowInfoPanelText(display_state.panel_message);
  } else {
    DrawGameInfo(titles);
  }
}

// A comment text wrapped into a panel, with room for one inserted break per 16-pixel line.
void show_text_in(int panel, const char* text) {
  const Rect& r = PanelRect(panel);
  // A null text leaves the panel cleared to the background.
  if (!text) {
    ClearPanelRect(r);
    return;
  }
  DrawTextArea(text, nullptr, r, panel_text_colour, background_texture());
}

void edit_text_in(int panel, int x, int y) {
  // There is nothing to comment when no entry is current. The same holds at entry 0 when the
  // game's first move is not a move entry.
  if (current_entry == kNoEntry || (current_entry == 0 && !is_move_entry(current_game.moves[0])))
    return;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCommentBufferSize]);
  // If the comment buffer cannot be allocated, the click does nothing.
  if (!buffer) return;
  const char* message = display_state.panel_message;
  std::strncpy(buffer.get(), message ? message : "", kCommentBufferSize - 1);
  // strncpy does not terminate a text of 10,239 or more characters, so the last byte is set
  // explicitly.
  buffer[kCommentBufferSize - 1] = 0;
  EditTextField(buffer.get(), PanelRect(panel), x, y, kCommentBufferSize, panel_text_colour,
                background_texture());
  // An emptied text clears the comment (null) instead of storing "".
  game_set_comment(buffer[0] ? buffer.get() : nullptr);
  game_show_comment();
  // The comment can appear in all three panels, so all three are redrawn, without titles.
  RedrawPanels(PanelBit(kPanelText) | PanelBit(kPanelNotation) | PanelBit(kPanelGameInfo), 0);
}

}  // namespace

const Rect& PanelRect(int panel) {
  // An absent layout or a bad index gives the all-zero rectangle.
  if (!current_layout || panel < 0 || panel >= kPanelCount) return kNoRect;
  return current_layout->rects[panel];
}

bool PanelShown(int panel) {
  return current_layout && panel >= 0 && panel < kPanelCount &&
         (current_layout->panels & PanelBit(panel));
}

const char* PanelMessage(int message) {
  const char* m = resources_loaded() ? get_message(message) : nullptr;
  return m ? m : "";
}

bool TitleButtonHit(int x, int y, int panel) {
  const Image* button = title_button_image(false);
  if (!button || !PanelShown(panel)) return false;
  const Rect& r = PanelRect(panel);
  // The button sits at the right end of the title strip. A 20 x 16 button over a panel with x2 =
  // 300 and y1 = 100 is hit for x 280..299 and y 83..98, the same box DrawTitleButton paints.
  return x >= r.x2 - button->width && x <= r.x2 - 1 && y >= r.y1 - button->height - 1 &&
         y <= r.y1 - 2;
}

int PanelAtPoint(int x, int y) {
  // The board wins over every panel. In setup mode any other point belongs to the setup palette.
  if (PointInRect(x, y, board_rect)) return kPanelBoard;
  if (panel_hooks.setup_mode && panel_hooks.setup_mode()) return kPanelSetupPalette;
  for (int i = 1; i < kPanelCount; ++i) {
    const Rect& r = PanelRect(i);
    // Above a panel's top edge, only its title button counts. Inside the rectangle, the panel must
    // be shown. The lowest matching index wins.
    if (y < r.y1) {
      if (panel_title_button[i] && TitleButtonHit(x, y, i)) return i;
    } else if (PanelShown(i) && PointInRect(x, y, r)) {
      return i;
    }
  }
  return kPanelNone;
}

int HandlePanelClick(Move* move, int x, int y, unsigned buttons) {
  const int panel = PanelAtPoint(x, y);
  // panel > 0 excludes the setup palette, kPanelNone and panel 0 from the button handling.
  const bool button = panel > 0 && panel_title_button[panel] && TitleButtonHit(x, y, panel);
  // The button is drawn pressed for the whole click and drawn up again afterwards.
  if (button) DrawTitleButton(panel, true);
  const int result = panel_click(panel, move, x, y, buttons);
  if (button) DrawTitleButton(panel, false);
  return result;
}

void RedrawPanels(PanelBits mask, int titles) {
  HidePointer();
  const auto wanted = [&](int panel) { return (mask & PanelBit(panel)) && PanelShown(panel); };
  // The clock panel is drawn whenever its bit is set, without the PanelShown test the others use.
  if (mask & PanelBit(kPanelClocks)) DrawClocksPanel(titles);
  if (wanted(kPanelText)) draw_text_panel(titles);
  if (wanted(kPanelNotation)) DrawNotationPanel(titles);
  if (wanted(kPanelMaterial)) {
    // graph_kind 0 is the material panel; every other kind is drawn as a graph.
    if (graph_kind == 0) DrawMaterialPanel(titles);
    else DrawGraphPanel(titles);
  }
  if (wanted(kPanelGameInfo)) draw_info_panel(titles);
  if (wanted(kPanelEvalTable)) DrawEvalTable(titles);
  if (wanted(kPanelMoveList)) DrawMoveList(titles);
  if (wanted(kPanelSearch)) draw_hook(panel_hooks.draw_search_view, titles);
  if (wanted(kPanelGameList)) draw_hook(panel_hooks.draw_game_list, titles);
  ShowPointer();
}

void RedrawMovePanels() { RedrawPanels(kMovePanels, 1); }
void RedrawInfoPanels() { RedrawPanels(kInfoPanels, 0); }
void RepaintAll() { RepaintScreen(1); }

void ClearPanelRect(const Rect& rect) {
  // An inverted rectangle, such as the all-zero one stays valid, is skipped.
  if (rect.x2 < rect.x1 || rect.y2 < rect.y1) return;
  HidePointer();
  // The background texture is tiled when present; otherwise the rectangle is filled with
  // background_colour.
  if (const Image* texture = background_texture())
    TileScreen(texture, rect);
  else
    gfx::bar(rect.x1, rect.y1, rect.x2, rect.y2, background_colour);
  ShowPointer();
}

void DrawTitleButton(int panel, bool pressed) {
  const Image* image = title_button_image(pressed);
  if (!image || !PanelShown(panel)) return;
  const Rect& r = PanelRect(panel);
  HidePointer();
  // Same box as TitleButtonHit: the image's width and height end one column left of x2 and two
  // rows above y1.
  PutHook(image, r.x2 - image->width, r.y1 - image->height - 1, r.x2 - 1, r.y1 - 2);
  ShowPointer();
}

void DrawPanelTitle(int panel, const char* text) {
  if (!PanelShown(panel)) return;
  const Rect& r = PanelRect(panel);
  // The strip is the 24 rows directly above the panel, from y1 - 24 to y1 - 1.
  const Rect strip{r.x1, int16_t(r.y1 - kTitleStripRows), r.x2, int16_t(r.y1 - 1)};
  HidePointer();
  if (const Image* texture = image_table[kSlotTitleTexture])
    TileFromCorner(texture, strip);
  else
    gfx::bar(strip.x1, strip.y1, strip.x2, strip.y2, background_colour);
  if (panel_title_button[panel]) DrawTitleButton(panel, false);
  // Colour and alignment are globals shared with other drawing code, so they are saved here and
  // restored below.
  const uint8_t saved_colour = drawing_colour;
  const uint8_t saved_h = text_align_horizontal, saved_v = text_align_vertical;
  text_align_horizontal = text_align_vertical = 0;
  drawing_colour = ui_light_colour;
  // A long title stops before the title button (or the strip's frame).
  const Image* button = panel_title_button[panel] ? title_button_image(false) : nullptr;
  const int right = button ? r.x2 - button->width : strip.x2;
  // Vertically centred: a 16-row font starts (24 - 16) / 2 = 4 rows into the strip.
  DrawTextWithin(r.x1 + kTitleTextX, strip.y1 + (kTitleStripRows - bitmap_font.glyph_height) / 2, text,
                 right - (r.x1 + kTitleTextX));
  drawing_colour = saved_colour;
  text_align_horizontal = saved_h, text_align_vertical = saved_v;
  // The frame is drawn last, over the texture and the text.
  gfx::rectangle(strip.x1, strip.y1, strip.x2, strip.y2, ui_dark_colour);
  ShowPointer();
}

void DrawPanelTitleMessage(int panel, int message) { DrawPanelTitle(panel, PanelMessage(message)); }

void DrawPanelString(int x, int y, const char* text, int width) {
  if (!text || !*text || width <= 0) return;
  int n = TextFitCount(text, width);
  // When TextFitCount gives 0, the whole text length is passed instead.
  if (n == 0) n = int(std::strlen(text));
  DrawTextOverPrefix(x, y, text, TextPrefixWidth(text, n), panel_text_colour, n);
}

void ShowPanelText(const char* text) { show_text_in(kPanelText, text); }
void ShowInfoPanelText(const char* text) { show_text_in(kPanelGameInfo, text); }
void EditPanelText(int x, int y) { edit_text_in(kPanelText, x, y); }
void EditInfoPanelText(int x, int y) { edit_text_in(kPanelGameInfo, x, y); }

void InstallPanels() {
  UiServices& ui = ui_services();
  // The ui_services entries take int flags; these lambdas turn them into the mask and bool
  // arguments used here.
  ui.redraw_panels = [](uint32_t mask, int titles) { RedrawPanels(mask, titles); };
  ui.update_clocks = [](int force) { UpdateClocks(force != 0); };
  ui.update_player_names = [](int redraw) { UpdatePlayerNames(redraw != 0); };
  InstallPanelPopups();
  InstallSearchView();
  ui.place_move_list_scroll_bar = PlaceMoveListScrollBar;
}
