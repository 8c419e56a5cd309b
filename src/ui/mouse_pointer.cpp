#include "ui/mouse_pointer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/platform.h"
#include "system/build_config.h"
#include "ui/blit.h"
#include "ui/font.h"
#include "ui/gfx_library.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/piece_set_format.h"
#include "ui/screen.h"
#include "ui/ui_services.h"

int16_t pointer_x, pointer_y;
uint16_t pointer_buttons;
int16_t pointer_hide_count;
uint8_t pointer_shape;
volatile uint8_t pointer_busy;
uint8_t have_mouse_driver;
PointerHooks pointer_hooks;

namespace {

namespace id = pointer_shape_id;

constexpr int kMessageNoMouse = 211;
constexpr int kMessageNoMemory = 78;
constexpr int kEntryCount = 11;
constexpr int kBusyFirstEntry = 3;
constexpr int kBusyFrames = 4;
constexpr uint32_t kBusyFrameCentiseconds = 24;  // a frame changes once more than this passed
constexpr int kButtonWaitMs = 50;
constexpr int kInverseBase = 16;
constexpr int kPercentHotY = 7;
constexpr int kPercentHeight = 16;

PointerEntry entries[kEntryCount];
Image* inverse_arrow = nullptr;
PointerEntry current{0, 0, nullptr};
Image* carried = nullptr;
uint8_t* save_buffer = nullptr;
int16_t drawn_x, drawn_y;
// Where the block in the save buffer came from; the buffer holds nothing while false. (Kept
// apart from the drawn position so that a pointer drawn partly off the screen, or not at
// all, is restored exactly.)
bool block_saved = false;
int saved_x, saved_y;
int busy_frame = 0;
uint32_t busy_time = 0;

bool FitsSaveBuffer(const Image* image) {
  return (image->width + 1) * (image->height + 1) + 8 <= kPointerSaveBufferSize;
}

void RestoreBlock() {
  if (!block_saved) return;
  gfx::put_image(saved_x, saved_y, save_buffer);
  block_saved = false;
}

// The pointer's rectangle cut to the screen (inclusive corners: a pointer whose hot spot is at
// column 639 or row 479 still covers that pixel); its block saved, then the image drawn.
void DrawPointer() {
  const Image* image = current.image;
  if (!image || !save_buffer || !FitsSaveBuffer(image)) return;
  int x0 = pointer_x - current.hot_x, y0 = pointer_y - current.hot_y;
  int x1 = std::min(x0 + image->width - 1, kScreenColumns - 1);
  int y1 = std::min(y0 + image->height - 1, kScreenRows - 1);
  int left = std::max(x0, 0), top = std::max(y0, 0);
  if (left > x1 || top > y1) return;
  gfx::get_image(left, top, x1, y1, save_buffer);
  saved_x = left, saved_y = top, block_saved = true;
  MaskedPut(image, x0, y0, 0, 0);
}

void SelectEntry(const PointerEntry& entry) { current = entry; }

PointerEntry CarriedEntry(int shape) {
  if (!carried) return entries[id::kArrow];
  if (shape == id::kDrag) return {int16_t(carried->width / 2), int16_t(carried->height - 1), carried};
  return {0, kPercentHotY, carried};
}

void SelectShapeEntry(int shape) {
  switch (shape) {
    case id::kArrow: case id::kSetupMove: case id::kSetupRemove: case id::kBook: case id::kInverse:
      SelectEntry(entries[shape]);
      break;
    case id::kBusy:
      SelectEntry(entries[kBusyFirstEntry]);
      break;
    case id::kDrag: case id::kPercent:
      SelectEntry(CarriedEntry(shape));
      break;
    default:
      break;  // 4-6: the image stays
  }
}

void FreeCarried() {
  FreeImage(&carried);
  if (current.image && current.image == carried) current.image = nullptr;
}

// "%d%%" in the dark colour with a light copy one pixel to the right, cut from the text line.
Image* PercentImage(int percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", percent);
  int width = fixed_width_text ? 8 * int(std::char_traits<char>::length(text)) : TextPixelWidth(text);
  Image* image = CreateImage(width + 1, kPercentHeight);
  if (!image || !text_line_image) return image;
  std::fill_n(text_line_image->pixels, size_t(kLineBufferWidth) * kLineBufferRows, 0);
  DrawTextTransparent(text, ui_dark_colour, width + 1, 0, fixed_width_text);
  DrawTextTransparent(text, ui_light_colour, width + 1, 1, fixed_width_text);
  for (int row = 0; row < kPercentHeight; ++row)
    std::copy_n(text_line_image->pixels + size_t(row) * kLineBufferWidth, width + 1,
                image->pixels + size_t(row) * image->width);
  return image;
}

int CurrentShape() { return pointer_shape; }

}  // namespace

