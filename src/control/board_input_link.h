// The board's mouse input and display sync joined to game control: the legal-move lookups of
// the turn, the profile's preferences, the measured speed for the slide, and the input poll's
// panel clicks handed to the panel framework.
#pragma once

void install_board_input_link();
