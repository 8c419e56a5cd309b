// FLI and FLC films: the file header, the frames one after another, and a frame's chunks run
// through the chunk decoders. A film larger than the 320 x 200 screen, a frame shorter than its
// own header or longer than what is left of the file, and a chunk that overruns its frame are
// refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ui/fli_decoders.h"

constexpr uint16_t kFliMagic = 0xAF11;
constexpr uint16_t kFlcMagic = 0xAF12;
constexpr uint16_t kFliFrameMagic = 0xF1FA;
constexpr size_t kFliHeaderSize = 128;
constexpr size_t kFliFrameHeaderSize = 16;
constexpr size_t kFliChunkHeaderSize = 6;

struct FliHeader {
  bool flc = false;
  uint16_t frames = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t first_frame = kFliHeaderSize;  // FLC: the offset at 80; FLI: right after the header
};

// nullopt for a short header, an unknown magic or a picture larger than the screen.
std::optional<FliHeader> read_fli_header(std::span<const uint8_t> file);

// Walks the frames of a film held in memory.
class FliFrameReader {
 public:
  FliFrameReader(std::span<const uint8_t> file, const FliHeader& header);
  // The next whole frame (its header included), or nullopt for a bad or missing frame.
  std::optional<std::span<const uint8_t>> next();
  int frames_read() const { return frames_read_; }

 private:
  std::span<const uint8_t> file_;
  size_t pos_;
  int frames_read_ = 0;
};

// Runs a frame's chunks. A palette chunk also clears the picture; unknown chunk types are
// skipped. False for a frame or chunk that is malformed (the chunks before it stay applied).
bool decode_fli_frame(FliPicture& picture, std::span<const uint8_t> frame);
