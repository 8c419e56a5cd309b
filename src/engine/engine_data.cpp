/*
 * Defines the single engine data area object, zero-initialised, on its 64 KB boundary.
 */
#include "engine/engine_data.h"

AlignedEngineDataArea g_engine_area_storage{};
