// Start-up, exit and fatal errors of the program.
#pragma once

// The program: starts up in its fixed order, runs the controller, returns the exit code.
int chess_main(int argc, char** argv);
