// The argument parser every chesstool command shares.
//
// A command describes its words and options in a CommandSpec; the parser checks the command
// line against it before the command runs, so that every command refuses the same mistakes
// the same way:
//   - an option that the command does not know ("unknown option '--x'"), an option without
//     its value ("option '--out' needs a value"), a flag given a value, an option given twice;
//   - a missing word ("missing DEPTH") and a word left over ("unexpected word 'extra'").
// Options are "--name value", "--name=value" or "--name" (a flag); they may stand anywhere.
// A word that starts with "-" and a digit ("-3") or is "-" alone is a word, not an option.
// A FEN word may come as one quoted argument or as its separate fields: the fields after the
// placement are taken while they look like FEN fields (side, castling, en passant, and the
// two counters only as a pair and only when the words after the FEN are still there).
//
// The last word of a spec may be optional (a command that takes either a word or an option in
// its place, as "render FEN" or "render --game FILE.pgn"): when it is left out word_count() is
// one less, and the command itself says which of the two it needs.
//
// A command may be made of sub-commands ("db import ...", "db info ..."): its first word picks
// one, and the rest of the line is checked against that sub-command's own spec.
//
// Exit codes, the same for every command: 0 done, 1 bad input (a FEN that is not a position,
// a file that cannot be read or holds nothing usable, a write that fails), 2 usage (the
// command line itself is wrong, including a number out of its range).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

using Args = std::vector<std::string>;

enum ExitCode { kExitDone = 0, kExitBadInput = 1, kExitUsage = 2, kExitInterrupted = 130 };

enum class WordKind { Plain, Fen };

struct WordSpec {
  const char* name;  // as in the usage line: "FEN", "DEPTH", "FILE.pgn"
  WordKind kind = WordKind::Plain;
  bool optional = false;  // only for the last word: it may be left out
};

struct OptionSpec {
  const char* name;            // "--divide"
  const char* value = nullptr;  // the value's name ("N"); nullptr for a flag
  bool fen = false;             // the value is a FEN, quoted or as its fields
};

class ParsedArgs;
using RunFn = int (*)(const ParsedArgs& args);

struct CommandSpec {
  const char* name;     // "perft"
  const char* usage;    // "perft FEN DEPTH [--divide]"
  const char* summary;  // one line: what it does and what it prints
  std::vector<WordSpec> words = {};
  std::vector<OptionSpec> options = {};
  const char* example;  // a runnable command line without "chesstool "
  RunFn run = nullptr;
  // Commands that start the platform themselves (they draw); all others run headless.
  bool draws = false;
  // A command made of sub-commands: each is a whole spec whose name holds both words
  // ("db import"), so that its messages and its help name it. The parent runs nothing; its
  // help and the command list show the sub-commands' usages instead of its own.
  std::vector<CommandSpec> subcommands = {};
};

class ParsedArgs {
 public:
  const CommandSpec& spec() const { return *spec_; }
  // The words in the order of the spec (a FEN given as fields is joined with blanks); an
  // optional last word left out is not counted.
  const std::string& word(size_t i) const { return words_.at(i); }
  size_t word_count() const { return words_.size(); }
  bool has(const std::string& option) const;
  std::string value(const std::string& option, const std::string& fallback = "") const;

 private:
  friend std::string parse_args(const CommandSpec&, const Args&, ParsedArgs*);
  const CommandSpec* spec_ = nullptr;
  Args words_;
  std::vector<std::pair<std::string, std::string>> options_;
};

// The spec a command line runs: the command's own, or the sub-command its first word names
// (that word is taken off `args`). "" on success; else the message ("missing sub-command
// import|export", "unknown sub-command 'x' (import|export)"), with `*chosen` left at `spec`.
std::string pick_subcommand(const CommandSpec& spec, Args* args, const CommandSpec** chosen);

// "" when the arguments fit the spec; else the message naming the wrong word.
std::string parse_args(const CommandSpec& spec, const Args& args, ParsedArgs* out);

// True when the arguments ask for the command's help ("--help" or "-h" anywhere).
bool asks_for_help(const Args& args);

// Prints "usage: chesstool USAGE", the summary and the example; for a command made of
// sub-commands one usage line for each.
void print_command_help(const CommandSpec& spec);

// Messages with the command's name on stderr; each returns its exit code.
//   usage_error: "chesstool perft: DEPTH must be ..." and where the usage is (exit 2).
//   input_error: "chesstool perft: bad FEN: ..." (exit 1).
int usage_error(const ParsedArgs& args, const std::string& message);
int input_error(const ParsedArgs& args, const std::string& message);

// Whole-text numbers: false for an empty text, trailing junk or a value outside lo..hi.
bool parse_int(const std::string& text, long lo, long hi, long* out);
bool parse_number(const std::string& text, double lo, double hi, double* out);
// A table size in megabytes (fractions allowed: 0.5 is 512 KB), 0 to `max_mb`, as bytes.
bool parse_megabytes(const std::string& text, double max_mb, int32_t* bytes);

}  // namespace tool
