// The common start of the controller tests: the headless platform, the engine tables linked to
// the game records and the notation, small hash tables (allocated once per process), the default
// playing style, and the control interface and controller flags reset. Each test then sets its
// own players, clock, hooks and game.
#pragma once

// A fatal test failure when the headless platform does not start (wrap in ASSERT_NO_FATAL_FAILURE).
void StartEngineForControlTests();
