/*
 * Draws every kind of form object on the screen. draw_object is the entry point: it hides the
 * pointer, dispatches on the object's type to one of the draw_ helpers and restores the global
 * text settings it touched. The fill and frame helpers paint a plain colour or outline when an
 * interface image is missing, so the drawers still work without images. Edit fields, list lines
 * and buttons also have public routines that draw just the cursor cell, one list line or a pressed
 * look. The slider globals carry the arrow being held and a centre-return thumb position into
 * these drawers.
 */
#include "ui/form_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/blit.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/text_area.h"
#include "ui/ui_services.h"

// While false, draw_object sets left/bottom alignment and the dark/light colours for each draw and
// puts the caller's settings back; while true it leaves them as they are.
bool form_loop_running = false;
// The slider whose arrow is held; the pressed arrow images and centre_slider_position apply only
// to it.
FormObject* arrow_slider = nullptr;
bool up_arrow_pressed = false;
bool down_arrow_pressed = false;
// Negative means no position, and a centre-return slider then shows its thumb in the middle.
int centre_slider_position = -1;

namespace {

constexpr int kAlignLeft = 1;
constexpr int kAlignBottom = 2;
constexpr int kRowHeight = 16;
constexpr int kCell = 8;
// DrawHatch tests bit 15 - (x & 15): odd rows light the columns with x % 4 == 0, even rows those
// with x % 4 == 2.
constexpr uint16_t kHatchOdd = 0x8888;
constexpr uint16_t kHatchEven = 0x2222;
// Every other bit is set, so along the outline of DrawDottedRect every even-numbered pixel is
// drawn.
constexpr uint16_t kDotted = 0xAAAA;
constexpr int kFallbackImageSize = 16;
// The readout of a slider: value x step / 512.
constexpr double kReadoutScale = 512.0;
constexpr int kReadoutWidth = 48;

// A right limit far past the 640-pixel buffer, so text_at then cuts nothing.
constexpr int kNoLimit = 1 << 14;

// Draws text with its bottom row at `bottom` (the loop's bottom alignment) in `colour`, cut at
// the column `right` (exclusive): a text longer than its object never runs past it.
void text_at(int x, int bottom, const char* text, int colour, bool fixed, int right = kNoLimit) {
  // The four globals are saved and restored so a draw leaves the caller's text settings as it
  // found them.
  uint8_t old_fixed = fixed_width_text, old_colour = drawing_colour;
  uint8_t old_h = text_align_horizontal, old_v = text_align_vertical;
  fixed_width_text = fixed ? 1 : 0;
  drawing_colour = uint8_t(colour);
  text_align_horizontal = kAlignLeft;
  text_align_vertical = kAlignBottom;
  // Bottom alignment moves y up 16, so passing bottom + 1 puts the text rows at bottom - 15 ..
  // bottom: for bottom 100, rows 85..100. When right is not past x, nothing is drawn.
  DrawTextWithin(x, bottom + 1, text, right - x);
  fixed_width_text = old_fixed, drawing_colour = old_colour;
  text_align_horizontal = old_h, text_align_vertical = old_v;
}

// Fixed cells count 8 pixels per character; proportional text goes through TextPixelWidth.
int text_width(const char* text, bool fixed) {
  return fixed ? kCell * int(std::strlen(text)) : TextPixelWidth(text);
}

void put_centred(int n, int cx, int cy) {
  const Image* image = InterfaceImage(n);
  if (!image) return;
  // Halves of the size are rounded toward zero, so a 9 x 7 image at (50, 40) starts at (46, 37).
  // centred_rect gives the same area, or a 16 x 16 one when the image is missing.
  MaskedPut(image, cx - image->width / 2, cy - image->height / 2, 0, 0);
}

Rect centred_rect(int n, int cx, int cy) {
  int w = InterfaceWidth(n), h = InterfaceHeight(n);
  return Rect{int16_t(cx - w / 2), int16_t(cy - h / 2), int16_t(cx - w / 2 + w - 1), int16_t(cy - h / 2 + h - 1)};
}

// Image `n` stretched to `width` columns: its left and right 8 columns kept, the middle ones
// repeated; rows upside down for the pressed look.
void draw_stretched(int n, int x, int y, int width, bool flipped) {
  const Image* image = InterfaceImage(n);
  // At least 17 columns are needed so the repeated middle has one column and the modulo below
  // never divides by zero; otherwise a 20-row bar in the face colour stands in.
  if (!image || image->width < 2 * kCell + 1) {
    gfx::bar(x, y, x + width - 1, y + 19, ui_face_colour);
    return;
  }
  const int iw = image->width, middle = iw - 2 * kCell;
  for (int c = 0; c < width; ++c) {
    // Column c takes source column c for the first 8, the matching one from the right end for the
    // last 8, and cycles through the middle otherwise. For an image 20 wide (middle 4) and a
    // target 30 wide, c 10 maps to 10 and c 25 to 15.
    int sc = c < kCell ? c : c >= width - kCell ? iw - (width - c) : kCell + (c - kCell) % middle;
    for (int r = 0; r < image->height; ++r) {
      int sr = flipped ? image->height - 1 - r : r;
      uint8_t p = image->pixels[size_t(sr) * iw + sc];
      // Pixels of value 0 are skipped, so the form shows through them.
      if (p) gfx::put_pixel(x + c, y + r, p);
    }
  }
}

void raised_box(int x1, int y1, int x2, int y2) {
  gfx::bar(x1, y1, x2, y2, ui_face_colour);
  gfx::line(x1, y1, x2, y1, ui_light_colour);
  gfx::line(x1, y1, x1, y2, ui_light_colour);
  gfx::line(x1, y2, x2, y2, ui_dark_colour);
  gfx::line(x2, y1, x2, y2, ui_dark_colour);
}

// A label's text lies between its x and its right limit; a text wider than that starts at x
// and is cut at the limit.
void draw_label(FormObject* o) {
  using namespace label_flags;
  // A hidden label still has its area filled below, which erases it; kNotDrawn skips even that.
  if ((o->flags & kNotDrawn) || !o->text) return;
  const bool fixed = (o->flags & kFixedCells) || fixed_width_text;
  const int left = o->x + ((o->flags & kOffset16) ? 16 : 0), right = o->label.right;
  // The text width is capped at the room between the left and right limits and never drops below
  // 0.
  const int width = std::min(text_width(o->text, fixed), std::max(right - left, 0));
  int x = left;
  // Centring uses the middle of o->x and the limit, without the 16-pixel offset, but never starts
  // left of left.
  if (o->flags & kCentred)
    x = std::max(left, (o->x + o->label.right) / 2 - width / 2);
  else if (o->flags & kRightAligned)
    x = std::max(left, o->label.right - width);
  if (width > 0) FillFormTexture(Rect{int16_t(x), int16_t(o->y - 15), int16_t(x + width - 1), o->y});
  if (o->flags & kHidden) return;
  const bool bold = (o->flags & kBold) && !(o->flags & kOffset16);
  // The bold copy one pixel to the right stays inside the limit as well.
  text_at(x, o->y, o->text, ui_dark_colour, fixed, bold ? right - 1 : right);
  if (bold) text_at(x + 1, o->y, o->text, ui_dark_colour, fixed, right);
}

void draw_box(FormObject* o) {
  using namespace box_flags;
  if (o->flags & kNotDrawn) return;
  const int x = o->x, y = o->y, w = o->box.width, h = o->box.height;
  // A plain box is a single dark outline; the large one runs from (x + 4, y - 8) to (x + w + 8, y
  // + h + 8).
  if (o->flags & kPlain) {
    if (o->flags & kLargeFrame)
      gfx::rectangle(x + 4, y - 8, x + w + 8, y + h + 8, ui_dark_colour);
    else
      gfx::rectangle(x, y, x + w, y + h, ui_dark_colour);
    return;
  }
  DrawFormFrame(Rect{int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h)});
}

