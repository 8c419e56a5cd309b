// Drawing form objects: every object type, the form frame that alert boxes share, hatching,
// edit fields with their template, pick-list rows and the scroll bar that follows a list.
#pragma once

#include <string>

#include "ui/form_object.h"
#include "ui/rect.h"

struct Image;

// The interface images of the view image set that forms use.
namespace ui_image {
constexpr int kFrameCorner = 0;
constexpr int kFrameHorizontal = 1;
constexpr int kFrameVertical = 2;
constexpr int kThumb = 3;
constexpr int kTrack = 4;
constexpr int kUpArrow = 5;
constexpr int kUpArrowPressed = 6;
constexpr int kDownArrow = 7;
constexpr int kDownArrowPressed = 8;
constexpr int kButton = 9;
constexpr int kRadioOff = 10;
constexpr int kRadioOn = 11;
constexpr int kCheckOff = 12;
constexpr int kCheckOn = 13;
constexpr int kFormTexture = 14;
constexpr int kEditBackground = 15;
}  // namespace ui_image

const Image* InterfaceImage(int n);
// Size of an interface image; 16 when the image is missing, so hit tests keep their shape.
int InterfaceWidth(int n);
int InterfaceHeight(int n);

// Set while the form loop runs: draw_object then uses the loop's drawing state as it is.
extern bool form_loop_running;

// Draws one object; outside the form loop the caller's alignment and colours are kept.
void draw_object(FormObject* object);

// The form box of a rectangle: the background texture over the box widened by half a frame
// piece, then the frame around it (what alert boxes draw too).
void DrawFormFrame(const Rect& box);
// The background texture of forms over a rectangle (the face colour without the image).
void FillFormTexture(const Rect& rect);
// Light lines of the hatch pattern over a rectangle.
void DrawHatch(const Rect& rect);
void DrawDottedRect(const Rect& rect, int colour);

// Template placeholders: "x" any character, "X" upper-cased, "9" a digit, "6" a digit 0-5,
// "a" a lower-cased letter, "A" an upper-cased letter.
bool IsTemplatePlaceholder(char c);
// The text an edit field shows: the template with its placeholders filled from the buffer
// ("_" once the buffer ends), or the buffer padded with "_" to its maximum length.
std::string EditFieldShownText(const char* text, const char* templ, int max_length);
// Left edge of an edit field's text (16 pixels right of x with flag 0x20 or on a radio button).
int EditFieldTextX(const FormObject* field);
// The edit cursor cell at template position `position`: light on dark when shown, else the
// field's character drawn again.
void DrawEditCursor(const FormObject* field, int position, bool shown);

// Pick lists: one window line, all of them, and the scroll bar after the list set from its
// selected row (then redrawn).
void DrawListLine(FormObject* list, int line);
void DrawListLines(FormObject* list);
void SyncListScrollBar(FormObject* list);

// A push button in its pressed or released look, whatever its flag says.
void DrawButtonLook(FormObject* button, bool pressed);

// The slider whose arrow is held (its arrows drawn pressed), and the live marker of a
// centre-return slider being dragged (−1 when none).
extern FormObject* arrow_slider;
extern bool up_arrow_pressed;
extern bool down_arrow_pressed;
extern int centre_slider_position;
