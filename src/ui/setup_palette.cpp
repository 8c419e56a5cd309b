/*
 * Runs the set-up palette: twelve piece cells in two rows of six, then four command rows, laid out
 * in palette_rect and hit-tested by PaletteItemAt. SetupPaletteClick is the entry point. A right
 * press swaps the move and remove tools; a left press goes to choose_item, which in the 3D view
 * first opens the palette at the pointer and saves the screen under it. track_press highlights
 * items while a button is held, and the item under the pointer at release is acted on. Everything
 * here shares the globals below, and palette_geometry (through PalettePieceImages) must set the
 * cell size before hit tests or drawing mean anything.
 */
#include "ui/setup_palette.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "ui/blit.h"
#include "ui/board_sync.h"
#include "ui/board_view.h"
#include "ui/font.h"
#include "ui/form_draw.h"
#include "ui/form_loop.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/panels.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/setup_links.h"
#include "ui/ui_input.h"

uint8_t setup_tool = setup_tool_id::kMove;
int16_t setup_piece_kind = 0;
Rect palette_rect{0, 0, 0, 0};
int16_t palette_cell_width = 0, palette_cell_height = 0;
// Filled by PalettePieceImages each time the palette opens; a null entry leaves its cell blank.
const Image* palette_images[12] = {};
// -1 means that no item is drawn highlighted; HighlightPaletteItem keeps it in step with the
// screen.
int16_t palette_highlight = -1;