int InitMouseDriver() {
  if (!platform::mouse_reset()) return 0;
  platform::mouse_set_position(kScreenColumns / 2, kScreenRows / 2);
  platform::mouse_set_range_x(0, kScreenColumns - 1);
  platform::mouse_set_range_y(0, kScreenRows - 1);
  pointer_x = kScreenColumns / 2, pointer_y = kScreenRows / 2;
  if constexpr (kBuild.release) {
    pointer_buttons = 0;
    platform::mouse_set_event_routine([](unsigned events, const platform::MouseState& state) {
      MouseEventRoutine(events, state.x, state.y);
    });
  }
  // As the driver's own cursor after a reset, the pointer starts hidden: the first
  // ShowPointer (the end of start-up) puts it on the screen.
  pointer_hide_count = 1;
  if (!save_buffer) save_buffer = new (std::nothrow) uint8_t[kPointerSaveBufferSize];
  if (!save_buffer) ui_fatal_message(kMessageNoMemory);
  return 2;
}

void StartMouse() {
  if (!InitMouseDriver()) {
    // With the printed link the program is played from the keyboard: no pointer at all.
    if (pointer_hooks.keyboard_link_on && pointer_hooks.keyboard_link_on()) return;
    ui_fatal_message(kMessageNoMouse);
  }
  BuildPointerImages();
  have_mouse_driver = 1;
}

void ResetMouse() {
  platform::mouse_reset();
  have_mouse_driver = 0;
}

void BuildPointerImages() {
  for (int i = 0; i < 8; ++i) {
    const Image* image = mono_images[kMonoPointers + i];
    entries[i] = {0, 0, image};
    if (i > 0 && image) entries[i] = {int16_t(image->width / 2), int16_t(image->height / 2), image};
  }
  FreeImage(&inverse_arrow);
  if (const Image* arrow = entries[id::kArrow].image) {
    inverse_arrow = CopyImage(arrow);
    if (!inverse_arrow) ui_fatal_message(kMessageNoMemory);
    size_t n = size_t(arrow->width) * arrow->height;
    for (size_t k = 0; k < n; ++k)
      if (uint8_t v = inverse_arrow->pixels[k]) inverse_arrow->pixels[k] = uint8_t(kInverseBase - v);
  }
  entries[id::kInverse] = {0, 0, inverse_arrow};
  if (!current.image) current = entries[id::kArrow];
}

void SetPointerShape(int shape) {
  if (!have_mouse_driver) return;
  pointer_shape = uint8_t(shape);
  if (shape > id::kInverse) return;
  HidePointer();
  SelectShapeEntry(shape);
  busy_frame = 0;
  if (shape == id::kBusy) busy_frame = 1, busy_time = platform::centiseconds();
  ShowPointer();
}

void HidePointer() {
  if (++pointer_hide_count != 1) return;
  uint8_t was_busy = pointer_busy;
  pointer_busy = 1;
  RestoreBlock();
  pointer_busy = was_busy;
}

void ShowPointer() {
  if (--pointer_hide_count < 0) {
    pointer_hide_count = 0;
    return;
  }
  if (pointer_hide_count != 0) return;
  uint8_t was_busy = pointer_busy;
  int bank = gfx::current_bank;
  pointer_busy = 1;
  DrawPointer();
  pointer_busy = was_busy;
  if (was_busy) gfx::select_bank(bank);
  drawn_x = pointer_x, drawn_y = pointer_y;
}

void MouseEventRoutine(unsigned events, int x, int y) {
  if (events & platform::kMouseEventLeftPressed) pointer_buttons |= kPointerLeftButton;
  if (events & platform::kMouseEventLeftReleased) pointer_buttons &= kPointerRightButton;
  if (events & platform::kMouseEventRightPressed) pointer_buttons |= kPointerRightButton;
  if (events & platform::kMouseEventRightReleased) pointer_buttons &= kPointerLeftButton;
  // A movement while the program draws the pointer is not recorded.
  if (pointer_busy || !(events & platform::kMouseEventMoved)) return;
  pointer_x = int16_t(x), pointer_y = int16_t(y);
  if (pointer_hide_count != 0) return;
  pointer_busy = 1;
  HidePointer();
  ShowPointer();
  pointer_busy = 0;
}

