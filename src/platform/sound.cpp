// The sound card's sample queue: a single-producer, single-consumer ring. The producer is the
// sound driver (on the timer thread with SDL), the consumer the backend's player (the SDL audio
// thread, or the headless clock). Only the two counters are shared, both atomic.
#include <algorithm>
#include <array>
#include <atomic>

#include "platform/internal.h"

namespace platform {
namespace detail {
namespace {

std::array<uint8_t, kSoundQueueBytes> ring;
std::atomic<uint64_t> written{0};
std::atomic<uint64_t> taken{0};
std::atomic<bool> open_flag{false};

}  // namespace

size_t sound_take(uint8_t* out, size_t max) {
  uint64_t r = taken.load(std::memory_order_relaxed);
  uint64_t w = written.load(std::memory_order_acquire);
  size_t n = size_t(std::min<uint64_t>(w - r, max));
  for (size_t i = 0; i < n; ++i) out[i] = ring[(r + i) % kSoundQueueBytes];
  taken.store(r + n, std::memory_order_release);
  return n;
}

size_t sound_queued() {
  return size_t(written.load(std::memory_order_acquire) - taken.load(std::memory_order_acquire));
}

void reset_sound_queue() {
  written.store(0);
  taken.store(0);
}

}  // namespace detail

using namespace detail;

bool sound_open(uint32_t rate) {
  State& s = ready();
  if (open_flag.load()) return true;
  if (rate == 0) return false;
  reset_sound_queue();
  if (!s.impl->sound_start(rate)) return false;
  open_flag.store(true);
  return true;
}

void sound_close() {
  State& s = state();
  if (!open_flag.exchange(false)) return;
  if (s.impl) {
    s.impl->sound_sync();
    s.impl->sound_stop();
  }
  reset_sound_queue();
}

bool sound_is_open() { return open_flag.load(); }

size_t sound_write(const uint8_t* samples, size_t count) {
  if (!open_flag.load(std::memory_order_acquire)) return 0;
  // Headless the clock runs on this thread: what played until now is taken first, so the new
  // samples start now and not in the past.
  if (headless_active()) state().impl->sound_sync();
  uint64_t w = written.load(std::memory_order_relaxed);
  uint64_t r = taken.load(std::memory_order_acquire);
  size_t n = size_t(std::min<uint64_t>(count, kSoundQueueBytes - (w - r)));
  for (size_t i = 0; i < n; ++i) ring[(w + i) % kSoundQueueBytes] = samples[i];
  written.store(w + n, std::memory_order_release);
  return n;
}

uint64_t sound_written() { return written.load(std::memory_order_acquire); }

uint64_t sound_played() {
  if (headless_active() && open_flag.load()) state().impl->sound_sync();
  return taken.load(std::memory_order_acquire);
}

}  // namespace platform