void draw_edit_field(FormObject* o) {
  const int tx = EditFieldTextX(o);
  std::string shown = EditFieldShownText(o->text, o->templ, o->edit.max_length);
  // The field spans the shown text in 8-pixel cells with 4 pixels on each side, from 18 rows above
  // y to 3 below, and gets a dark outline one pixel outside.
  Rect field{int16_t(tx - 4), int16_t(o->y - 18), int16_t(tx + kCell * int(shown.size()) + 4), int16_t(o->y + 3)};
  if (const Image* bg = InterfaceImage(ui_image::kEditBackground))
    TileScreen(bg, field);
  else
    gfx::bar(field.x1, field.y1, field.x2, field.y2, ui_light_colour);
  gfx::rectangle(field.x1 - 1, field.y1 - 1, field.x2 + 1, field.y2 + 1, ui_dark_colour);
  text_at(tx, o->y, shown.c_str(), ui_dark_colour, true);
  // A radio button with an edit field comes here too, and for it the radio hatched bit is tested.
  const uint8_t hatched = o->type == FormObjectType::Radio ? radio_flags::kHatched : edit_flags::kHatched;
  if (o->flags & hatched) DrawHatch(field);
}

void draw_radio(FormObject* o) {
  using namespace radio_flags;
  if (o->flags & kHidden) return;
  // The button image is centred 4 right of x and 8 above y; its area is filled first, so switching
  // images leaves no traces.
  const int image = (o->flags & kSelected) ? ui_image::kRadioOn : ui_image::kRadioOff;
  FillFormTexture(centred_rect(image, o->x + 4, o->y - 8));
  put_centred(image, o->x + 4, o->y - 8);
  if (o->flags & kWithEdit) {
    draw_edit_field(o);
    return;
  }
  if (!o->text) return;
  // A label_cells of 0 means the whole text; the label is cut after that many 8-pixel cells.
  const int cells = o->radio.label_cells ? o->radio.label_cells : int(std::strlen(o->text));
  Rect label{int16_t(o->x + 16), int16_t(o->y - 15), int16_t(o->x + 16 + kCell * cells - 1), o->y};
  if (cells > 0) FillFormTexture(label);
  text_at(o->x + 16, o->y, o->text, ui_dark_colour, true, label.x2 + 1);
  if ((o->flags & kHatched) && cells > 0) DrawHatch(label);
}

