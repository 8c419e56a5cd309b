// chesstool: the developer and test command line. Each command lives in its own file and
// registers a CommandSpec (args.h) with CHESSTOOL_COMMAND; main() checks the arguments against
// the spec before the command runs, prints "chesstool CMD --help" from it, and starts the
// headless platform for every command that does not draw.
//
//   int run(const tool::ParsedArgs& args) { ... args.word(0) ... args.value("--out") ... }
//   CHESSTOOL_COMMAND({.name = "perft", .usage = "perft FEN DEPTH [--divide]",
//                      .summary = "...", .words = {{"FEN", tool::WordKind::Fen}, {"DEPTH"}},
//                      .options = {{"--divide"}}, .example = "perft 'FEN' 3", .run = run});
#pragma once

#include <string>
#include <vector>

#include "app/tool/args.h"

namespace tool {

bool register_command(const CommandSpec& command);

}  // namespace tool

#define CHESSTOOL_CONCAT2(a, b) a##b
#define CHESSTOOL_CONCAT(a, b) CHESSTOOL_CONCAT2(a, b)
#define CHESSTOOL_COMMAND(...)                                          \
  static const bool CHESSTOOL_CONCAT(chesstool_registered_, __LINE__) = \
      ::tool::register_command(::tool::CommandSpec __VA_ARGS__)
