/*
 * Reads FLI and FLC films held in memory. read_fli_header checks the 128-byte header and finds the
 * first frame. FliFrameReader hands out whole frames one after another from that offset, and
 * decode_fli_frame walks a frame's chunks and passes each to its decoder. All multi-byte fields
 * are little-endian.
 */
#include "ui/fli_film.h"

namespace {

constexpr size_t kMagicOffset = 4;
constexpr size_t kFramesOffset = 6;
constexpr size_t kWidthOffset = 8;
constexpr size_t kHeightOffset = 10;
constexpr size_t kFirstFrameOffset = 80;
constexpr size_t kFrameMagicOffset = 4;
constexpr size_t kChunkCountOffset = 6;
constexpr size_t kChunkTypeOffset = 4;

// No bounds check: callers first make sure that at + 2 (at + 4 for u32) bytes exist.
uint16_t u16(std::span<const uint8_t> d, size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

uint32_t u32(std::span<const uint8_t> d, size_t at) {
  return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
         uint32_t{d[at + 3]} << 24;
}

bool decode_chunk(FliPicture& picture, uint16_t type, std::span<const uint8_t> data) {
  switch (type) {
    case kFliColor64:
      // The picture is cleared only after the palette decodes; a failed palette leaves the pixels
      // as they were.
      return DecodeFliColor64(picture, data) && DecodeFliBlack(picture, data);
    case kFliColor256:
      return DecodeFliColor256(picture, data) && DecodeFliBlack(picture, data);
    case kFliWordDelta: return DecodeFliWordDelta(picture, data);
    case kFliLineDelta: return DecodeFliLineDelta(picture, data);
    case kFliBlack: return DecodeFliBlack(picture, data);
    case kFliByteRun: return DecodeFliByteRun(picture, data);
    case kFliCopy: return DecodeFliCopy(picture, data);
    default: return true;  // skipped by its size
  }
}

}  // namespace

std::optional<FliHeader> read_fli_header(std::span<const uint8_t> file) {
  // With 128 bytes present, every fixed offset up to 83 can be read.
  if (file.size() < kFliHeaderSize) return std::nullopt;
  FliHeader h;
  uint16_t magic = u16(file, kMagicOffset);
  if (magic != kFliMagic && magic != kFlcMagic) return std::nullopt;
  h.flc = magic == kFlcMagic;
  h.frames = u16(file, kFramesOffset);
  h.width = u16(file, kWidthOffset);
  h.height = u16(file, kHeightOffset);
  if (h.width > kFliScreenWidth || h.height > kFliScreenHeight) return std::nullopt;
  // An FLI keeps the default 128; the FLC offset is taken as read, and next() checks it.
  if (h.flc) h.first_frame = u32(file, kFirstFrameOffset);
  return h;
}

FliFrameReader::FliFrameReader(std::span<const uint8_t> file, const FliHeader& header)
    : file_(file), pos_(header.first_frame) {}

std::optional<std::span<const uint8_t>> FliFrameReader::next() {
  // The pos_ > size test comes first so the subtraction cannot wrap when an FLC offset points past
  // the file.
  if (pos_ > file_.size() || file_.size() - pos_ < kFliFrameHeaderSize) return std::nullopt;
  std::span<const uint8_t> rest = file_.subspan(pos_);
  if (u16(rest, kFrameMagicOffset) != kFliFrameMagic) return std::nullopt;
  uint32_t size = u32(rest, 0);
  // The frame size counts its own 16-byte header; a frame reaching past the file ends the walk.
  if (size < kFliFrameHeaderSize || size > rest.size()) return std::nullopt;
  pos_ += size;
  ++frames_read_;
  return rest.first(size);
}

bool decode_fli_frame(FliPicture& picture, std::span<const uint8_t> frame) {
  if (frame.size() < kFliFrameHeaderSize || u16(frame, kFrameMagicOffset) != kFliFrameMagic)
    return false;
  int chunks = u16(frame, kChunkCountOffset);
  size_t pos = kFliFrameHeaderSize;
  for (int c = 0; c < chunks; ++c) {
    // pos never exceeds frame.size(): each chunk's size is checked against what is left before pos
    // moves.
    if (frame.size() - pos < kFliChunkHeaderSize) return false;
    uint32_t size = u32(frame, pos);
    if (size < kFliChunkHeaderSize || size > frame.size() - pos) return false;
    uint16_t type = u16(frame, pos + kChunkTypeOffset);
    // The chunk size also counts its 6-byte header, so an unknown chunk of size 6 gets empty data
    // and is skipped.
    std::span<const uint8_t> data = frame.subspan(pos + kFliChunkHeaderSize, size - kFliChunkHeaderSize);
    if (!decode_chunk(picture, type, data)) return false;
    pos += size;
  }
  return true;
}
