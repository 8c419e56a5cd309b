// Connects the menu bars and the mouse pointer to game control: the bars' pick-list and help
// hooks, the pointer's set-up drag hook, and the interface services that load the menu files,
// activate the bar, redraw it, switch tracking off and on and drive the pointer.
#pragma once

void install_menu_links();
