#include "engine/engine_data.h"

#include <new>

namespace {
// Twice the area's size, so that a 64 KB boundary always lies inside with a whole area after it.
alignas(4096) unsigned char g_area_storage[2 * 0x10000];

EngineDataArea* place_engine_area() {
  auto address = reinterpret_cast<uintptr_t>(g_area_storage);
  uintptr_t aligned = (address + 0xFFFF) & ~static_cast<uintptr_t>(0xFFFF);
  return new (reinterpret_cast<void*>(aligned)) EngineDataArea{};
}
}  // namespace

EngineDataArea* const g_engine_area = place_engine_area();
