// Placeholder so the tree links before the backends exist. Replaced by the real platform layer.
#include "platform/platform.h"

namespace platform {
void shutdown() {}
void count_nodes(uint32_t) {}
}  // namespace platform
