/*
 * Drives film playback from the global sound state. Set-up registers the driver, reads BLASTER,
 * detects and initialises the card and allocates two DOS buffers. load_voc_file replaces the
 * in-memory VOC bytes and resets the feed. The timer callback then calls feed_sound_buffers, which
 * copies the next buffer's worth into the buffer whose turn it is once the driver reports it free,
 * and queues it. The play position is estimated from the bytes fed and the ticks since the last
 * refill, and insert samples are mixed into the bytes just ahead of it.
 */
#include "release/sound_playback.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/dos_files.h"
#include "platform/platform.h"
#include "release/dos_memory.h"
#include "system/tick_counter.h"

SoundState sound;

namespace {

constexpr size_t kBlasterMax = 127;
constexpr size_t kLoadPiece = 1024;
constexpr int kRestoreRefill = 2;  // buffer 0 is refilled for the second time

const DriverImage* driver_image = nullptr;

DriverWord call(uint32_t number, std::initializer_list<DriverWord> args) {
  return call_driver(number, sound.driver_index, std::span<const DriverWord>(args.begin(), args.size()));
}

// strtol-like: at least one digit in the base.
bool read_number(std::string_view text, size_t at, int base, uint32_t& out) {
  uint32_t value = 0;
  size_t digits = 0;
  for (; at < text.size(); ++at, ++digits) {
    int c = std::toupper(static_cast<unsigned char>(text[at]));
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) break;
    value = value * uint32_t(base) + uint32_t(d);
  }
  if (digits == 0) return false;
  out = value;
  return true;
}

}  // namespace

int parse_blaster_text(std::string_view text, DriverInfoBlock& io) {
  // Only the first 127 characters are read, upper-cased so that "a220" and "A220" read alike.
  std::string upper(text.substr(0, std::min(text.size(), kBlasterMax)));
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < upper.size(); ++i) {
    // Only the first character and the character after each space start a token. Example: "A220 I5
    // D1 T3" gives port 0x220, IRQ 5 and DMA 1; the T token is ignored.
    if (i != 0 && upper[i] != ' ') continue;  // inside a token
    if (upper[i] == ' ' && ++i >= upper.size()) break;
    char c = upper[i];
    bool ok = c == 'A'   ? read_number(upper, i + 1, 16, io.port)
              : c == 'I' ? read_number(upper, i + 1, 10, io.irq)
              : c == 'D' ? read_number(upper, i + 1, 10, io.dma)
                         : true;
    // A letter with no digits after it, such as a lone "A" or "IX", fails the whole variable.
    if (!ok) return 0;
  }
  return 1;
}

int parse_blaster_variable(DriverInfoBlock& io) {
  const char* value = std::getenv("BLASTER");
  return value ? parse_blaster_text(value, io) : 0;
}

void set_sound_driver_image(const DriverImage* image) { driver_image = image; }

// The driver is our own native one: DATAFILE\SOUND.DRV, if present, is not loaded.
int sound_startup() {
  timer_startup();
  sound.driver_index = register_driver(driver_image ? *driver_image : sound_driver_image());
  if (sound.driver_index < 0) return 0;
  const DriverInfoBlock* info = describe_driver(sound.driver_index);
  if (info == nullptr) return 0;
  sound.io = *info;
  // With BLASTER missing or unreadable, start-up fails here, after the driver has already been
  // registered.
  if (!parse_blaster_variable(sound.io)) return 0;
  const DriverWord device[] = {DriverWord(sound.io.port), DriverWord(sound.io.irq),
                               DriverWord(sound.io.dma), DriverWord(sound.io.device_word)};
  if (detect_device(sound.driver_index, device) == 0) return 0;
  init_driver(sound.driver_index, device[0], device[1], device[2], device[3]);
  return 1;
}

int sound_setup() {
  if (!sound_startup()) return 0;
  call(kSoundSetting, {kSoundSettingValue});
  sound.buffer_size = kSoundBufferSize;
  // buffer_size must be set before allocating, because each DOS block is made that size.
  return alloc_sound_buffers();
}

int alloc_sound_buffers() {
  for (int b = 0; b < kSoundBuffers; ++b) {
    uint16_t segment = 0;
    uint16_t selector = alloc_dos_block(sound.buffer_size, &segment);
    // A failure on the second buffer returns with the first still in selectors[0]; sound_shutdown
    // frees every non-zero selector.
    if (selector == 0) {
      sound.file_error = kFileNoMemory;
      return 0;
    }
    sound.selectors[b] = selector;
    // The real-mode segment times 16 is the block's linear address.
    sound.linear[b] = uint32_t(segment) * 16;
    sound.records[b] = SoundBufferRecord{};
    sound.records[b].selector = selector;
    sound.records[b].real_pointer = uint32_t(segment) << 16;
  }
  return 1;
}

LoadResult load_file_with_escape(std::string_view path, std::vector<uint8_t>& out) {
  out.clear();
  auto file = dos::File::open(path, "rb");
  if (!file) {
    sound.file_error = kFileCannotOpen;
    return LoadResult::Failed;
  }
  uint32_t size = file->size();
  std::vector<uint8_t> data(size);
  for (size_t at = 0; at < size; at += kLoadPiece) {
    size_t n = std::min<size_t>(kLoadPiece, size - at);
    if (file->read(data.data() + at, n) != n) {
      sound.file_error = kFileReadFailed;
      return LoadResult::Failed;
    }
    // Keys are drained after each piece; only a code of 27 in the low 8 bits abandons the load.
    while (platform::key_available())
      if ((platform::key_read() & 0xFF) == kEscapeKey) return LoadResult::Escaped;
  }
  out = std::move(data);
  return LoadResult::Loaded;
}

