// Start-up hooks of the engine's data area: taking its base address (the first thing start-up
// does) and setting its internal pointers (after the engine tables are built). The data area
// belongs to the engine, which registers the two routines; without an engine area in the
// program both steps have nothing to do.
#pragma once

using EngineSegmentRoutine = void (*)();
void set_engine_segment_routines(EngineSegmentRoutine take_base, EngineSegmentRoutine init);

void engine_segment_base();
void engine_segment_init();
