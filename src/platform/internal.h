// Internal to the platform layer: the state shared by the common code and the backend interface
// that src/platform/sdl and src/platform/headless implement. Nothing outside src/platform
// includes this.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::detail {

// Time in units of 1/1193182000 s: a thousandth of a timer-chip clock. A millisecond is exactly
// 1,193,182 units and a timer period of divisor d exactly d x 1,000 units.
constexpr uint64_t kUnitsPerSecond = 1193182000ull;
constexpr uint64_t kUnitsPerMs = 1193182ull;
constexpr uint64_t kUnitsPerPitClock = 1000ull;
// The emulated display: 70 frames a second, the first 1/20 of each in vertical retrace;
// 31,469 lines a second, the first 1/5 of each in horizontal blanking.
constexpr uint64_t kFrameUnits = kUnitsPerSecond / 70;
constexpr uint64_t kRetraceUnits = kFrameUnits / 20;
constexpr uint64_t kLineUnits = kUnitsPerSecond / 31469;
constexpr uint64_t kHBlankUnits = kLineUnits / 5;

inline uint64_t period_units(uint32_t divisor) {
  return uint64_t(divisor == 0 ? 65536u : divisor) * kUnitsPerPitClock;
}

// ---------------------------------------------------------------- the backend interface
class BackendImpl {
 public:
  virtual ~BackendImpl() = default;
  virtual bool start(std::string* error) = 0;
  virtual void stop() = 0;  // must be safe to call once after a successful start
  // Main thread: window and input events (SDL) or due script steps (headless); presents a dirty
  // frame when one is due. `force`: do it even if the backend rate-limits pumping.
  virtual void pump(bool force) = 0;
  virtual void present() = 0;
  virtual void video_mode_changed() {}
  virtual uint64_t now_units() = 0;  // time since start
  virtual void sleep_ms(uint32_t ms) = 0;
  virtual void wait_for_interrupt() = 0;
  virtual void divisor_changed() = 0;
  // A port access, a clock read or a poll: the headless backend charges virtual time for port
  // accesses and runs its spin guard on polls.
  virtual void port_access() {}
  virtual void poll_made() {}
  virtual void speaker(uint32_t hz, uint32_t ms) = 0;  // hz 0: off; ms 0: until switched off
  virtual DosDateTime now() = 0;
  virtual void mouse_warp(int x, int y) {}
  // The sound card: the backend takes samples from the shared queue (sound_take) as it plays.
  // sound_sync brings the played count up to now (headless; SDL plays in its own thread).
  virtual bool sound_start(uint32_t rate) { return false; }
  virtual void sound_stop() {}
  virtual void sound_sync() {}
  // key_read found no key: what to do before waiting (headless: starved script -> quit).
  virtual void key_wait_idle() { wait_for_interrupt(); }
  virtual bool blocked_on_script() { return false; }
};

std::unique_ptr<BackendImpl> make_sdl_backend();
std::unique_ptr<BackendImpl> make_headless_backend();

// ---------------------------------------------------------------- shared state
struct MouseChange {
  int x = 0, y = 0;          // driver coordinates (before the ranges clamp)
  unsigned buttons = 0;
  bool needs_observation = false;  // stays in effect until the program read it
  uint64_t queued_at = 0;          // now_units() when queued
};

struct State {
  bool initialised = false;
  Backend kind = Backend::Headless;
  std::string error;
  std::unique_ptr<BackendImpl> impl;

  // video
  VideoMode mode = VideoMode::Text;
  std::vector<uint8_t> fb640 = std::vector<uint8_t>(kScreenWidth * kScreenHeight);
  std::vector<uint8_t> fb320 = std::vector<uint8_t>(kFilmWidth * kFilmHeight);
  uint8_t palette[768] = {};
  bool dirty = true;
  uint64_t palette_generation = 1;  // bumped on every palette change
  uint64_t mode_generation = 1;     // bumped on every mode set
  // the DAC ports
  uint8_t dac_write_index = 0, dac_read_index = 0, dac_write_sub = 0, dac_read_sub = 0;
  uint8_t dac_latch[3] = {};
  // the attribute controller: index/data flip-flop and the overscan (border) register
  bool attr_data_next = false;
  uint8_t attr_index = 0;
  uint8_t border_colour = 0;

  // keyboard
  std::deque<uint16_t> keys;  // the BIOS buffer (at most kKeyBufferSize)
  uint8_t shift_flags = 0x20;  // num lock on, as most BIOSes start

  // mouse
  MouseState mouse;
  int range_x0 = 0, range_x1 = 639, range_y0 = 0, range_y1 = 479;
  std::deque<MouseChange> mouse_queue;
  bool mouse_awaiting_observation = false;  // the applied state has not been read yet
  uint64_t mouse_applied_at = 0;
  MouseEventRoutine event_routine;
  bool in_event_routine = false;

  // devices
  PortDevice* port_device = nullptr;
  uint8_t pit_mode[3] = {};
  uint8_t pit_low[3] = {};
  bool pit_low_done[3] = {};
  uint32_t pit_count2 = 65536;
  uint8_t port61 = 0;
  std::string printer_override;
  std::FILE* printer = nullptr;
  std::string printer_path;
  bool printer_failed = false;

  bool in_pump = false;
};

constexpr size_t kKeyBufferSize = 15;

State& state();
// Starts the default backend when nobody called init(); exits with a message if it cannot.
State& ready();

// The timer interrupt: installed handler and divisor. Atomics, read by the SDL timer thread.
extern std::atomic<TimerHandler> g_timer_handler;
extern std::atomic<uint32_t> g_timer_divisor;  // 1..65536
extern std::atomic<bool> g_quit_requested;
extern std::atomic<uint64_t> g_interrupts;  // interrupts fired since init (both backends)
void fire_timer_interrupt();                // calls the handler, counts

// sound.cpp: the queue between the sound driver (producer) and the backend (consumer)
size_t sound_take(uint8_t* out, size_t max);  // consumer side: the oldest queued samples
size_t sound_queued();
void reset_sound_queue();

// video.cpp
void load_default_palette(uint8_t* palette768);
void reset_video_state();

// input.cpp: what backends feed in
void queue_key(uint16_t key);          // into the BIOS buffer (dropped when full)
void queue_mouse(const MouseChange& change);
void deliver_mouse_changes();          // applies queued changes (called from pump)
bool mouse_change_pending();
void force_mouse_observed();
void set_shift_flags(uint8_t flags);
void reset_input_state();
// driver coordinates of the current mode: 640 x 480 or 640 x 200
int mouse_space_height();

// devices.cpp
void reset_devices();
void close_printer();

// keys.cpp
uint16_t bios_key_for_ascii(char c);  // US keyboard: scan code + ASCII
struct KeyMods {
  bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};
// The BIOS word of PC scan code `scan` (set 1; the keypad keys by their own codes) with the
// modifiers, 0 when the BIOS gives nothing for it.
uint16_t bios_key_for_scan(uint8_t scan, const KeyMods& mods, bool keypad = false);
uint8_t cp437_from_unicode(uint32_t cp);  // 0 when not in the table

// headless accessors used by the common code
bool headless_active();
bool headless_console_write(std::string_view text);  // false when not headless

}  // namespace platform::detail
