// Every file the program asks the user for goes through the file selector: this module points
// the file seams of the game import, the controller and the board picture at it, and holds the
// file commands that have no other home (the game as .GAM, style files).
#pragma once

// Installs the selector behind import_links().choose_file, controller_hooks.select_file and
// the board picture's file request. The program does it at start; tests keep their own seams.
void install_file_requests();

// Menu commands. Each asks for a file (cancel does nothing) and acts on it; a failed save of
// the game shows message 15, the style routines show their own alert.
void save_game_file();   // the current game as .GAM (kind 5), with the typed description
void load_style_file();  // STYLES\*.STY into the playing style (kind 9)
void save_style_file();  // the playing style as .STY (kind 10)
