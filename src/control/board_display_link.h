// The board's previews and game stepping joined to game control: the game-record board's
// positions drawn by the board view, the notation panel's hooks (rated game, preview, the
// display brought in line after a step, the stepped move for the outside link), the line
// replay of the information panels and the keyboard stepping verb.
#pragma once

void install_board_display_link();