void draw_check(FormObject* o) {
  using namespace check_flags;
  const int image = (o->flags & kTicked) ? ui_image::kCheckOn : ui_image::kCheckOff;
  Rect r = centred_rect(image, o->x + 4, o->y - 8);
  Rect around{int16_t(r.x1 - 2), int16_t(r.y1 - 2), int16_t(r.x2 + 2), int16_t(r.y2 + 2)};
  FillFormTexture(around);
  put_centred(image, o->x + 4, o->y - 8);
  // Disabled hatches only the box image, not the label.
  if (o->flags & kDisabled) DrawHatch(r);
  // The dotted focus mark and its solid light clearing use the same outline, 2 pixels around the
  // box.
  if (o->flags & kFocusMark) DrawDottedRect(around, ui_dark_colour);
  if (o->flags & kFocusClear) gfx::rectangle(around.x1, around.y1, around.x2, around.y2, ui_light_colour);
  if (!o->text) return;
  // The label area is filled only when label_right lies past the label's start.
  if (o->check.label_right > o->x + 16)
    FillFormTexture(Rect{int16_t(o->x + 16), int16_t(o->y - 15), o->check.label_right, o->y});
  // The label's cells follow the box and its gap: its text ends two cells after label_right.
  text_at(o->x + 16, o->y, o->text, ui_dark_colour, fixed_width_text != 0, o->check.label_right + 2 * kCell);
}

