// The FLI/FLC chunk decoders: each applies one chunk of a film frame to the 320 x 200 film
// screen and to the DAC. Every pixel a chunk describes outside the picture is clipped; a chunk
// whose data end too early stops where they end and is reported as bad.
#pragma once

#include <array>
#include <cstdint>
#include <span>

enum FliChunkType : uint16_t {
  kFliColor256 = 4,
  kFliWordDelta = 7,
  kFliColor64 = 11,
  kFliLineDelta = 12,
  kFliBlack = 13,
  kFliByteRun = 15,
  kFliCopy = 16,
};

constexpr int kFliScreenWidth = 320;
constexpr int kFliScreenHeight = 200;
constexpr int kDacBytes = 768;

// Where a film is shown: the picture (left, top, width, height) inside the screen, rows
// kFliScreenWidth apart; the DAC as 256 x (red, green, blue) of 6 bits.
struct FliPicture {
  uint8_t* screen = nullptr;
  int left = 0;
  int top = 0;
  int width = kFliScreenWidth;
  int height = kFliScreenHeight;
  std::array<uint8_t, kDacBytes> dac{};
  bool dac_changed = false;
  bool border_reset = false;  // the 64-level palette chunk sets the overscan colour to 0

  // The picture of a film of this size, centred on the screen (halves rounded down).
  static FliPicture centred(uint8_t* screen, int width, int height);
};

// Each returns false when the chunk's data end before the chunk does.
bool DecodeFliColor64(FliPicture& picture, std::span<const uint8_t> data);
bool DecodeFliColor256(FliPicture& picture, std::span<const uint8_t> data);
bool DecodeFliLineDelta(FliPicture& picture, std::span<const uint8_t> data);
bool DecodeFliBlack(FliPicture& picture, std::span<const uint8_t> data);
bool DecodeFliByteRun(FliPicture& picture, std::span<const uint8_t> data);
bool DecodeFliCopy(FliPicture& picture, std::span<const uint8_t> data);
bool DecodeFliWordDelta(FliPicture& picture, std::span<const uint8_t> data);