namespace {

namespace shape = pointer_shape_id;

constexpr int kMargin = 8;         // from the palette's edge to the first cell
constexpr int kOutlineInset = 4;   // the outline inside the edge
constexpr int kCommandRow = 16;    // the height of a command row
constexpr int kColumns = 6;
// The last pixel column and row that ClampRectToScreen lets a rectangle reach.
constexpr int kScreenRight = 639, kScreenBottom = 479;
constexpr uint32_t kPollMs = 10;
// Command items.
constexpr int kCommandRemove = 12, kCommandClear = 13, kCommandInitial = 14;

bool in_3d() { return view_mode == 0; }

const Image* texture(bool highlighted) {
  return InterfaceImage(highlighted ? ui_image::kEditBackground : ui_image::kFormTexture);
}

// Items 12-15 map to messages 90-93. The text is empty when resources are not loaded or the
// message is missing, so that command's width is 0.
const char* command_text(int item) {
  const char* text = resources_loaded() ? get_message(kPaletteFirstMessage + item - kPaletteFirstCommand) : nullptr;
  return text ? text : "";
}

int text_width(const char* text) {
  return fixed_width_text ? 8 * int(std::strlen(text)) : TextPixelWidth(text);
}

// Example: item 7 is column 1, row 1, so its left edge is x1 + 8 + width and its top is y1 + 8 +
// height.
Rect cell_rect(int item) {
  const int column = item % kColumns, row = item / kColumns;
  const int x = palette_rect.x1 + kMargin + column * palette_cell_width;
  const int y = palette_rect.y1 + kMargin + row * palette_cell_height;
  return Rect{int16_t(x), int16_t(y), int16_t(x + palette_cell_width - 1), int16_t(y + palette_cell_height - 1)};
}

// Commands begin 16 pixels below the top of the two piece rows (8 below their bottom), one
// 16-pixel row per item, so item 13 starts 16 below item 12.
int command_top(int item) {
  return palette_rect.y1 + 2 * palette_cell_height + 16 + kCommandRow * (item - kPaletteFirstCommand);
}

// The rectangle is as wide as the item's text and centred across the palette, so outlines hug the
// words rather than the whole row.
Rect command_rect(int item) {
  const int width = text_width(command_text(item));
  const int x = (palette_rect.x1 + palette_rect.x2) / 2 - width / 2;
  const int y = command_top(item);
  return Rect{int16_t(x), int16_t(y), int16_t(x + width - 1), int16_t(y + kCommandRow - 1)};
}

// Without the texture image, a plain bar in the light or face colour stands in.
void tile(const Rect& r, bool highlighted) {
  if (const Image* t = texture(highlighted))
    TileScreen(t, r);
  else
    gfx::bar(r.x1, r.y1, r.x2, r.y2, highlighted ? ui_light_colour : ui_face_colour);
}

// The image is centred in its cell; a null image leaves whatever the cell was tiled with.
void draw_piece_cell(int item) {
  const Image* image = palette_images[item];
  if (!image) return;
  const Rect r = cell_rect(item);
  MaskedPut(image, r.x1 + palette_cell_width / 2 - image->width / 2,
            r.y1 + palette_cell_height / 2 - image->height / 2, 0, 0);
}

void draw_command_text(int item, bool highlighted) {
  const Rect r = command_rect(item);
  DrawTextOver(r.x1, r.y1, command_text(item), RectWidth(r), ui_dark_colour, texture(highlighted));
}

void outline(const Rect& r) { gfx::rectangle(r.x1, r.y1, r.x2, r.y2, ui_dark_colour); }

// The pointer carries a copy of the chosen kind's image (the pointer frees it).
void carry_piece(int kind) {
  const Image* image = piece_images[kind];
  Image* copy = image ? CopyImage(image) : nullptr;
  // With no image, or when the copy fails, the pointer shows the plain arrow and carries nothing.
  if (!copy) {
    SetPointerShape(shape::kArrow);
    return;
  }
  SetPointerCarriedImage(copy);
  SetPointerShape(shape::kDrag);
}

// palette_highlight is reset first so the item under the first poll is drawn highlighted even if
// it was the last one chosen. The result is the item under the pointer when both buttons are up,
// or -1 off the items.
int track_press() {
  palette_highlight = -1;
  int x, y;
  while (PollMouse(&x, &y) & (kPointerLeftButton | kPointerRightButton)) {
    HighlightPaletteItem(PaletteItemAt(x, y));
    if (InputExhausted()) break;
    platform::sleep_ms(kPollMs);
  }
  return palette_highlight;
}

int run_command(int item) {
  SetupLinks& links = setup_links();
  switch (item) {
    // Remove changes only the tool, so it skips the sync and the position notice below.
    case kCommandRemove: SelectSetupTool(setup_tool_id::kRemove); return 0;
    case kCommandClear:
      if (links.clear_board) links.clear_board();
      break;
    case kCommandInitial:
      if (links.initial_position) links.initial_position();
      break;
    // Item 15, the finish command: its result (verb 26 or 0) is passed straight back.
    default: return FinishSetup();
  }
  // After a clear or a reset, the display pieces are rebuilt from the new position, the move tool
  // is chosen again, and game control is told that the position changed.
  skip_next_animation = 1;
  SyncDisplayPieces();
  SelectSetupTool(setup_tool_id::kMove);
  if (links.position_changed) links.position_changed();
  return 0;
}

// The cells (wide enough for the command texts) and the rectangle around (x, y), on the screen.
Rect palette_geometry(int x, int y) {
  PalettePieceImages(palette_images);
  int cw = palette_cell_width, ch = palette_cell_height;
  for (int item = kPaletteFirstCommand; item <= kPaletteLastItem; ++item)
    cw = std::max(cw, (text_width(command_text(item)) + 16) / kColumns);
  ch = std::max(ch, 16);
  palette_cell_width = int16_t(cw), palette_cell_height = int16_t(ch);
  // The height covers the 8 top margin, two rows, the 8 gap, four 16-pixel commands and 16 more.
  const int width = kColumns * cw + 16, height = 2 * ch + 96;
  Rect r{int16_t(x - 8), int16_t(y - 8), int16_t(x - 8 + width), int16_t(y - 8 + height)};
  const int half_w = RectWidth(r) / 2, half_h = RectHeight(r) / 2;
  // Shifted left and up by half its size so the point lands near its middle. Example: x = 100,
  // width 256 gives x1 = 92 - 128 = -36, which the clamp then pushes to 0.
  r = Rect{int16_t(r.x1 - half_w), int16_t(r.y1 - half_h), int16_t(r.x2 - half_w), int16_t(r.y2 - half_h)};
  ClampRectToScreen(&r);
  return r;
}

// The press on the palette: the item under the pointer at the release, and what it does.
int choose_item(int x, int y, int noted_shape) {
  // Only the 3D view pops the palette up here; in a 2D view it is already drawn, and
  // SetupPaletteClick has already checked that the press is on it.
  if (in_3d()) OpenSetupPalette(x, y);
  const int item = track_press();
  if (in_3d()) {
    // The saved screen under the popped-up palette is put back before anything else is drawn.
    HidePointer();
    restore_screen();
    ShowPointer();
  } else if (item >= 0) {
    DrawPaletteItem(item, false);
  }
  // A release off every item changes nothing but the pointer shape.
  if (item < 0) {
    SetPointerShape(noted_shape);
    return 0;
  }
  if (item < kPalettePieceItems) {
    setup_tool = setup_tool_id::kPlace;
    setup_piece_kind = int16_t(item);
    // -1 sends SetupBoardClick on to PlaceNewPieces for dragging; otherwise the pointer carries
    // the image and later board clicks place the piece.
    if (in_3d() && setup_links().drag_new_piece_3d) return -1;
    carry_piece(item);
    return 0;
  }
  // The shape is restored before run_command, because SelectSetupTool in there may set the tool's
  // own shape over it.
  SetPointerShape(noted_shape);
  return run_command(item);
}

}  // namespace

