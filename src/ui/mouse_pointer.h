// The program's own mouse pointer on the 256-colour screen: the shape images (arrow, set-up
// tools, four busy frames, the inverted arrow, a carried image), the nesting hide and show with
// the screen block under the pointer saved, polling the mouse driver, its start and reset.
// The pointer is drawn only once StartMouse has built the images; before that hide and show
// only count.
#pragma once

#include <cstdint>

struct Image;

// Pointer shapes (the number SetPointerShape takes).
namespace pointer_shape_id {
constexpr int kArrow = 0;
constexpr int kSetupMove = 1;    // the set-up tool that moves pieces
constexpr int kSetupRemove = 2;  // the set-up tool that removes pieces
constexpr int kBusy = 3;         // entries 3-6 in turn
constexpr int kBook = 7;
constexpr int kDrag = 8;         // the carried piece image, hot spot at its bottom centre
constexpr int kPercent = 9;      // the carried percentage text, hot spot (0, 7)
constexpr int kInverse = 10;     // the arrow with colours 16 - v
}  // namespace pointer_shape_id

struct PointerEntry {
  int16_t hot_x;
  int16_t hot_y;
  const Image* image;
};

// Button bits of the button word.
constexpr unsigned kPointerLeftButton = 1;
constexpr unsigned kPointerRightButton = 2;
// The block under the pointer: (width + 1) x (height + 1) + 8 must fit.
constexpr int kPointerSaveBufferSize = 10000;

extern int16_t pointer_x, pointer_y;    // the position last read
extern uint16_t pointer_buttons;        // bit 0 left, bit 1 right
extern int16_t pointer_hide_count;      // on screen while 0
extern uint8_t pointer_shape;           // the shape last selected
extern volatile uint8_t pointer_busy;   // set while the pointer is hidden or drawn
extern uint8_t have_mouse_driver;

// Start-up: the driver (fatal 211 when there is none, unless the printed link is on), the save
// buffer (fatal 78), the shape images from the mono set; then have_mouse_driver is set.
void StartMouse();
// Resets the driver; 2 when a driver answered, 0 when none.
int InitMouseDriver();
// Exit: the driver reset, have_mouse_driver cleared.
void ResetMouse();
void BuildPointerImages();

// The mouse driver's event routine, installed by chess-cd's InitMouseDriver: keeps the button
// word and the position (events: the driver's mask bits) and moves the pointer itself, unless
// the program is drawing the pointer or has hidden it. The release PollMouse only reads what it
// keeps.
void MouseEventRoutine(unsigned events, int x, int y);

void SetPointerShape(int shape);
// HidePointer and ShowPointer are declared in ui/ui_services.h and defined here.
void HidePointer();
void ShowPointer();
// Reads the driver, moves the pointer when the position changed; the button bits.
unsigned PollMouse(int* x, int* y);
// Polls while a button is held, waiting 50 ms a time, at most n / 50 times.
void WaitWhileButtonHeld(int n);
// Stores the position and moves the driver's pointer; does not redraw.
void SetPointerPosition(int x, int y);
// Advances the busy pointer every 25 hundredths of a second while shape 3 is selected.
void AnimateBusyPointer();

// The carried image of a piece drag (shape 8); the pointer owns it from here on.
void SetPointerCarriedImage(Image* image);
// Ends a piece drag: back to the arrow (or the set-up move tool, see pointer_hooks).
void EndPointerDrag();
// The percentage pointer ("%d%%" next to the arrow's place), or the arrow again for -1.
void ShowPercentPointer(int percent);

// The running clock carried on the pointer (shape 9): a copy of `image` becomes the carried
// image. It takes the place of the arrow or of an earlier carried clock only, so a piece drag,
// a tool or the busy pointer keeps its shape. Null: a carried clock goes back to the arrow.
void CarryPointerImage(const Image* image);

// What the pointer asks of game control: at the end of a piece drag in set-up mode, the tool
// becomes "move pieces" (true returned) and the pointer takes the move tool's shape.
struct PointerHooks {
  bool (*setup_drag_ended)() = nullptr;
  // The game is played through the printed link and the keyboard: no mouse is needed.
  bool (*keyboard_link_on)() = nullptr;
};
extern PointerHooks pointer_hooks;

// Points the interface services' pointer entries (hide, show, shape, busy frame, the shape
// last selected) at this module.
void InstallPointerServices();

// For tests: forgets the driver, the images and every state (the save buffer stays).
void ResetPointerForTest();
// The entry drawn now, and the pointer's saved block position (tests).
const PointerEntry& CurrentPointerEntry();
