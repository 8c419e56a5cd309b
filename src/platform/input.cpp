// Input shared by the backends: the BIOS key buffer and shift flags, the mouse driver's state
// with its ranges and event routine, and the rule that a button change stays in effect until
// the program has seen it.
#include <algorithm>

#include "platform/internal.h"

namespace platform {
namespace detail {

// SDL: a queued button change that the program does not read within this time is applied
// anyway (the program was not looking at the mouse; on the PC it would have missed it).
constexpr uint64_t kObservationTimeout = 500 * kUnitsPerMs;

int mouse_space_height() { return state().mode == VideoMode::Svga640 ? 480 : 200; }

void reset_input_state() {
  State& s = state();
  s.keys.clear();
  s.shift_flags = 0x20;
  s.mouse = MouseState{320, 240, 0};
  s.range_x0 = 0;
  s.range_x1 = 639;
  s.range_y0 = 0;
  s.range_y1 = 479;
  s.mouse_queue.clear();
  s.mouse_awaiting_observation = false;
  s.event_routine = nullptr;
  s.in_event_routine = false;
}

void queue_key(uint16_t key) {
  State& s = state();
  if (s.keys.size() < kKeyBufferSize) s.keys.push_back(key);
}

void set_shift_flags(uint8_t flags) { state().shift_flags = flags; }

void queue_mouse(const MouseChange& change) {
  State& s = state();
  MouseChange c = change;
  // Motion without a button change merges into a queued motion (only the last position counts).
  if (!c.needs_observation && !s.mouse_queue.empty()) {
    MouseChange& last = s.mouse_queue.back();
    if (!last.needs_observation && last.buttons == c.buttons) {
      last.x = c.x;
      last.y = c.y;
      return;
    }
  }
  s.mouse_queue.push_back(c);
}

bool mouse_change_pending() {
  State& s = state();
  return !s.mouse_queue.empty() || s.mouse_awaiting_observation;
}

void force_mouse_observed() { state().mouse_awaiting_observation = false; }

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

unsigned event_mask(const MouseState& before, const MouseState& after) {
  unsigned m = 0;
  if (before.x != after.x || before.y != after.y) m |= kMouseEventMoved;
  unsigned pressed = after.buttons & ~before.buttons, released = before.buttons & ~after.buttons;
  if (pressed & kMouseLeft) m |= kMouseEventLeftPressed;
  if (released & kMouseLeft) m |= kMouseEventLeftReleased;
  if (pressed & kMouseRight) m |= kMouseEventRightPressed;
  if (released & kMouseRight) m |= kMouseEventRightReleased;
  if (pressed & kMouseMiddle) m |= kMouseEventMiddlePressed;
  if (released & kMouseMiddle) m |= kMouseEventMiddleReleased;
  return m;
}

void call_event_routine(unsigned mask) {
  State& s = state();
  if (!s.event_routine || mask == 0 || s.in_event_routine) return;
  s.in_event_routine = true;
  MouseEventRoutine routine = s.event_routine;  // the routine may replace itself
  routine(mask, s.mouse);
  s.in_event_routine = false;
}

}  // namespace

void deliver_mouse_changes() {
  State& s = state();
  uint64_t now = s.impl ? s.impl->now_units() : 0;
  while (!s.mouse_queue.empty()) {
    if (s.mouse_awaiting_observation && !s.event_routine) {
      bool sdl = s.kind == Backend::Sdl;
      if (!(sdl && now - s.mouse_applied_at >= kObservationTimeout)) break;
    }
    MouseChange c = s.mouse_queue.front();
    s.mouse_queue.pop_front();
    MouseState before = s.mouse;
    s.mouse.x = clamp(c.x, s.range_x0, s.range_x1);
    s.mouse.y = clamp(c.y, s.range_y0, s.range_y1);
    s.mouse.buttons = c.buttons & 7;
    unsigned mask = event_mask(before, s.mouse);
    s.mouse_applied_at = now;
    if (s.event_routine) {
      call_event_routine(mask);
      s.mouse_awaiting_observation = false;
    } else if (c.needs_observation) {
      s.mouse_awaiting_observation = true;
    }
  }
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- keyboard
bool key_available() {
  State& s = ready();
  s.impl->poll_made();
  pump_events();
  return !s.keys.empty();
}

uint16_t key_peek() { return key_available() ? state().keys.front() : 0; }

uint16_t key_read() {
  State& s = ready();
  for (;;) {
    pump_events();
    if (!s.keys.empty()) {
      uint16_t k = s.keys.front();
      s.keys.pop_front();
      return k;
    }
    if (g_quit_requested.load()) return 0x011B;
    s.impl->key_wait_idle();
  }
}

void key_flush() {
  State& s = ready();
  pump_events();
  s.keys.clear();
}

uint8_t shift_flags() {
  State& s = ready();
  s.impl->poll_made();
  pump_events();
  return s.shift_flags;
}

// ---------------------------------------------------------------- mouse
bool mouse_reset() {
  State& s = ready();
  s.range_x0 = 0;
  s.range_x1 = 639;
  s.range_y0 = 0;
  s.range_y1 = mouse_space_height() - 1;
  s.mouse.x = 320;
  s.mouse.y = mouse_space_height() / 2;
  s.event_routine = nullptr;
  return true;
}

MouseState mouse_state() {
  State& s = ready();
  s.impl->poll_made();
  pump_events();
  s.mouse_awaiting_observation = false;
  return s.mouse;
}

void mouse_set_position(int x, int y) {
  State& s = ready();
  s.mouse.x = clamp(x, s.range_x0, s.range_x1);
  s.mouse.y = clamp(y, s.range_y0, s.range_y1);
  // Queued motion (not button changes) from before the move is void now.
  for (MouseChange& c : s.mouse_queue)
    if (!c.needs_observation) {
      c.x = s.mouse.x;
      c.y = s.mouse.y;
    }
  s.impl->mouse_warp(s.mouse.x, s.mouse.y);
}

void mouse_set_range_x(int min_x, int max_x) {
  State& s = ready();
  if (min_x > max_x) std::swap(min_x, max_x);
  s.range_x0 = min_x;
  s.range_x1 = max_x;
  s.mouse.x = clamp(s.mouse.x, min_x, max_x);
}

void mouse_set_range_y(int min_y, int max_y) {
  State& s = ready();
  if (min_y > max_y) std::swap(min_y, max_y);
  s.range_y0 = min_y;
  s.range_y1 = max_y;
  s.mouse.y = clamp(s.mouse.y, min_y, max_y);
}

void mouse_set_event_routine(MouseEventRoutine routine) {
  State& s = ready();
  s.event_routine = std::move(routine);
}

}  // namespace platform