LoadResult load_voc_file(std::string_view path) {
  std::vector<uint8_t> data;
  LoadResult result = load_file_with_escape(path, data);
  // Interrupts are off only while the feed state is swapped, not during the slow load. A failed
  // load installs empty data, so the feed finds nothing to play.
  TimerInterruptsOff off;
  sound.voc = std::move(data);
  sound.fed = 0;
  sound.refills = 0;
  sound.current_buffer = 0;
  sound.end_of_sound = false;
  return result;
}

int feed_sound_buffers() {
  uint32_t size = uint32_t(sound.voc.size());
  uint32_t fed = std::min(sound.fed.load(), size);
  // Example: a 30,000-byte file with 22,528 bytes fed leaves 7,472, which is under the 11,264-byte
  // buffer, so the last refill is partial.
  uint32_t n = std::min(size - fed, sound.buffer_size);
  if (n == 0) return 1;
  if (!sound.output_enabled) return 0;
  int b = sound.current_buffer;
  // The buffers are used strictly in turn; if the one whose turn it is still plays, nothing is fed
  // on this tick.
  if (call(kSoundBufferState, {b}) != kSoundBufferFree) return 0;
  sound.last_refill_tick = tick_counter.load();
  uint8_t* block = dos_block_address(sound.selectors[b]);
  if (block == nullptr) return 1;
  std::copy_n(sound.voc.data() + fed, n, block);
  SoundBufferRecord& r0 = sound.records[0];
  // On the first refill record 0 was saved with its original offset before function 120 moved the
  // offset past the header. On the third refill, buffer 0's next turn, the saved offset, selector
  // and real pointer are put back so later data start at the block's start.
  if (sound.refills == uint32_t(kRestoreRefill)) {
    r0.data_offset = sound.saved_record0.data_offset;
    r0.selector = sound.saved_record0.selector;
    r0.real_pointer = sound.saved_record0.real_pointer;
  }
  if (sound.refills == 0) {
    sound.saved_record0 = r0;
    call(kSoundStartData, {DriverWord(r0.data_offset), DriverWord(r0.selector),
                           DriverWord(r0.real_pointer), -1, record_word(&r0)});
    // Record 1 takes the rate and header size that function 120 found in the first block.
    sound.records[1].word0 = r0.word0;
    sound.records[1].word4 = r0.word4;
    // The byte count leaves out the header bytes that were skipped. Example: a 26-byte header with
    // n = 11,264 gives 11,238.
    r0.byte_count = n - std::min(n, r0.data_offset);
  } else {
    sound.records[b].byte_count = n;
  }
  call(kSoundQueueBuffer, {b, record_word(&sound.records[b])});
  sound.fed = fed + n;
  sound.current_buffer = 1 - b;
  call(kSoundStartOutput, {});
  ++sound.refills;
  return 0;
}

void sound_timer_callback() {
  sound.end_of_sound = feed_sound_buffers() == 1;
  tick_counter.fetch_add(1);
}

int32_t sound_play_position() {
  // Example: 43,478 bytes fed and 18 ticks since the refill at 36 Hz give 43,478 - 21,739 + 18 *
  // 21,739 / 36 = 32,608.
  int32_t since_refill = int32_t(tick_counter.load() - sound.last_refill_tick.load());
  // A tick rate of 0 is treated as 1 so that the division cannot be by zero.
  int32_t rate = int32_t(std::max<uint32_t>(sound.tick_rate, 1));
  return int32_t(sound.fed.load()) - kSoundSamplesPerSecond +
         since_refill * kSoundSamplesPerSecond / rate;
}

void mix_insert_sample(const uint8_t* sample, uint32_t length) {
  TimerInterruptsOff off;  // the feed copies from the same bytes
  // Adding back the second gives the bytes fed plus the time since the refill, normally a point
  // not yet copied into a buffer.
  int64_t p = int64_t(sound_play_position()) + kSoundSamplesPerSecond;
  int64_t size = int64_t(sound.voc.size());
  // Nothing is mixed when the position lies outside the loaded sound; a sample running past its
  // end is cut.
  if (p < 0 || p >= size) return;
  int64_t n = std::min<int64_t>(length, size - p);
  for (int64_t k = 0; k < n; ++k) {
    // Both signals are unsigned around 128. Example: 200 + 200 - 256 = 144 is clamped to 127 and
    // stored as 255, while 128 + 128 gives 128.
    int s = sound.voc[size_t(p + k)] + sample[k] - 256;
    s = std::clamp(s, -127, 127);
    sound.voc[size_t(p + k)] = uint8_t(s + 128);
  }
}

bool sound_buffers_played() {
  TimerInterruptsOff off;  // the driver's buffer state is the feed's too
  for (int b = 0; b < kSoundBuffers; ++b)
    if (call(kSoundBufferState, {b}) != kSoundBufferFree) return false;
  return true;
}

void release_voc_data() {
  TimerInterruptsOff off;
  sound.voc.clear();
  // shrink_to_fit asks for the memory itself back, not just a zero size.
  sound.voc.shrink_to_fit();
  sound.fed = 0;
}

void sound_shutdown() {
  for (uint16_t& selector : sound.selectors) {
    if (selector != 0) free_dos_block(selector);
    selector = 0;
  }
  timer_shutdown(0);
  platform::sound_close();
  sound.driver_index = -1;
  sound.output_enabled = false;
}