void draw_icon(FormObject* o) {
  using namespace icon_flags;
  if (o->flags & kHidden) return;
  // Flag A alone gives the up arrow, B alone the pressed down arrow, both the pressed up arrow,
  // and neither the plain down arrow.
  const bool a = o->flags & kPressedA, b = o->flags & kPressedB;
  const int image = a && b ? ui_image::kUpArrowPressed
                    : a    ? ui_image::kUpArrow
                    : b    ? ui_image::kDownArrowPressed
                           : ui_image::kDownArrow;
  put_centred(image, o->x + 4, o->y + 8);
}

void draw_choice(FormObject* o) {
  const int x = o->x, y = o->y, w = o->choice.width;
  const char* row = "";
  // A current row out of range, or no rows at all, shows an empty choice.
  if (o->choice.rows && o->choice.current_row >= 0 && o->choice.current_row < o->choice.row_count)
    row = o->choice.rows[o->choice.current_row];
  // The width is at least one column, so an object of width 0 still draws.
  DrawTextOver(x, y, row ? row : "", std::max(w, 1), ui_dark_colour, InterfaceImage(ui_image::kFormTexture));
  gfx::rectangle(x - 2, y - 2, x + w + 1, y + 17, ui_dark_colour);
  if (const Image* arrow = InterfaceImage(ui_image::kDownArrow)) MaskedPut(arrow, x + w + 2, y - 2, 0, 0);
  if (o->flags & choice_flags::kDisabled) DrawHatch(Rect{int16_t(x), int16_t(y), int16_t(x + w - 1), int16_t(y + 15)});
}

void draw_vertical_slider(FormObject* o) {
  using namespace ui_image;
  const int ha = InterfaceHeight(kUpArrow), aw = InterfaceWidth(kUpArrow);
  const int end = o->slider.end;
  // Only the slider marked as held shows pressed arrows.
  const bool held = arrow_slider == o;
  if (const Image* up = InterfaceImage(held && up_arrow_pressed ? kUpArrowPressed : kUpArrow))
    PutHook(up, o->x, o->y, o->x + up->width - 1, o->y + up->height - 1);
  // The track is the up arrow's width and runs from below the up arrow to just above the down
  // arrow at end - ha. When end is too close to y, the track is empty and is not drawn.
  Rect track{o->x, int16_t(o->y + ha), int16_t(o->x + aw - 1), int16_t(end - ha - 1)};
  if (track.y2 >= track.y1) {
    if (const Image* t = InterfaceImage(kTrack))
      TileFromCorner(t, track);
    else
      gfx::bar(track.x1, track.y1, track.x2, track.y2, ui_face_colour);
  }
  if (const Image* down = InterfaceImage(held && down_arrow_pressed ? kDownArrowPressed : kDownArrow))
    PutHook(down, o->x, end - ha, o->x + down->width - 1, end - ha + down->height - 1);
  // Inactive or disabled sliders keep their arrows and track but lose the thumb.
  if (o->flags & (slider_flags::kInactive | slider_flags::kDisabled)) return;
  if (const Image* thumb = InterfaceImage(kThumb)) MaskedPut(thumb, o->x, o->slider.thumb, 0, 0);
}

int horizontal_groove(const FormObject* o) {
  // A centre-return slider's groove lies 13 rows below y, any other slider's 10.
  return o->y + ((o->flags & slider_flags::kCentreReturn) ? 13 : 10);
}

