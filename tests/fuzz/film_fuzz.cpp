// Fuzz target of the film reader and the chunk decoders: every frame of the input is decoded
// onto a screen with guard bytes around it; the guards must stay untouched and nothing may
// read or write outside the input or the screen.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/fli_film.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kGuard = 4096;
  constexpr uint8_t kGuardByte = 0xEE;
  const size_t screen_bytes = size_t(kFliScreenWidth) * kFliScreenHeight;
  std::vector<uint8_t> memory(kGuard + screen_bytes + kGuard, kGuardByte);
  std::span<const uint8_t> film(data, size);
  auto header = read_fli_header(film);
  if (!header) return 0;
  FliPicture picture = FliPicture::centred(memory.data() + kGuard, header->width, header->height);
  FliFrameReader reader(film, *header);
  for (int f = 0; f < header->frames; ++f) {
    auto frame = reader.next();
    if (!frame || !decode_fli_frame(picture, *frame)) break;
  }
  for (size_t i = 0; i < kGuard; ++i)
    if (memory[i] != kGuardByte || memory[kGuard + screen_bytes + i] != kGuardByte) std::abort();
  return 0;
}
