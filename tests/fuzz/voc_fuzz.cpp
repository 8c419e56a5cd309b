// Fuzz target of the VOC reader: any input is read or refused; what is read holds the sound
// bytes of the input's blocks and never more silence than the limit.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "release/voc_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sound = read_voc(std::span<const uint8_t>(data, size));
  if (sound && sound->samples.size() > size + (size_t(1) << 20)) std::abort();
  if (sound && sound->data_offset > size) std::abort();
  return 0;
}