void draw_horizontal_slider(FormObject* o) {
  // A disabled horizontal slider draws nothing at all, not even its background.
  if (o->flags & slider_flags::kDisabled) return;
  const int x = o->x, end = o->slider.end, groove = horizontal_groove(o);
  FillFormTexture(Rect{int16_t(x - 4), int16_t(groove - 8), int16_t(end + 4), int16_t(groove + 8)});
  gfx::line(x, groove, end, groove, ui_dark_colour);
  gfx::line(x, groove + 1, end, groove + 1, ui_light_colour);
  gfx::line(x, groove - 3, x, groove + 3, ui_light_colour);
  gfx::line(end, groove - 3, end, groove + 3, ui_light_colour);
  int thumb = o->slider.thumb;
  if (o->flags & slider_flags::kCentreReturn)
    thumb = centre_slider_position >= 0 && arrow_slider == o ? centre_slider_position : (x + end) / 2;
  if (!(o->flags & slider_flags::kInactive)) raised_box(thumb - 3, groove - 6, thumb + 3, groove + 6);
  if (o->slider.readout_step) {
    char readout[32];
    // Value 256 with step 100 shows "50.00".
    std::snprintf(readout, sizeof readout, "%3.2f", o->slider.value * double(o->slider.readout_step) / kReadoutScale);
    DrawTextOver(end + 8, groove - 8, readout, kReadoutWidth, ui_dark_colour, InterfaceImage(ui_image::kFormTexture));
  }
}

void draw_slider(FormObject* o) {
  if (o->flags & slider_flags::kHorizontal)
    draw_horizontal_slider(o);
  else
    draw_vertical_slider(o);
}

FormObject* scroll_bar_of(FormObject* list) {
  FormObject* bar = list->next;
  // A list's scroll bar must be the object right after it in the chain and carry the scroll-bar
  // flag.
  return bar && bar->type == FormObjectType::Slider && (bar->flags & slider_flags::kScrollBar) ? bar : nullptr;
}

int visible_lines(const FormObject* list) { return list->list.last_visible + 1; }

void draw_list(FormObject* o) {
  FillFormTexture(Rect{o->x, o->y, o->list.right, o->list.bottom});
  // The outline's height is 16 rows per visible line, starting one row above y.
  gfx::rectangle(o->x, o->y - 1, o->list.right, o->y + kRowHeight * visible_lines(o), ui_dark_colour);
  DrawListLines(o);
}

void draw_text_area(FormObject* o) {
  Rect area{o->x, o->y, o->area.right, o->area.bottom};
  // The outline sits 4 pixels outside the area; a null buffer draws as empty text.
  gfx::rectangle(area.x1 - 4, area.y1 - 4, area.x2 + 4, area.y2 + 4, ui_dark_colour);
  DrawTextArea(o->area.buffer ? o->area.buffer : "", nullptr, area, ui_dark_colour,
               InterfaceImage(ui_image::kFormTexture));
}

void draw_by_type(FormObject* o) {
  switch (o->type) {
    case FormObjectType::Label: draw_label(o); break;
    case FormObjectType::Box: draw_box(o); break;
    case FormObjectType::Radio: draw_radio(o); break;
    case FormObjectType::Edit:
      if (!(o->flags & edit_flags::kHidden)) draw_edit_field(o);
      break;
    case FormObjectType::Button: DrawButtonLook(o, o->flags & button_flags::kPressed); break;
    case FormObjectType::Check: draw_check(o); break;
    case FormObjectType::Icon: draw_icon(o); break;
    case FormObjectType::Choice: draw_choice(o); break;
    case FormObjectType::Slider: draw_slider(o); break;
    case FormObjectType::PickList: draw_list(o); break;
    case FormObjectType::TextArea: draw_text_area(o); break;
    case FormObjectType::Touch:
    // Touch objects and the end marker have nothing to draw.
    case FormObjectType::End: break;
  }
}

}  // namespace

// Any index outside 0..kViewImageCount-1 gives null, which the drawers here treat as a missing
// image.
const Image* InterfaceImage(int n) { return n >= 0 && n < kViewImageCount ? view_images[n] : nullptr; }

int InterfaceWidth(int n) {
  const Image* image = InterfaceImage(n);
  // A missing image counts as 16 pixels, so positions can still be laid out.
  return image ? image->width : kFallbackImageSize;
}

