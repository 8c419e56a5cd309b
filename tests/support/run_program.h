// Runs one of the built programs as a subprocess and collects what it printed and its exit.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, 0 when it exited
  std::string out;
  std::string err;
};

// `program` is a name in CHESS_BIN_DIR ("chess", "chess-cd", ...). `env` entries are set
// (an empty optional removes the variable); CHESS_PLATFORM is headless unless given. The
// process is killed after `timeout_seconds`.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::optional<std::string>>& env = {},
                          int timeout_seconds = 60);

// pgn-extract, the PGN oracle (tests skip when it is not installed).
inline constexpr char kPgnExtract[] = "/usr/games/pgn-extract";
// Runs pgn-extract with `args` (a shell word list the test builds) and returns what it printed
// on both streams.
std::string run_pgn_extract(const std::string& args);

// The last line of a program's output (trailing newlines ignored).
std::string last_line(const std::string& out);

}  // namespace test_support
