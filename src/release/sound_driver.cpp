/*
 * Implements the sound driver as native callbacks in a DriverTable that all share one file-scope
 * DriverState. Function 120 checks the first buffer for a VOC header, moves the record's data
 * offset past it and resets the VocStream. Each queue call (121) pushes a buffer's bytes through
 * that stream, which writes samples and silence to the platform output; the output's written count
 * is noted as that buffer's end. Function 122 compares the platform's played count with that end
 * to report the buffer free or playing. The stream keeps partial block heads and parameters
 * between calls, so a block may straddle two buffers.
 */
#include "release/sound_driver.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/platform.h"
#include "release/dos_memory.h"
#include "release/voc_file.h"

namespace {

constexpr size_t kVocSignatureSize = 20;
constexpr size_t kVocHeaderSizeOffset = 20;
constexpr uint8_t kSilence = 128;
constexpr uint32_t kTimeConstantBase = 256;
constexpr uint32_t kTimeConstantClock = 1000000;

enum VocBlockType : uint8_t { kEndBlock = 0, kSoundBlock = 1, kMoreSound = 2, kSilenceBlock = 3 };

// The VOC blocks of the queued bytes, read as a stream across buffers.
class VocStream {
 public:
  // Raw passes bytes through unchanged; Head gathers a 4-byte block head; the Params states gather
  // a block's parameter bytes; Samples writes the block's bytes; Skip drops the rest of a block;
  // End drops everything.
  enum class State { Raw, Head, SoundParams, SilenceParams, Samples, Skip, End };

  void start(State state) {
    state_ = state;
    have_ = 0;
    remaining_ = 0;
  }

  // Steps repeat until the bytes are used up or a terminator is met; after End the rest of the
  // data is dropped.
  void feed(const uint8_t* data, size_t size) {
    while (size > 0 && state_ != State::End) {
      size_t used = step(data, size);
      data += used;
      size -= used;
    }
  }

 private:
  size_t step(const uint8_t* data, size_t size) {
    switch (state_) {
      case State::Raw: platform::sound_write(data, size); return size;
      case State::Head: return head(data, size);
      case State::SoundParams: return params(data, size, 2);
      case State::SilenceParams: return params(data, size, 3);
      case State::Samples: {
        size_t n = std::min<size_t>(remaining_, size);
        platform::sound_write(data, n);
        return consume(n);
      }
      case State::Skip: return consume(std::min<size_t>(remaining_, size));
      case State::End: return size;
    }
    return size;
  }

  // Going back to Head when the block's count reaches zero lets the next block head be read from
  // the same buffer.
  size_t consume(size_t n) {
    remaining_ -= uint32_t(n);
    if (remaining_ == 0) start(State::Head);
    return n;
  }

  size_t head(const uint8_t* data, size_t size) {
    // A terminator is a single type byte with no size, so it is tested only at the start of a
    // head, before any bytes have been gathered.
    if (have_ == 0 && data[0] == kEndBlock) {
      state_ = State::End;
      return 1;
    }
    size_t n = std::min<size_t>(4 - have_, size);
    std::memcpy(bytes_.data() + have_, data, n);
    have_ += n;
    if (have_ < 4) return n;
    have_ = 0;
    // Example: head bytes 01 0A 00 00 give a sound block of 10 bytes, which is 2 parameter bytes
    // and then 8 samples.
    remaining_ = bytes_[1] | bytes_[2] << 8 | uint32_t{bytes_[3]} << 16;
    uint8_t type = bytes_[0];
    state_ = type == kSoundBlock ? State::SoundParams
             : type == kMoreSound ? State::Samples
             : type == kSilenceBlock ? State::SilenceParams
                                     : State::Skip;
    size_t need = state_ == State::SoundParams ? 2 : state_ == State::SilenceParams ? 3 : 0;
    // Example: a silence block of size 2 cannot hold its three parameter bytes, so it is skipped
    // whole.
    if (remaining_ < need) state_ = State::Skip;  // a block too short for its parameters
    if (remaining_ == 0) start(State::Head);
    return n;
  }

  size_t params(const uint8_t* data, size_t size, size_t count) {
    size_t n = std::min(count - have_, size);
    std::memcpy(bytes_.data() + have_, data, n);
    have_ += n;
    remaining_ -= uint32_t(n);
    if (have_ < count) return n;
    have_ = 0;
    if (state_ == State::SoundParams) {
      // The first parameter byte, the time constant, is not used here; the rate was taken from the
      // first block by function 120.
      state_ = bytes_[1] == 0 ? State::Samples : State::Skip;  // packed data are not played
    } else {
      // The stored length is the count minus one, so 0x0000 means one silent sample and 0x00FF
      // means 256.
      play_silence(size_t(bytes_[0] | bytes_[1] << 8) + 1);
      state_ = State::Skip;
    }
    if (remaining_ == 0) start(State::Head);
    return n;
  }

  // As much of the silence as the card's queue takes now.
  static void play_silence(size_t length) {
    std::array<uint8_t, 1024> quiet;
    quiet.fill(kSilence);
    while (length > 0) {
      size_t n = platform::sound_write(quiet.data(), std::min(length, quiet.size()));
      if (n == 0) return;
      length -= n;
    }
  }

