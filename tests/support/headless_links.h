// The headless recorders of the up-call tables, installed before the tests run the way the
// program installs its real routines. Programs without gtest's main call install_headless_links.
#pragma once

void install_headless_links();
