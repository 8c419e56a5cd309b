/*
 * Reads a whole VOC file into one sample vector, and writes sample bytes out as a VOC file.
 * read_voc walks the blocks from the offset the header gives, appending unpacked sound data,
 * continuation data and expanded silence. It rejects a file when a block overruns the end, when
 * the sound is packed, when the rate changes or when the silence totals more than 1,048,576
 * samples. make_voc writes the header and one sound block, and carries longer sounds on in
 * continuation blocks.
 */
#include "release/voc_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSignature[] = "Creative Voice File\x1A";
constexpr size_t kSignatureSize = 20;
constexpr size_t kHeaderSizeOffset = 20;
constexpr uint16_t kVersion = 0x010A;
constexpr uint16_t kChecksumBase = 0x1234;
constexpr size_t kBlockHeaderSize = 4;  // type and 24-bit size
constexpr uint32_t kMaxBlockSize = 0xFFFFFF;
constexpr uint8_t kSilenceSample = 128;
constexpr size_t kMaxSilence = 1 << 20;  // samples a file's silence blocks may add together

enum VocBlock : uint8_t {
  kTerminator = 0,
  kSoundData = 1,
  kContinuation = 2,
  kSilence = 3,
};

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::optional<VocSound> read_voc(std::span<const uint8_t> file, std::string* error) {
  if (file.size() < kVocHeaderSize || std::memcmp(file.data(), kSignature, kSignatureSize) != 0) {
    fail(error, "not a VOC file");
    return std::nullopt;
  }
  // The header's size field is the first block's offset; a value past the file's end skips the
  // loop and returns an empty sound.
  size_t pos = file[kHeaderSizeOffset] | file[kHeaderSizeOffset + 1] << 8;
  VocSound sound;
  bool rate_set = false;
  size_t silence = 0;
  // A terminator is one byte with no size, so it is tested before a block head is required; a file
  // without one ends after its last block.
  while (pos < file.size() && file[pos] != kTerminator) {
    if (file.size() - pos < kBlockHeaderSize) {
      fail(error, "a block head runs past the end");
      return std::nullopt;
    }
    uint8_t type = file[pos];
    size_t size = file[pos + 1] | file[pos + 2] << 8 | size_t{file[pos + 3]} << 16;
    size_t body = pos + kBlockHeaderSize;
    // The size is compared with the bytes that remain, so pos plus size cannot overflow.
    if (size > file.size() - body) {
      fail(error, "a block runs past the end");
      return std::nullopt;
    }
    std::span<const uint8_t> data = file.subspan(body, size);
    if (type == kSoundData) {
      if (size < 2 || data[1] != 0) {
        fail(error, size < 2 ? "a sound block is too short" : "packed sound data");
        return std::nullopt;
      }
      // Example: time constant 210 gives 1,000,000 / 46 = 21,739.
      uint32_t rate = 1000000 / (256 - data[0]);
      if (rate_set && rate != sound.sample_rate) {
        fail(error, "a second sample rate");
        return std::nullopt;
      }
      // The data offset is the file offset of the first sample, past the block head and its two
      // parameter bytes.
      if (!rate_set) sound.data_offset = body + 2;
      sound.sample_rate = rate;
      rate_set = true;
      sound.samples.insert(sound.samples.end(), data.begin() + 2, data.end());
    } else if (type == kContinuation) {
      sound.samples.insert(sound.samples.end(), data.begin(), data.end());
    } else if (type == kSilence && size >= 3) {
      size_t length = size_t(data[0] | data[1] << 8) + 1;
      silence += length;
      if (silence > kMaxSilence) {
        fail(error, "too much silence");
        return std::nullopt;
      }
      sound.samples.insert(sound.samples.end(), length, kSilenceSample);
    }
    pos = body + size;
  }
  return sound;
}

std::vector<uint8_t> make_voc(std::span<const uint8_t> samples, uint8_t time_constant) {
  std::vector<uint8_t> out(kSignature, kSignature + kSignatureSize);
  auto put16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  put16(kVocHeaderSize);
  put16(kVersion);
  // Example: ~0x010A is 0xFEF5, and adding 0x1234 gives 0x1129 once cut to 16 bits.
  put16(uint16_t(~kVersion + kChecksumBase));
  // Blocks hold at most 16 MB: longer sounds continue in type-2 blocks.
  size_t first = std::min<size_t>(samples.size(), kMaxBlockSize - 2);
  auto block = [&](uint8_t type, size_t size) {
    out.push_back(type);
    out.push_back(uint8_t(size));
    out.push_back(uint8_t(size >> 8));
    out.push_back(uint8_t(size >> 16));
  };
  // Empty input still gets a sound block of size 2 that holds only the parameters.
  block(kSoundData, first + 2);
  out.push_back(time_constant);
  out.push_back(0);
  out.insert(out.end(), samples.begin(), samples.begin() + first);
  for (size_t at = first; at < samples.size();) {
    size_t n = std::min<size_t>(samples.size() - at, kMaxBlockSize);
    block(kContinuation, n);
    out.insert(out.end(), samples.begin() + at, samples.begin() + at + n);
    at += n;
  }
  out.push_back(kTerminator);
  return out;
}