int InterfaceHeight(int n) {
  const Image* image = InterfaceImage(n);
  return image ? image->height : kFallbackImageSize;
}

void draw_object(FormObject* object) {
  if (!object) return;
  // fixed_width_text is restored after every draw; the alignment and colours only when the loop is
  // not running, as only then were they changed.
  const uint8_t h = text_align_horizontal, v = text_align_vertical, fixed = fixed_width_text;
  const uint8_t colour = drawing_colour, second = second_drawing_colour;
  if (!form_loop_running) {
    text_align_horizontal = kAlignLeft, text_align_vertical = kAlignBottom;
    drawing_colour = ui_dark_colour, second_drawing_colour = ui_light_colour;
  }
  HidePointer();
  draw_by_type(object);
  ShowPointer();
  fixed_width_text = fixed;
  if (!form_loop_running) {
    text_align_horizontal = h, text_align_vertical = v;
    drawing_colour = colour, second_drawing_colour = second;
  }
}

void FillFormTexture(const Rect& rect) {
  // An inverted rectangle is empty and is skipped.
  if (rect.x2 < rect.x1 || rect.y2 < rect.y1) return;
  if (const Image* texture = InterfaceImage(ui_image::kFormTexture))
    TileScreen(texture, rect);
  else
    gfx::bar(rect.x1, rect.y1, rect.x2, rect.y2, ui_face_colour);
}

void DrawFormFrame(const Rect& box) {
  using namespace ui_image;
  // piece is the vertical piece's width, or 16 without the image; the texture fill reaches half a
  // piece past the box.
  const int piece = InterfaceWidth(kFrameVertical), half = piece / 2;
  FillFormTexture(Rect{int16_t(box.x1 - half), int16_t(box.y1 - half), int16_t(box.x2 + half), int16_t(box.y2 + half)});
  const Rect outer{int16_t(box.x1 - piece), int16_t(box.y1 - piece), int16_t(box.x2 + piece), int16_t(box.y2 + piece)};
  const Image* corner = InterfaceImage(kFrameCorner);
  const Image* across = InterfaceImage(kFrameHorizontal);
  const Image* down = InterfaceImage(kFrameVertical);
  // Without any one of the three pieces, only a dark outline at the frame's outer edge is drawn.
  if (!corner || !across || !down) {
    gfx::rectangle(outer.x1, outer.y1, outer.x2, outer.y2, ui_dark_colour);
    return;
  }
  const int p = piece - 1;
  // The sides are tiled between the corners in a band one piece wide. With piece 8 and box (100,
  // 50)-(200, 120), the outer edge is (92, 42)-(208, 128), the top strip covers x 100..200, y
  // 42..49, and the corners start at x 92 and 201, y 42 and 121.
  TileFromCorner(across, Rect{int16_t(outer.x1 + piece), outer.y1, int16_t(outer.x2 - piece), int16_t(outer.y1 + p)});
  TileFromCorner(across, Rect{int16_t(outer.x1 + piece), int16_t(outer.y2 - p), int16_t(outer.x2 - piece), outer.y2});
  TileFromCorner(down, Rect{outer.x1, int16_t(outer.y1 + piece), int16_t(outer.x1 + p), int16_t(outer.y2 - piece)});
  TileFromCorner(down, Rect{int16_t(outer.x2 - p), int16_t(outer.y1 + piece), outer.x2, int16_t(outer.y2 - piece)});
  for (int cx : {int(outer.x1), outer.x2 - p})
    for (int cy : {int(outer.y1), outer.y2 - p}) PutHook(corner, cx, cy, cx + p, cy + p);
}

void DrawHatch(const Rect& rect) {
  for (int y = rect.y1; y <= rect.y2; ++y) {
    const uint16_t pattern = (y & 1) ? kHatchOdd : kHatchEven;
    for (int x = rect.x1; x <= rect.x2; ++x)
      if ((pattern >> (15 - (x & 15))) & 1) gfx::put_pixel(x, y, ui_light_colour);
  }
}

