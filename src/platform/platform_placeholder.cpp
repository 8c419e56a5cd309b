// Placeholder so the tree links before the backends exist. Replaced by the real platform layer.
#include "platform/platform.h"

namespace platform {
void shutdown() {}
void count_nodes(uint32_t) {}

// Used by the system services until the backends land.
namespace {
TimerHandler installed_handler = nullptr;
uint64_t placeholder_ms = 0;
const std::string no_error;
}  // namespace
bool init() { return true; }
const std::string& last_error() { return no_error; }
void set_timer_handler(TimerHandler handler) { installed_handler = handler; }
TimerHandler timer_handler() { return installed_handler; }
void speaker_tone(uint32_t, uint32_t) {}
uint8_t printer_status() { return 0x90; }
bool printer_write(const void*, size_t) { return true; }
uint8_t port_in(uint16_t) { return 0xFF; }
bool in_vertical_retrace() { return placeholder_ms % 14 == 0; }
void sleep_ms(uint32_t ms) { placeholder_ms += ms; }
uint64_t milliseconds() { return placeholder_ms; }
}  // namespace platform
