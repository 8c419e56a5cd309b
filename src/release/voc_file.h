// Creative Voice (VOC) files: the header and the blocks up to the terminator. The sound is
// 8-bit unsigned mono; sound-data blocks (type 1) and their continuations (type 2) are joined,
// silence blocks become samples of 128, markers, text and repeat blocks are passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr size_t kVocHeaderSize = 26;
constexpr uint8_t kVocTimeConstant = 210;  // 21,739 samples a second
constexpr uint32_t kVocSampleRate = 21739;

struct VocSound {
  uint32_t sample_rate = kVocSampleRate;
  size_t data_offset = 0;  // the first sample's offset in the file
  std::vector<uint8_t> samples;
};

// nullopt (with the reason in *error) for a file that is not a VOC file, a block that runs past
// the end of the file, packed (compressed) data or a second sample rate.
std::optional<VocSound> read_voc(std::span<const uint8_t> file, std::string* error = nullptr);

// A VOC file of one sound-data block (the writer of our own sounds and of the tests).
std::vector<uint8_t> make_voc(std::span<const uint8_t> samples, uint8_t time_constant = kVocTimeConstant);
