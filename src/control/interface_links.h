// Game control joined to the real interface: the seams that tests fill with recorders
// (control_ui, ui_services, game_links, the controller's file selector) pointed at the screen,
// board view, menus and engine code of the program.
#pragma once

void install_interface();

// The board view's piece source reading the engine board.
void show_engine_board_in_view();