void DrawDottedRect(const Rect& r, int colour) {
  auto dot = [&](int x, int y, int i) {
    if ((kDotted >> (15 - (i & 15))) & 1) gfx::put_pixel(x, y, colour);
  };
  // i counts on around the corners, clockwise from the top left, so the dots stay evenly spaced
  // where sides meet; each corner pixel is visited once.
  int i = 0;
  for (int x = r.x1; x <= r.x2; ++x) dot(x, r.y1, i++);
  for (int y = r.y1 + 1; y <= r.y2; ++y) dot(r.x2, y, i++);
  for (int x = r.x2 - 1; x >= r.x1; --x) dot(x, r.y2, i++);
  for (int y = r.y2 - 1; y > r.y1; --y) dot(r.x1, y, i++);
}

// The test for c is needed because strchr finds the terminator when asked for 0.
bool IsTemplatePlaceholder(char c) { return c && std::strchr("xX96aA", c) != nullptr; }

std::string EditFieldShownText(const char* text, const char* templ, int max_length) {
  text = text ? text : "";
  std::string shown;
  // Without a template the text is cut to max_length and padded with '_' up to it: "ab" with 5
  // gives "ab___".
  if (!templ || !*templ) {
    shown = text;
    if (int(shown.size()) > max_length) shown.resize(size_t(max_length));
    shown.resize(size_t(std::max(max_length, int(shown.size()))), '_');
    return shown;
  }
  const char* next = text;
  // Template characters other than placeholders are copied as they are, and each placeholder takes
  // the next text character or '_'. Template "99/99" with text "123" gives "12/3_"; text past the
  // last placeholder is not shown.
  for (const char* t = templ; *t; ++t) {
    if (!IsTemplatePlaceholder(*t))
      shown += *t;
    else if (*next)
      shown += *next++;
    else
      shown += '_';
  }
  return shown;
}

int EditFieldTextX(const FormObject* field) {
  // Radio buttons always leave 16 pixels for their image.
  const bool offset = field->type == FormObjectType::Radio || (field->flags & edit_flags::kOffset16);
  return field->x + (offset ? 16 : 0);
}

void DrawEditCursor(const FormObject* field, int position, bool shown) {
  std::string text = EditFieldShownText(field->text, field->templ, field->edit.max_length);
  // A position past the shown text draws a space.
  char cell[2] = {position < int(text.size()) ? text[size_t(position)] : ' ', 0};
  const int x = EditFieldTextX(field) + kCell * position, top = field->y - 15;
  HidePointer();
  uint8_t fixed = fixed_width_text;
  fixed_width_text = 1;
  // The shown cursor is the cell inverted, light on dark; hiding it repaints the edit background
  // and the character in dark.
  if (shown) {
    DrawTextField(x, top, cell, kCell, ui_light_colour, ui_dark_colour);
  } else {
    Rect r{int16_t(x), int16_t(top), int16_t(x + kCell - 1), field->y};
    if (const Image* bg = InterfaceImage(ui_image::kEditBackground))
      TileScreen(bg, r);
    else
      gfx::bar(r.x1, r.y1, r.x2, r.y2, ui_light_colour);
    text_at(x, field->y, cell, ui_dark_colour, true);
  }
  fixed_width_text = fixed;
  ShowPointer();
}