SetupLinks& setup_links() {
  // A function-local static, so every entry is null until game control fills it, and callers test
  // each entry before use.
  static SetupLinks links{};
  return links;
}

void SelectSetupTool(uint8_t tool) {
  setup_tool = tool;
  if (tool == setup_tool_id::kRemove) SetPointerShape(shape::kSetupRemove);
  // The place tool leaves the shape as it is, so the carried piece stays on the pointer.
  if (tool == setup_tool_id::kMove) SetPointerShape(shape::kSetupMove);
}

// The rectangle is moved, never shrunk: left and top are fixed first, then right and bottom. A
// rectangle wider than 640 therefore ends with x2 at 639 and x1 negative.
void ClampRectToScreen(Rect* r) {
  auto shift = [](int16_t& a, int16_t& b, int d) { a = int16_t(a + d), b = int16_t(b + d); };
  if (r->x1 < 0) shift(r->x1, r->x2, -r->x1);
  if (r->y1 < 0) shift(r->y1, r->y2, -r->y1);
  if (r->x2 > kScreenRight) shift(r->x1, r->x2, kScreenRight - r->x2);
  if (r->y2 > kScreenBottom) shift(r->y1, r->y2, kScreenBottom - r->y2);
}

// The 3D set's images are used only in the 3D view and only when that link fills them; otherwise
// the 2D piece images are used. Null images are skipped when finding the largest width and height.
void PalettePieceImages(const Image* out[12]) {
  int width = 0, height = 0;
  const bool three_d = in_3d() && setup_links().palette_images_3d && setup_links().palette_images_3d(out);
  if (!three_d)
    for (int i = 0; i < kPalettePieceItems; ++i) out[i] = piece_images[i];
  for (int i = 0; i < kPalettePieceItems; ++i) {
    if (!out[i]) continue;
    width = std::max<int>(width, out[i]->width);
    height = std::max<int>(height, out[i]->height);
  }
  // The 2D cells are the sprite limits, one pixel more than the largest image.
  palette_cell_width = int16_t(three_d ? width : width + 1);
  palette_cell_height = int16_t(three_d ? height : height + 1);
}

void OpenSetupPalette(int x, int y) {
  // A 2D palette ignores the point and is centred on the notation panel.
  if (!in_3d()) {
    const Rect& notation = PanelRect(kPanelNotation);
    x = (notation.x1 + notation.x2) / 2;
    y = (notation.y1 + notation.y2) / 2;
  }
  palette_rect = palette_geometry(x, y);
  const Rect& r = palette_rect;
  HidePointer();
  // Only the 3D palette saves what it covers, because only it is taken away again after one press.
  if (in_3d()) save_screen(r.x1, r.y1, r.x2, r.y2);
  tile(r, false);
  outline(Rect{int16_t(r.x1 + kOutlineInset), int16_t(r.y1 + kOutlineInset), int16_t(r.x2 - kOutlineInset),
               int16_t(r.y2 - kOutlineInset)});
  for (int item = 0; item < kPalettePieceItems; ++item) draw_piece_cell(item);
  for (int item = kPaletteFirstCommand; item <= kPaletteLastItem; ++item) draw_command_text(item, false);
  ShowPointer();
}

