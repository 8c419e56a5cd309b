// Connects the display notifications of the engine, the game record and game control to the
// panels, and gives the panels what they read of game control (names, clocks, modes).
#pragma once

void install_display_link();
