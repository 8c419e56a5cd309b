// BIOS key words the dialogs test (low byte ASCII, high byte scan code; extended keys have a
// zero low byte), and the shift-flag bits of either Shift key.
#pragma once

#include <cstdint>

namespace bios_key {
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kSpace = 0x3920;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kPgDn = 0x5100;

constexpr uint8_t kShiftFlags = 0x03;  // right and left Shift

constexpr uint8_t Ascii(uint16_t key) { return uint8_t(key & 0xFF); }
constexpr uint8_t Scan(uint16_t key) { return uint8_t(key >> 8); }
}  // namespace bios_key