// Without a driver (the printed-link game) the pointer stays where it is and no button is held.
// chess-cd: the event routine keeps position and buttons; events reach it while polling.
unsigned PollMouse(int* x, int* y) {
  if constexpr (kBuild.release) {
    if (have_mouse_driver) platform::pump_events();
    if (x) *x = pointer_x;
    if (y) *y = pointer_y;
    return pointer_buttons;
  }
  if (have_mouse_driver) {
    platform::MouseState state = platform::mouse_state();
    pointer_x = int16_t(state.x), pointer_y = int16_t(state.y);
    pointer_buttons = uint16_t(state.buttons & (kPointerLeftButton | kPointerRightButton));
    if (pointer_x != drawn_x || pointer_y != drawn_y) {
      HidePointer();
      ShowPointer();
    }
  } else {
    pointer_buttons = 0;
  }
  if (x) *x = pointer_x;
  if (y) *y = pointer_y;
  return pointer_buttons;
}

void WaitWhileButtonHeld(int n) {
  // chess-cd checks once more than the full build.
  const int checks = n / kButtonWaitMs + (kBuild.release ? 1 : 0);
  for (int k = 0; k < checks; ++k) {
    if (!PollMouse(nullptr, nullptr)) return;
    platform::sleep_ms(kButtonWaitMs);
  }
}

void SetPointerPosition(int x, int y) {
  pointer_x = int16_t(x), pointer_y = int16_t(y);
  if (have_mouse_driver) platform::mouse_set_position(x, y);
}

void AnimateBusyPointer() {
  if (busy_frame == 0) return;
  uint32_t now = platform::centiseconds();
  if (now - busy_time <= kBusyFrameCentiseconds) return;
  HidePointer();
  busy_frame = busy_frame % kBusyFrames + 1;
  SelectEntry(entries[kBusyFirstEntry - 1 + busy_frame]);
  ShowPointer();
  busy_time = now;
}

void SetPointerCarriedImage(Image* image) {
  HidePointer();
  FreeCarried();
  carried = image;
  ShowPointer();
}

void EndPointerDrag() {
  HidePointer();
  int next = id::kArrow;
  if (pointer_shape == id::kDrag && pointer_hooks.setup_drag_ended && pointer_hooks.setup_drag_ended())
    next = id::kSetupMove;
  // The carried image is the pointer's own in both cases: a drag's picture is freed too.
  FreeCarried();
  SetPointerShape(next);
  ShowPointer();
}

void ShowPercentPointer(int percent) {
  HidePointer();
  FreeCarried();
  if (percent == -1) {
    SetPointerShape(id::kArrow);
  } else {
    carried = PercentImage(percent);
    SetPointerShape(id::kPercent);
  }
  ShowPointer();
}

void CarryPointerImage(const Image* image) {
  if (!have_mouse_driver) return;
  if (pointer_shape != id::kArrow && pointer_shape != id::kPercent) return;
  HidePointer();
  FreeCarried();
  if (image) carried = CopyImage(image);
  SetPointerShape(carried ? id::kPercent : id::kArrow);
  ShowPointer();
}

void InstallPointerServices() {
  UiServices& services = ui_services();
  services.hide_pointer = HidePointer;
  services.show_pointer = ShowPointer;
  services.set_pointer_shape = SetPointerShape;
  services.animate_busy_pointer = AnimateBusyPointer;
  services.pointer_shape = CurrentShape;
}

void ResetPointerForTest() {
  FreeImage(&carried);
  FreeImage(&inverse_arrow);
  for (PointerEntry& entry : entries) entry = {0, 0, nullptr};
  current = {0, 0, nullptr};
  have_mouse_driver = 0;
  pointer_hide_count = 0;
  pointer_shape = 0;
  pointer_busy = 0;
  block_saved = false;
  busy_frame = 0;
  pointer_x = pointer_y = drawn_x = drawn_y = 0;
  pointer_buttons = 0;
}

const PointerEntry& CurrentPointerEntry() { return current; }
