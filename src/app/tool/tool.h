// chesstool: the developer and test command line. Each subcommand lives in its own file and
// registers itself with CHESSTOOL_COMMAND.
#pragma once

#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);  // args without the program and command names

struct Command {
  const char* name;
  const char* usage;  // one line: "perft FEN DEPTH [--divide]"
  CommandFn run;
};

bool register_command(const Command& command);

// Small helpers for option parsing: "--name value" pairs and flags.
bool has_flag(const Args& args, const std::string& flag);
// Value after `option`, or `fallback` when absent.
std::string option_value(const Args& args, const std::string& option,
                         const std::string& fallback = "");
// Arguments that are neither options nor option values (options listed in `with_value` take one).
Args positional(const Args& args, const std::vector<std::string>& with_value);

}  // namespace tool

#define CHESSTOOL_CONCAT2(a, b) a##b
#define CHESSTOOL_CONCAT(a, b) CHESSTOOL_CONCAT2(a, b)
#define CHESSTOOL_COMMAND(name, usage, fn)                                     \
  static const bool CHESSTOOL_CONCAT(chesstool_registered_, __LINE__) =        \
      ::tool::register_command(::tool::Command{name, usage, fn})
