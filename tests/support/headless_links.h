// The headless recorders of the up-call tables (the search's, game control's interface, the
// game and import links), installed before the tests run the way the program installs its real
// routines. Programs without gtest's main call install_headless_links themselves.
#pragma once

void install_headless_links();