  State state_ = State::End;
  std::array<uint8_t, 4> bytes_{};
  size_t have_ = 0;
  uint32_t remaining_ = 0;
};

struct DriverState {
  DriverInfoBlock info;
  std::array<bool, kSoundBuffers> busy{};
  std::array<uint64_t, kSoundBuffers> end{};  // the card's sample count when the buffer is played
  VocStream stream;
  bool running = false;
  DriverWord setting = 0;
};

DriverState driver;

// Missing arguments read as 0, so a short argument list gives a null record pointer, which the
// callers reject.
DriverWord arg(std::span<const DriverWord> args, size_t i) { return i < args.size() ? args[i] : 0; }

SoundBufferRecord* record_arg(std::span<const DriverWord> args, size_t i) {
  return reinterpret_cast<SoundBufferRecord*>(arg(args, i));
}

// The record's data, clipped to its DOS block.
std::span<const uint8_t> record_data(const SoundBufferRecord& r, bool whole_block) {
  uint8_t* block = dos_block_address(r.selector);
  uint32_t size = dos_block_size(r.selector);
  if (block == nullptr || r.data_offset >= size) return {};
  uint32_t count = whole_block ? size - r.data_offset : std::min(r.byte_count, size - r.data_offset);
  return {block + r.data_offset, count};
}

DriverWord describe(int, std::span<const DriverWord>) {
  driver.info.version = kSoundDriverVersion;
  driver.info.service_rate = kNoServiceRate;
  // The info block lives in the static driver state, so the address handed out stays usable.
  return reinterpret_cast<DriverWord>(&driver.info);
}

// The card answers when the platform's sound output opens.
DriverWord detect(int, std::span<const DriverWord>) {
  return platform::sound_open(kVocSampleRate) ? 1 : 0;
}

DriverWord initialise(int, std::span<const DriverWord>) {
  driver.busy.fill(false);
  driver.end.fill(0);
  driver.running = false;
  // The End state drops any bytes queued until start_data chooses Raw or Head.
  driver.stream.start(VocStream::State::End);
  return 0;
}

DriverWord shut_down(int, std::span<const DriverWord>) {
  driver.running = false;
  driver.busy.fill(false);
  platform::sound_close();
  return 0;
}

// The first block of a sound: the VOC header is passed over (the data offset moves past it) and
// the blocks after it are read as they are queued. Data without the header play as they are.
DriverWord start_data(int, std::span<const DriverWord> args) {
  // The record, the fifth argument, supplies the selector and data offset that locate the data.
  SoundBufferRecord* r = record_arg(args, 4);
  if (r == nullptr) return 0;
  std::span<const uint8_t> data = record_data(*r, true);
  if (data.size() < kVocHeaderSize ||
      std::memcmp(data.data(), "Creative Voice File\x1A", kVocSignatureSize) != 0) {
    r->word0 = kVocSampleRate;
    r->word4 = 0;
    driver.stream.start(VocStream::State::Raw);
    return 1;
  }
  // The header's stated size is clamped to the data, so the offset cannot be moved past the block.
  uint32_t header = std::min<uint32_t>(data[kVocHeaderSizeOffset] | data[kVocHeaderSizeOffset + 1] << 8,
                                       uint32_t(data.size()));
  r->word4 = header;
  r->word0 = kVocSampleRate;
  // Example: a first sound block with time constant 210 gives 1,000,000 / (256 - 210) = 21,739
  // samples per second. data[header + 4] is that block's first parameter byte, after its 4-byte
  // head.
  if (header + 6 <= data.size() && data[header] == kSoundBlock)
    r->word0 = kTimeConstantClock / (kTimeConstantBase - data[header + 4]);
  r->data_offset += header;
  driver.stream.start(VocStream::State::Head);
  return 1;
}

DriverWord queue_buffer(int, std::span<const DriverWord> args) {
  DriverWord buffer = arg(args, 0);
  SoundBufferRecord* r = record_arg(args, 1);
  if (buffer < 0 || buffer >= kSoundBuffers || r == nullptr) return 0;
  std::span<const uint8_t> data = record_data(*r, false);
  driver.stream.feed(data.data(), data.size());
  // Read after feeding, the written count is the output position at which this buffer's last byte
  // will have been played.
  driver.end[buffer] = platform::sound_written();
  driver.busy[buffer] = true;
  return 1;
}

DriverWord buffer_state(int, std::span<const DriverWord> args) {
  DriverWord buffer = arg(args, 0);
  if (buffer < 0 || buffer >= kSoundBuffers) return 0;
  // A buffer turns free once the played count reaches its end; a buffer that was never queued
  // reads as free.
  if (driver.busy[buffer] && platform::sound_played() >= driver.end[buffer])
    driver.busy[buffer] = false;
  return driver.busy[buffer] ? kSoundBufferPlaying : kSoundBufferFree;
}

DriverWord start_output(int, std::span<const DriverWord>) {
  driver.running = true;
  return 1;
}

DriverWord setting(int, std::span<const DriverWord> args) {
  driver.setting = arg(args, 0);
  return 1;
}

const DriverTable kTable = {
    {kDriverDescribe, describe},
    {kDriverDetect, detect},
    {kDriverInitialise, initialise},
    {kDriverShutdown, shut_down},
    {kSoundStartData, start_data},
    {kSoundQueueBuffer, queue_buffer},
    {kSoundBufferState, buffer_state},
    {kSoundStartOutput, start_output},
    {kSoundSetting, setting},
    {kDriverTableEnd, nullptr},
};

const DriverImage kImage{&kTable};

}  // namespace

const DriverImage& sound_driver_image() { return kImage; }
