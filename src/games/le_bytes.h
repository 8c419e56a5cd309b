// Little-endian fields of the game files: a writer that appends to a byte buffer and a reader
// over a block of bytes that never reads past its end (a short block makes every later field
// read as 0 and clears ok()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class LeWriter {
 public:
  explicit LeWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void bytes(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }
  void zeros(size_t n) { out_.insert(out_.end(), n, 0); }

 private:
  std::vector<uint8_t>& out_;
};

class LeReader {
 public:
  LeReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  explicit LeReader(const std::vector<uint8_t>& v) : LeReader(v.data(), v.size()) {}

  bool ok() const { return ok_; }
  size_t left() const { return left_; }
  uint8_t u8() {
    uint8_t b[1] = {0};
    bytes(b, 1);
    return b[0];
  }
  uint16_t u16() {
    uint8_t b[2] = {0, 0};
    bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t u32() {
    uint8_t b[4] = {0, 0, 0, 0};
    bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  void bytes(void* out, size_t n) {
    if (!ok_ || n > left_) {
      ok_ = false;
      left_ = 0;
      std::memset(out, 0, n);
      return;
    }
    std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
  }
  void skip(size_t n) {
    if (!ok_ || n > left_) {
      ok_ = false;
      left_ = 0;
      return;
    }
    p_ += n;
    left_ -= n;
  }

 private:
  const uint8_t* p_;
  size_t left_;
  bool ok_ = true;
};
