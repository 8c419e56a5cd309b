// The command line: each argument is a slash and an option name (any letter case; the text
// must begin with the name). "/?" alone lists the names (exit 0); anything else that is not an
// option prints "Invalid command line:" with the arguments (exit 10).
#pragma once

#include <span>

#include "system/program_settings.h"

struct CommandLineOption {
  const char* name;
  CommandLineOptions bit;
};
// This program's option table (12 entries; 11 in chess-cd), in matching order.
std::span<const CommandLineOption> option_table();

enum class CommandLineVerdict { Run, ListOptions, Invalid };
// Performs the options of argv[1..] in turn and tells what the command line asks for. An
// invalid argument stops the walk there.
CommandLineVerdict apply_command_line(int argc, const char* const* argv);
// The program's command line: applies it, or prints the list (exit 0) or the complaint
// (exit 10) and ends the program.
void parse_command_line(int argc, const char* const* argv);
// The listing printed for "/?": "Chess options:\n", then the names four to a line.
void print_option_list();
