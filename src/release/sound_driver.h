// The sound card driver: our own native functions behind a driver table, registered with the
// driver registry in place of a loaded driver image (no driver file is ever loaded or run). It
// plays through the platform's sound card output (a window's audio device, or the headless
// capture sink). The buffers it is given hold a VOC file's bytes from its start on: the driver
// skips the header and block heads and plays the 8-bit samples, silence blocks as silence.
#pragma once

#include <cstdint>

#include "system/timer_slots.h"

// A DOS buffer of sound data as the program hands it to the driver (22 bytes on the PC).
struct SoundBufferRecord {
  uint32_t word0 = 0;        // set by function 120: the first sound block's sample rate
  uint32_t word4 = 0;        // set by function 120: the VOC header's size
  uint32_t data_offset = 0;  // offset of the data inside the DOS block
  uint16_t selector = 0;     // the DOS block
  uint32_t real_pointer = 0; // segment << 16
  uint32_t byte_count = 0;   // bytes queued
};

enum SoundDriverFunction : uint32_t {
  kSoundStartData = 120,    // (offset, selector, real pointer, -1, record 0*): the first block
  kSoundQueueBuffer = 121,  // (buffer, record*): queue a filled buffer for output
  kSoundBufferState = 122,  // (buffer): kSoundBufferFree when it may be refilled
  kSoundStartOutput = 125,  // (): output runs
  kSoundSetting = 129,      // (value)
};
constexpr DriverWord kSoundBufferFree = 3;
constexpr DriverWord kSoundBufferPlaying = 2;
constexpr uint32_t kSoundDriverVersion = 200;
constexpr int kSoundBuffers = 2;

// The image the registry takes: its table and the "Copy" signature.
const DriverImage& sound_driver_image();

// DriverWord <-> record address.
inline DriverWord record_word(SoundBufferRecord* record) {
  return reinterpret_cast<DriverWord>(record);
}
