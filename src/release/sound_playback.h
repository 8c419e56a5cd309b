// VOC playback during the films: the sound card is set up through the driver registry (our own
// native driver, sound_driver.h), the whole VOC file is held in memory, and a 36 Hz timer slot
// copies it piece by piece into two DOS buffers that the driver plays. Insert samples are mixed
// into the sound a second ahead of what is heard.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "release/sound_driver.h"

constexpr uint32_t kSoundBufferSize = 0x2C00;  // 11,264 bytes, about 0.52 s
constexpr int32_t kSoundSamplesPerSecond = 21739;
constexpr uint32_t kSoundTickRate = 36;
constexpr uint32_t kSilentTickRate = 18;
constexpr DriverWord kSoundSettingValue = 127;
constexpr uint8_t kEscapeKey = 27;

// File errors of the loaders.
enum SoundFileError : int {
  kFileOk = 0,
  kFileNoMemory = 2,
  kFileCannotOpen = 3,
  kFileReadFailed = 5,
};

struct SoundState {
  int driver_index = -1;
  DriverInfoBlock io{};
  uint32_t buffer_size = 0;
  SoundBufferRecord records[kSoundBuffers]{};
  uint16_t selectors[kSoundBuffers]{};
  uint32_t linear[kSoundBuffers]{};
  SoundBufferRecord saved_record0{};
  std::vector<uint8_t> voc;            // the whole VOC file
  std::atomic<uint32_t> fed{0};        // bytes fed so far (the feed address)
  uint32_t refills = 0;
  int current_buffer = 0;
  std::atomic<bool> output_enabled{false};
  std::atomic<bool> end_of_sound{false};
  std::atomic<uint32_t> last_refill_tick{0};
  uint32_t tick_rate = kSilentTickRate;
  int file_error = kFileOk;
};

extern SoundState sound;

// 1 when the card is ready: the driver registered, detected and initialised, its setting made
// and the two DOS buffers allocated. Without BLASTER (or with a value that does not read) there
// is no card and the films run silently.
int sound_setup();
// Tests: another driver image in place of ours (nullptr: ours again).
void set_sound_driver_image(const DriverImage* image);
int sound_startup();
// The BLASTER variable into the I/O block: A port (hex), I IRQ, D DMA (decimal), tokens one
// space apart. 1 when the variable exists and every A, I and D value reads as a number.
int parse_blaster_variable(DriverInfoBlock& io);
int parse_blaster_text(std::string_view text, DriverInfoBlock& io);
int alloc_sound_buffers();

enum class LoadResult { Loaded, Failed, Escaped };
// The whole file ("rb") read in 1,024-byte pieces; Esc pressed between pieces abandons it
// (other keys are dropped).
LoadResult load_file_with_escape(std::string_view path, std::vector<uint8_t>& out);
LoadResult load_voc_file(std::string_view path);

void sound_timer_callback();
int feed_sound_buffers();  // 1 when no data remain to be fed
// The sample being heard (taken as one second behind the bytes fed).
int32_t sound_play_position();
void mix_insert_sample(const uint8_t* sample, uint32_t length);
// Both buffers played out (the driver says they may be refilled).
bool sound_buffers_played();
void release_voc_data();
void sound_shutdown();
