// SDL scancodes (physical key positions) to PC scan codes (set 1; F11 and F12 by their BIOS
// codes 0x85 and 0x86). `printable`: the key types a character that the text event brings in
// the keyboard layout's form; `keypad`: a keypad key (Num Lock digits, keypad / and Enter).
#include <SDL.h>

#include "platform/internal.h"

namespace platform::detail {

// Both flags are cleared first, so they are false for any key not found; 0 is returned for
// unmapped keys, and key_down ignores those.
uint8_t pc_scan_for_sdl(SDL_Scancode sc, bool* keypad, bool* printable) {
  *keypad = false;
  *printable = false;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    *printable = true;
    // Letters take the scan code from the high byte of the key word for the lower-case letter.
    return uint8_t(bios_key_for_ascii(char('a' + (sc - SDL_SCANCODE_A))) >> 8);
  }
  // SDL numbers 1 to 9 and then 0 consecutively, as the PC does from 0x02, so 0 lands on 0x02 + 9
  // = 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    *printable = true;
    return uint8_t(0x02 + (sc - SDL_SCANCODE_1));
  }
  // F1 to F10 are consecutive in both numberings: F10 gives 0x3B + 9 = 0x44.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return uint8_t(0x3B + (sc - SDL_SCANCODE_F1));
  struct Entry {
    SDL_Scancode sdl;
    uint8_t scan;
    bool printable, keypad;
  };
  // Several keys share a scan code: the keypad digits reuse the codes of the navigation keys,
  // keypad / and Enter reuse those of / and Enter, and the non-US hash key reuses the backslash
  // code. The keypad flag is what tells them apart later.
  static const Entry table[] = {
      {SDL_SCANCODE_RETURN, 0x1C, false, false},     {SDL_SCANCODE_ESCAPE, 0x01, false, false},
      {SDL_SCANCODE_BACKSPACE, 0x0E, false, false},  {SDL_SCANCODE_TAB, 0x0F, false, false},
      {SDL_SCANCODE_SPACE, 0x39, true, false},       {SDL_SCANCODE_MINUS, 0x0C, true, false},
      {SDL_SCANCODE_EQUALS, 0x0D, true, false},      {SDL_SCANCODE_LEFTBRACKET, 0x1A, true, false},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B, true, false}, {SDL_SCANCODE_BACKSLASH, 0x2B, true, false},
      {SDL_SCANCODE_NONUSHASH, 0x2B, true, false},   {SDL_SCANCODE_SEMICOLON, 0x27, true, false},
      {SDL_SCANCODE_APOSTROPHE, 0x28, true, false},  {SDL_SCANCODE_GRAVE, 0x29, true, false},
      {SDL_SCANCODE_COMMA, 0x33, true, false},       {SDL_SCANCODE_PERIOD, 0x34, true, false},
      {SDL_SCANCODE_SLASH, 0x35, true, false},       {SDL_SCANCODE_NONUSBACKSLASH, 0x56, true, false},
      {SDL_SCANCODE_F11, 0x85, false, false},        {SDL_SCANCODE_F12, 0x86, false, false},
      {SDL_SCANCODE_INSERT, 0x52, false, false},     {SDL_SCANCODE_HOME, 0x47, false, false},
      {SDL_SCANCODE_PAGEUP, 0x49, false, false},     {SDL_SCANCODE_DELETE, 0x53, false, false},
      {SDL_SCANCODE_END, 0x4F, false, false},        {SDL_SCANCODE_PAGEDOWN, 0x51, false, false},
      {SDL_SCANCODE_RIGHT, 0x4D, false, false},      {SDL_SCANCODE_LEFT, 0x4B, false, false},
      {SDL_SCANCODE_DOWN, 0x50, false, false},       {SDL_SCANCODE_UP, 0x48, false, false},
      {SDL_SCANCODE_KP_DIVIDE, 0x35, false, true},   {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, true},
      {SDL_SCANCODE_KP_MINUS, 0x4A, false, true},    {SDL_SCANCODE_KP_PLUS, 0x4E, false, true},
      {SDL_SCANCODE_KP_ENTER, 0x1C, false, true},    {SDL_SCANCODE_KP_1, 0x4F, false, true},
      {SDL_SCANCODE_KP_2, 0x50, false, true},        {SDL_SCANCODE_KP_3, 0x51, false, true},
      {SDL_SCANCODE_KP_4, 0x4B, false, true},        {SDL_SCANCODE_KP_5, 0x4C, false, true},
      {SDL_SCANCODE_KP_6, 0x4D, false, true},        {SDL_SCANCODE_KP_7, 0x47, false, true},
      {SDL_SCANCODE_KP_8, 0x48, false, true},        {SDL_SCANCODE_KP_9, 0x49, false, true},
      {SDL_SCANCODE_KP_0, 0x52, false, true},        {SDL_SCANCODE_KP_PERIOD, 0x53, false, true},
  };
  // A linear search; the first matching entry wins.
  for (const Entry& e : table)
    if (e.sdl == sc) {
      *printable = e.printable;
      *keypad = e.keypad;
      return e.scan;
    }
  return 0;
}

}  // namespace platform::detail
