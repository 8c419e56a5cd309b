/*
 * Applies single FLI/FLC chunks to a FliPicture. ChunkReader walks a chunk's bytes little-endian,
 * and its bounds checks turn any overrun into a false return. PictureWriter turns picture-relative
 * (row, column) writes into offsets in the 320-wide screen and drops those outside the picture.
 * Each Decode function pairs the two. The palette chunks share decode_colours and differ only in
 * the right shift that brings their values to 6 bits. Pixels written before an overrun stay
 * written, so a bad chunk can leave a partly updated frame.
 */
#include "ui/fli_decoders.h"

#include <algorithm>
#include <cstring>

namespace {

// A word-delta control word whose two top bits are 11 is a line skip, 10 is dropped, and 00 or 01
// is the packet count of the next line.
constexpr uint16_t kLineSkipBits = 0xC000;
constexpr uint16_t kDroppedWordBits = 0x8000;
constexpr uint16_t kWordFlagMask = 0xC000;
// A colour packet whose count byte is 0 carries this many colours.
constexpr int kColoursPerPacketMax = 256;

// Reads the chunk data front to back; every read fails once the data have run out.
class ChunkReader {
 public:
  explicit ChunkReader(std::span<const uint8_t> data) : data_(data) {}
  bool byte(uint8_t& out) {
    // pos_ never passes data_.size(), so the size differences in word and bytes cannot wrap.
    if (pos_ >= data_.size()) return false;
    out = data_[pos_++];
    return true;
  }
  bool signed_byte(int& out) {
    uint8_t b;
    if (!byte(b)) return false;
    out = static_cast<int8_t>(b);
    return true;
  }
  bool word(uint16_t& out) {
    if (data_.size() - pos_ < 2) return false;
    // Little-endian: the low byte comes first.
    out = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool bytes(size_t n, const uint8_t*& out) {
    if (data_.size() - pos_ < n) return false;
    // Hands out a pointer into the chunk data, not a copy; it stays valid only as long as that
    // data does.
    out = data_.data() + pos_;
    pos_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Writes pixels at (row, column) of the picture; those outside it are dropped.
class PictureWriter {
 public:
  explicit PictureWriter(FliPicture& p) : p_(p) {}
  void put(int row, int column, uint8_t value) {
    // Coordinates are relative to the picture, which sits at (left, top) of a screen whose rows
    // are kFliScreenWidth bytes apart; left 60, top 0, row 2, column 5 writes screen byte 2 x 320
    // + 65 = 705.
    if (row < 0 || row >= p_.height || column < 0 || column >= p_.width) return;
    p_.screen[(p_.top + row) * kFliScreenWidth + p_.left + column] = value;
  }
  void put_run(int row, int column, const uint8_t* values, int count) {
    for (int i = 0; i < count; ++i) put(row, column + i, values[i]);
  }
  void fill(int row, int column, uint8_t value, int count) {
    for (int i = 0; i < count; ++i) put(row, column + i, value);
  }

 private:
  FliPicture& p_;
};

// Reads a packet count, then per packet a skip and a count of RGB triples. Shift 0 keeps 64-level
// values, shift 2 turns 0-255 into 0-63 (255 >> 2 = 63), and the mask keeps 6 bits either way.
bool decode_colours(FliPicture& picture, std::span<const uint8_t> data, int shift) {
  ChunkReader in(data);
  uint16_t packets;
  if (!in.word(packets)) return false;
  uint8_t index = 0;  // wraps at 8 bits
  for (int packet = 0; packet < packets; ++packet) {
    uint8_t skip, count;
    if (!in.byte(skip) || !in.byte(count)) return false;
    // The skip moves the index past colours that stay; with the 8-bit wrap, skip 250 from index 10
    // lands on 4.
    index = static_cast<uint8_t>(index + skip);
    int n = count == 0 ? kColoursPerPacketMax : count;
    for (int i = 0; i < n; ++i, ++index) {
      const uint8_t* rgb;
      if (!in.bytes(3, rgb)) return false;
      for (int c = 0; c < 3; ++c)
        picture.dac[index * 3 + c] = static_cast<uint8_t>((rgb[c] >> shift) & 0x3F);
      // Set for each colour written, so a chunk with zero packets leaves dac_changed as it was.
      picture.dac_changed = true;
    }
  }
  return true;
}

}  // namespace

FliPicture FliPicture::centred(uint8_t* screen, int width, int height) {
  FliPicture p;
  p.screen = screen;
  // Sizes are clamped into 0..320 and 0..200 and halves rounded down, so a 200 x 199 film gets
  // left 60, top 0.
  p.width = std::clamp(width, 0, kFliScreenWidth);
  p.height = std::clamp(height, 0, kFliScreenHeight);
  p.left = (kFliScreenWidth - p.width) / 2;
  p.top = (kFliScreenHeight - p.height) / 2;
  return p;
}

bool DecodeFliColor64(FliPicture& picture, std::span<const uint8_t> data) {
  // Only the 64-level palette chunk asks for the overscan reset; the 256-level one does not.
  picture.border_reset = true;
  return decode_colours(picture, data, 0);
}

bool DecodeFliColor256(FliPicture& picture, std::span<const uint8_t> data) {
  return decode_colours(picture, data, 2);
}

// Lines start at first_line and follow one another. Each line has a packet-count byte, and each
// packet has a column skip and a signed size: 0 or more is a literal run of that many bytes,
// negative repeats one byte -size times. Skip 5, size -3, value 7 sets columns 5 to 7 to 7 and
// leaves column at 8.
bool DecodeFliLineDelta(FliPicture& picture, std::span<const uint8_t> data) {
  ChunkReader in(data);
  PictureWriter out(picture);
  uint16_t first_line, lines;
  if (!in.word(first_line) || !in.word(lines)) return false;
  for (int line = 0; line < lines; ++line) {
    int row = first_line + line;
    uint8_t packets;
    if (!in.byte(packets)) return false;
    int column = 0;
    for (int packet = 0; packet < packets; ++packet) {
      uint8_t skip;
      int size;
      if (!in.byte(skip) || !in.signed_byte(size)) return false;
      column += skip;
      if (size >= 0) {
        const uint8_t* run;
        if (!in.bytes(size, run)) return false;
        out.put_run(row, column, run, size);
        column += size;
      } else {
        uint8_t value;
        if (!in.byte(value)) return false;
        out.fill(row, column, value, -size);
        column += -size;
      }
    }
  }
  return true;
}

// Ignores its data and writes 0 over every pixel of the picture, never the screen around it.
bool DecodeFliBlack(FliPicture& picture, std::span<const uint8_t>) {
  PictureWriter out(picture);
  for (int row = 0; row < picture.height; ++row) out.fill(row, 0, 0, picture.width);
  return true;
}

// One line per picture row, the row count taken from the picture, not from the data. The sign
// convention is the reverse of the line delta: negative is a literal run of -size bytes, 0 or more
// repeats one byte size times.
bool DecodeFliByteRun(FliPicture& picture, std::span<const uint8_t> data) {
  ChunkReader in(data);
  PictureWriter out(picture);
  for (int row = 0; row < picture.height; ++row) {
    uint8_t packets;
    if (!in.byte(packets)) return false;
    int column = 0;
    for (int packet = 0; packet < packets; ++packet) {
      int size;
      if (!in.signed_byte(size)) return false;
      if (size < 0) {
        const uint8_t* run;
        if (!in.bytes(-size, run)) return false;
        out.put_run(row, column, run, -size);
        column += -size;
      } else {
        uint8_t value;
        if (!in.byte(value)) return false;
        out.fill(row, column, value, size);
        column += size;
      }
    }
  }
  return true;
}

// Exactly width bytes per row for height rows; a chunk shorter than width x height fails at the
// first row it cannot fill.
bool DecodeFliCopy(FliPicture& picture, std::span<const uint8_t> data) {
  ChunkReader in(data);
  PictureWriter out(picture);
  for (int row = 0; row < picture.height; ++row) {
    const uint8_t* run;
    if (!in.bytes(picture.width, run)) return false;
    out.put_run(row, 0, run, picture.width);
  }
  return true;
}

// Runs count pixel pairs: size 0 or more copies 2 x size bytes, and a negative size repeats one
// two-byte pair -size times, so size -3 fills 6 pixels.
bool DecodeFliWordDelta(FliPicture& picture, std::span<const uint8_t> data) {
  ChunkReader in(data);
  PictureWriter out(picture);
  uint16_t lines;
  if (!in.word(lines)) return false;
  int row = 0;
  for (int line = 0; line < lines; ++line, ++row) {
    uint16_t word;
    for (;;) {
      if (!in.word(word)) return false;
      // A skip word is a negative 16-bit number, so subtracting it moves down: 0xFFFE is -2 and
      // advances row by 2. Skips add to the ++row at the end of each line.
      if ((word & kWordFlagMask) == kLineSkipBits) {
        row -= static_cast<int16_t>(word);
      } else if ((word & kWordFlagMask) != kDroppedWordBits) {
        break;  // the packet count
      }
    }
    int column = 0;
    // Here word holds the packet count; a count word with top bits 01 is used as it stands, up to
    // 0x7FFF packets.
    for (int packet = 0; packet < word; ++packet) {
      uint8_t skip;
      int size;
      if (!in.byte(skip) || !in.signed_byte(size)) return false;
      column += skip;
      if (size >= 0) {
        const uint8_t* run;
        if (!in.bytes(2 * size, run)) return false;
        out.put_run(row, column, run, 2 * size);
        column += 2 * size;
      } else {
        const uint8_t* pair;
        if (!in.bytes(2, pair)) return false;
        for (int i = 0; i < -size; ++i, column += 2) out.put_run(row, column, pair, 2);
      }
    }
  }
  return true;
}