int PaletteItemAt(int x, int y) {
  const Rect& r = palette_rect;
  // The zero-size guard keeps the divisions below from running before the geometry is set.
  if (!PointInRect(x, y, r) || palette_cell_width <= 0 || palette_cell_height <= 0) return -1;
  const int cells_top = r.y1 + kMargin, commands_top = r.y1 + 2 * palette_cell_height + 16;
  if (y >= cells_top && y < cells_top + 2 * palette_cell_height) {
    const int dx = x - r.x1 - kMargin;
    if (dx < 0 || dx >= kColumns * palette_cell_width) return -1;
    // Example: with 40 by 40 cells, a point 60 below the top and 138 right of the left edge gives
    // dy 52 and dx 130, so row 1, column 3: item 9.
    return (y - cells_top) / palette_cell_height * kColumns + dx / palette_cell_width;
  }
  // Any x inside the palette counts for a command row, not just the text's width; the gap and
  // margins give -1.
  if (y >= commands_top && y < commands_top + 4 * kCommandRow)
    return kPaletteFirstCommand + (y - commands_top) / kCommandRow;
  return -1;
}

void DrawPaletteItem(int item, bool highlighted) {
  if (item < 0 || item > kPaletteLastItem) return;
  HidePointer();
  // A piece cell is retiled in the chosen texture and its image drawn again; a command's text is
  // redrawn over the texture; either gets an outline when highlighted.
  if (item < kPalettePieceItems) {
    const Rect r = cell_rect(item);
    tile(r, highlighted);
    draw_piece_cell(item);
    if (highlighted) outline(r);
  } else {
    draw_command_text(item, highlighted);
    if (highlighted) outline(command_rect(item));
  }
  ShowPointer();
}

void HighlightPaletteItem(int item) {
  // Nothing is redrawn when the item is unchanged. -1 only takes away the old highlight, and
  // numbers above 15 are ignored.
  if (item == palette_highlight || item > kPaletteLastItem) return;
  if (palette_highlight >= 0) DrawPaletteItem(palette_highlight, false);
  if (item >= 0) DrawPaletteItem(item, true);
  palette_highlight = int16_t(item);
}

int SetupPaletteClick() {
  // The current pointer shape is noted so it can be put back if no item is chosen; the arrow is
  // shown while choosing.
  const int noted = pointer_shape;
  SetPointerShape(shape::kArrow);
  int x, y;
  const unsigned buttons = PollMouse(&x, &y);
  // A right press swaps the move and remove tools wherever it falls; the place tool becomes move.
  if (buttons & kPointerRightButton) {
    SelectSetupTool(setup_tool == setup_tool_id::kMove ? setup_tool_id::kRemove : setup_tool_id::kMove);
    WaitMouseRelease();
    return 0;
  }
  if (!in_3d() && PaletteItemAt(x, y) < 0) {
    SetPointerShape(noted);
    // The press is let go here, so that the poll does not hand it over again and again.
    WaitMouseRelease();
    return 0;
  }
  return choose_item(x, y, noted);
}

// With no legality link this returns 0, as for an error. The material is checked first (side -1),
// and only when it passes is the side to move asked through form 14. The position is then checked
// again for that side.
int FinishSetup() {
  SetupLinks& links = setup_links();
  if (!links.check_legal) return 0;
  int error = links.check_legal(-1);
  if (error == 0) {
    const int side = run_form(kSideToMoveForm) == kSideToMoveBlack ? 1 : 0;
    error = links.check_legal(side);
  }
  if (error == 0) return kVerbSetupDone;
  if (links.show_error) links.show_error(error);
  return 0;
}
