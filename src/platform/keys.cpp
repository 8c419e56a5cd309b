// BIOS key words: the scan codes and ASCII codes that INT 16h function 0 gives for each key of a
// US keyboard with Shift, Ctrl and Alt (F11 and F12 and the Ctrl/Alt forms of the grey keys as
// an enhanced BIOS gives them), key names for scripts, and a small Unicode to code page 437
// table for typed letters.
#include <cctype>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "platform/internal.h"

namespace platform {
namespace detail {
namespace {

struct KeyRow {
  uint8_t scan;
  uint16_t normal, shift, ctrl, alt;  // 0: nothing
};

// Keys by PC scan code (set 1). Letters: Ctrl gives 1..26; Alt gives 0 + scan.
constexpr KeyRow kRows[] = {
    {0x01, 0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x02, 0x0231, 0x0221, 0x0000, 0x7800},  // 1 !
    {0x03, 0x0332, 0x0340, 0x0300, 0x7900},  // 2 @   (Ctrl+2: NUL)
    {0x04, 0x0433, 0x0423, 0x0000, 0x7A00},  // 3 #
    {0x05, 0x0534, 0x0524, 0x0000, 0x7B00},  // 4 $
    {0x06, 0x0635, 0x0625, 0x0000, 0x7C00},  // 5 %
    {0x07, 0x0736, 0x075E, 0x071E, 0x7D00},  // 6 ^
    {0x08, 0x0837, 0x0826, 0x0000, 0x7E00},  // 7 &
    {0x09, 0x0938, 0x092A, 0x0000, 0x7F00},  // 8 *
    {0x0A, 0x0A39, 0x0A28, 0x0000, 0x8000},  // 9 (
    {0x0B, 0x0B30, 0x0B29, 0x0000, 0x8100},  // 0 )
    {0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // - _
    {0x0D, 0x0D3D, 0x0D2B, 0x0000, 0x8300},  // = +
    {0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  // [ {
    {0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},  // ] }
    {0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x27, 0x273B, 0x273A, 0x0000, 0x2700},  // ; :
    {0x28, 0x2827, 0x2822, 0x0000, 0x2800},  // ' "
    {0x29, 0x2960, 0x297E, 0x0000, 0x2900},  // ` ~
    {0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  // \ |
    {0x33, 0x332C, 0x333C, 0x0000, 0x3300},  // , <
    {0x34, 0x342E, 0x343E, 0x0000, 0x3400},  // . >
    {0x35, 0x352F, 0x353F, 0x0000, 0x3500},  // / ?
    {0x39, 0x3920, 0x3920, 0x3920, 0x3920},  // Space
    {0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x40, 0x4000, 0x5900, 0x6300, 0x6D00},
    {0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x42, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x43, 0x4300, 0x5C00, 0x6600, 0x7000},
    {0x44, 0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x85, 0x8500, 0x8700, 0x8900, 0x8B00},  // F11 (its BIOS code; the key's make code is 0x57)
    {0x86, 0x8600, 0x8800, 0x8A00, 0x8C00},  // F12 (make code 0x58)
    {0x47, 0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x48, 0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x49, 0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B, 0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4C, 0x4C00, 0x4C00, 0x8F00, 0x0000},  // keypad centre
    {0x4D, 0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F, 0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x50, 0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x51, 0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x52, 0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x53, 0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x37, 0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
};

constexpr char kLetterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
// scan code of each lower-case letter: q = 0x10 .. p = 0x19, a = 0x1E .. l = 0x26, z = 0x2C ..
uint8_t letter_scan(char c) {
  for (int i = 0; i < int(sizeof kLetterRows); ++i)
    if (kLetterRows[i] == c) return uint8_t(0x10 + i);
  return 0;
}

const KeyRow* row_for(uint8_t scan) {
  for (const KeyRow& r : kRows)
    if (r.scan == scan) return &r;
  return nullptr;
}

// Keypad keys with Num Lock: the digit (or '.') with the key's scan code.
char keypad_digit(uint8_t scan) {
  switch (scan) {
    case 0x47: return '7';
    case 0x48: return '8';
    case 0x49: return '9';
    case 0x4B: return '4';
    case 0x4C: return '5';
    case 0x4D: return '6';
    case 0x4F: return '1';
    case 0x50: return '2';
    case 0x51: return '3';
    case 0x52: return '0';
    case 0x53: return '.';
    default: return 0;
  }
}

}  // namespace

uint16_t bios_key_for_scan(uint8_t scan, const KeyMods& m, bool keypad) {
  // Letters.
  if ((scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
      (scan >= 0x2C && scan <= 0x32)) {
    char lower = kLetterRows[scan - 0x10];
    if (m.alt) return uint16_t(scan << 8);
    if (m.ctrl) return uint16_t(scan << 8 | (lower - 'a' + 1));
    bool upper = m.shift != m.caps;
    return uint16_t(scan << 8 | uint8_t(upper ? std::toupper(lower) : lower));
  }
  if (keypad) {
    char d = keypad_digit(scan);
    if (d && !m.alt && !m.ctrl && (m.num != m.shift)) return uint16_t(scan << 8 | uint8_t(d));
    if (scan == 0x35) return m.alt ? 0xA400 : (m.ctrl ? 0x9500 : 0x352F);  // keypad /
    if (scan == 0x1C) return m.alt ? 0xA600 : (m.ctrl ? 0x1C0A : 0x1C0D);  // keypad Enter
    if (scan == 0x4C && !m.ctrl) return 0;  // keypad 5 without Num Lock: nothing
  }
  const KeyRow* r = row_for(scan);
  if (!r) return 0;
  if (m.alt) return r->alt;
  if (m.ctrl) return r->ctrl;
  if (m.shift) return r->shift;
  return r->normal;
}

uint16_t bios_key_for_ascii(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) {
    uint8_t scan = letter_scan(char(std::tolower(u)));
    return uint16_t(scan << 8 | u);
  }
  if (c == '\r' || c == '\n') return 0x1C0D;
  if (c == '\t') return 0x0F09;
  if (c == 27) return 0x011B;
  if (c == 8) return 0x0E08;
  for (const KeyRow& r : kRows) {
    if ((r.normal & 0xFF) == u && u) return r.normal;
    if ((r.shift & 0xFF) == u && u) return r.shift;
  }
  return u;  // no key of its own: ASCII with scan code 0 (as Alt + keypad digits give it)
}

uint8_t cp437_from_unicode(uint32_t cp) {
  static const struct {
    uint32_t cp;
    uint8_t code;
  } table[] = {{0xC7, 0x80}, {0xFC, 0x81}, {0xE9, 0x82}, {0xE2, 0x83}, {0xE4, 0x84},
               {0xE0, 0x85}, {0xE5, 0x86}, {0xE7, 0x87}, {0xEA, 0x88}, {0xEB, 0x89},
               {0xE8, 0x8A}, {0xEF, 0x8B}, {0xEE, 0x8C}, {0xEC, 0x8D}, {0xC4, 0x8E},
               {0xC5, 0x8F}, {0xC9, 0x90}, {0xE6, 0x91}, {0xC6, 0x92}, {0xF4, 0x93},
               {0xF6, 0x94}, {0xF2, 0x95}, {0xFB, 0x96}, {0xF9, 0x97}, {0xFF, 0x98},
               {0xD6, 0x99}, {0xDC, 0x9A}, {0xA2, 0x9B}, {0xA3, 0x9C}, {0xA5, 0x9D},
               {0xE1, 0xA0}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xFA, 0xA3}, {0xF1, 0xA4},
               {0xD1, 0xA5}, {0xAA, 0xA6}, {0xBA, 0xA7}, {0xBF, 0xA8}, {0xAC, 0xAA},
               {0xBD, 0xAB}, {0xBC, 0xAC}, {0xA1, 0xAD}, {0xAB, 0xAE}, {0xBB, 0xAF},
               {0xDF, 0xE1}, {0xB5, 0xE6}, {0xB1, 0xF1}, {0xF7, 0xF6}, {0xB0, 0xF8},
               {0xB7, 0xFA}, {0xB2, 0xFD}, {0xA7, 0x15}, {0xB6, 0x14}};
  for (const auto& e : table)
    if (e.cp == cp) return e.code;
  return 0;
}

}  // namespace detail

uint16_t key_from_name(std::string_view name) {
  using namespace detail;
  KeyMods m;
  std::string rest(name);
  for (;;) {
    auto take = [&rest](const char* prefix) {
      size_t n = std::char_traits<char>::length(prefix);
      if (rest.size() > n && strncasecmp(rest.c_str(), prefix, n) == 0) {
        rest.erase(0, n);
        return true;
      }
      return false;
    };
    if (take("Shift+")) m.shift = true;
    else if (take("Ctrl+")) m.ctrl = true;
    else if (take("Alt+")) m.alt = true;
    else break;
  }
  if (rest.empty()) return 0;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    char* end = nullptr;
    unsigned long v = std::strtoul(rest.c_str(), &end, 16);
    return (end && *end == 0 && v <= 0xFFFF) ? uint16_t(v) : 0;
  }
  if (rest.size() == 1) {
    unsigned char c = static_cast<unsigned char>(rest[0]);
    uint16_t plain = bios_key_for_ascii(char(c));
    uint8_t scan = uint8_t(plain >> 8);
    if (!m.ctrl && !m.alt && !m.shift) return plain;
    if (std::isalpha(c)) {
      m.shift = m.shift || std::isupper(c);
      return bios_key_for_scan(scan, m);
    }
    return scan ? bios_key_for_scan(scan, m) : 0;
  }
  static const struct {
    const char* name;
    uint8_t scan;
  } names[] = {{"Esc", 0x01},   {"Escape", 0x01}, {"Enter", 0x1C}, {"Return", 0x1C},
               {"Tab", 0x0F},   {"Backspace", 0x0E}, {"Space", 0x39}, {"F1", 0x3B},
               {"F2", 0x3C},    {"F3", 0x3D},     {"F4", 0x3E},    {"F5", 0x3F},
               {"F6", 0x40},    {"F7", 0x41},     {"F8", 0x42},    {"F9", 0x43},
               {"F10", 0x44},   {"F11", 0x85},    {"F12", 0x86},   {"Home", 0x47},
               {"Up", 0x48},    {"PgUp", 0x49},   {"PageUp", 0x49}, {"Left", 0x4B},
               {"Right", 0x4D}, {"End", 0x4F},    {"Down", 0x50},  {"PgDn", 0x51},
               {"PageDown", 0x51}, {"Ins", 0x52}, {"Insert", 0x52}, {"Del", 0x53},
               {"Delete", 0x53}};
  for (const auto& n : names)
    if (strcasecmp(n.name, rest.c_str()) == 0) return bios_key_for_scan(n.scan, m);
  return 0;
}

}  // namespace platform