void DrawListLine(FormObject* list, int line) {
  // Lines outside the visible window are ignored.
  if (line < 0 || line > list->list.last_visible) return;
  const FormObject* bar = scroll_bar_of(list);
  // Rows stop one pixel left of the scroll bar when the list has one, else one pixel inside the
  // list's right edge.
  const int right = bar ? bar->x - 1 : list->list.right - 1;
  const int top = list->y + kRowHeight * line;
  Rect row{int16_t(list->x + 1), int16_t(top), int16_t(right), int16_t(top + kRowHeight - 1)};
  const int32_t index = list->list.selected_row - list->list.window_line + line;
  HidePointer();
  // A line with no row behind it, or a list without rows, is painted blank.
  if (index < 0 || index > list->list.last_row || !list->list.rows) {
    FillFormTexture(row);
    ShowPointer();
    return;
  }
  const char* text = list->list.rows[index] ? list->list.rows[index] : "";
  // Row text is cut at row_chars characters, and text_at cuts it again at the row's right edge.
  std::string cut(text, std::min<size_t>(std::strlen(text), list->list.row_chars));
  const bool highlighted = index == list->list.selected_row && !(list->flags & list_flags::kNoHighlight);
  if (highlighted)
    gfx::bar(row.x1, row.y1, row.x2, row.y2, ui_dark_colour);
  else
    FillFormTexture(row);
  text_at(list->x + 8, row.y2, cut.c_str(), highlighted ? ui_light_colour : ui_dark_colour,
          fixed_width_text != 0, right + 1);
  ShowPointer();
  // Drawing the highlighted line also moves the scroll bar to match, after the pointer is shown
  // again.
  if (highlighted) SyncListScrollBar(list);
}

void DrawListLines(FormObject* list) {
  for (int line = 0; line <= list->list.last_visible; ++line) DrawListLine(list, line);
}

void SyncListScrollBar(FormObject* list) {
  FormObject* bar = scroll_bar_of(list);
  // No scroll bar, or one with maximum 0, is left alone.
  if (!bar || bar->slider.maximum == 0) return;
  const int32_t last = list->list.last_row;
  // The selected row is clamped into 0..last_row and scaled to the bar's range: last row 99,
  // maximum 500 and row 50 give 50 x 500 / 99 = 252; a one-row list divides by 1.
  const int32_t row = std::max<int32_t>(0, std::min(list->list.selected_row, last));
  const int32_t maximum = bar->slider.maximum;
  // In 64 bits the product cannot overflow, so long lists need no scaling down before it.
  bar->slider.value = int32_t(int64_t(row) * maximum / std::max<int32_t>(last, 1));
  // The thumb is recomputed from the new value before the bar is redrawn.
  bar->slider.thumb = int16_t(slider_thumb_position(bar));
  draw_object(bar);
}

void DrawButtonLook(FormObject* o, bool pressed) {
  using namespace button_flags;
  const int lw = o->button.label_width;
  const char* label = o->text ? o->text : "";
  // The label is centred on x in 8-pixel cells, whatever fixed_width_text says, so 5 characters
  // start 20 pixels left of x.
  const int text_x = o->x - kCell * int(std::strlen(label)) / 2;
  HidePointer();
  if (o->flags & kFlat) {
    // A flat button is a 16-row bar lw wide, its colours swapped when pressed.
    gfx::bar(o->x - lw / 2, o->y - 8, o->x + lw / 2 - 1, o->y + 7, pressed ? ui_light_colour : ui_dark_colour);
    text_at(text_x, o->y + 7, label, pressed ? ui_dark_colour : ui_light_colour, true);
  } else if (!(o->flags & kInactive)) {
    const int height = InterfaceHeight(ui_image::kButton);
    const int left = o->x - lw / 2 - 8, top = o->y - height / 2;
    // The image is stretched to the label width plus 8 on each side and turned upside down when
    // pressed.
    draw_stretched(ui_image::kButton, left, top, lw + 16, pressed);
    if (o->flags & kDefault) gfx::rectangle(left - 1, top - 1, left + lw + 16, top + height, ui_dark_colour);
    // Greyed text takes the face colour, and pressed text moves one pixel right and down.
    const int colour = (o->flags & kGreyed) ? ui_face_colour : ui_light_colour;
    text_at(text_x + (pressed ? 1 : 0), o->y + 7 + (pressed ? 1 : 0), label, colour, true);
  }
  ShowPointer();
}
