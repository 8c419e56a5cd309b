// Fuzz target of the sound feed and our sound driver: any input, taken as a loaded VOC file, is
// fed through the two DOS buffers to the driver, which reads its blocks and plays them into the
// headless sound card. The feed ends, the buffers drain, and the card plays no more than the
// input's bytes and the silence the driver may add per buffer.
#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "release/sound_playback.h"
#include "system/tick_counter.h"

namespace {

bool started = false;

void start() {
  if (started) return;
  started = true;
  setenv("BLASTER", "A220 I5 D1", 1);
  if (!platform::init(platform::Backend::Headless)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  platform::headless::clear_sound_capture();
  if (sound_setup() != 1) std::abort();
  sound.voc.assign(data, data + size);
  sound.fed = 0;
  sound.refills = 0;
  sound.current_buffer = 0;
  sound.end_of_sound = false;
  int slot = allocate_timer(sound_timer_callback);
  if (slot < 0) std::abort();
  tick_counter = 0;
  sound.tick_rate = kSoundTickRate;
  set_timer_frequency(slot, kSoundTickRate);
  start_timer(slot);
  sound.output_enabled = true;
  uint32_t limit_ms = uint32_t(size / 20 + 4000);
  uint32_t ms = 0;
  for (; ms < limit_ms && !(sound.end_of_sound && sound_buffers_played()); ms += 20)
    platform::headless::advance_ms(20);
  if (ms >= limit_ms) std::abort();  // the feed never ended
  size_t played = platform::headless::sound_capture().size();
  if (played > size + size_t(sound.refills + 1) * platform::kSoundQueueBytes) std::abort();
  sound.output_enabled = false;
  release_voc_data();
  sound_shutdown();
  return 0;
}
