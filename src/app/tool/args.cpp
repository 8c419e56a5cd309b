/*
 * Checks a chesstool command line against a CommandSpec. pick_subcommand runs first: for a spec
 * with sub-commands it finds the one named by the first word and removes that word. parse_args
 * then takes the options out in one pass, storing them in order as name/value pairs, and matches
 * the remaining plain words to the spec's words in a second pass. A FEN word given as separate
 * fields is joined with blanks. Each check returns its problem as a message text; usage_error and
 * input_error print such a text with the command's name and return the exit code.
 */
#include "app/tool/args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tool {
namespace {

// "-3", "-.5" and "-" alone are plain words. "-h", "--x" and "--" count as option words.
bool is_option_word(const std::string& w) {
  if (w.size() < 2 || w[0] != '-') return false;
  return !std::isdigit(static_cast<unsigned char>(w[1])) && w[1] != '.';
}

const OptionSpec* find_option(const CommandSpec& spec, const std::string& name) {
  for (const OptionSpec& o : spec.options)
    if (name == o.name) return &o;
  return nullptr;
}

bool all_of(const std::string& w, const char* set) {
  return !w.empty() && w.find_first_not_of(set) == std::string::npos;
}

bool is_side_field(const std::string& w) { return w == "w" || w == "b"; }
bool is_castling_field(const std::string& w) {
  // Besides "-", any run of the letters K, Q, k, q and the file letters A to H and a to h is
  // accepted.
  return w == "-" || all_of(w, "KQkqABCDEFGHabcdefgh");
}
bool is_en_passant_field(const std::string& w) {
  return w == "-" || (w.size() == 2 && w[0] >= 'a' && w[0] <= 'h' && w[1] >= '1' && w[1] <= '8');
}
bool is_counter_field(const std::string& w) { return all_of(w, "0123456789"); }

// How many of `words` from `at` on make up the FEN; `after` words must be left for the spec's
// words behind it.
size_t fen_length(const Args& words, size_t at, size_t after) {
  // The placement field can never hold a blank, so a blank means the whole FEN came as one quoted
  // argument.
  if (words[at].find(' ') != std::string::npos) return 1;  // quoted whole
  size_t n = 1;
  // The fields are tried in order, and the first word that does not fit stops them. Example:
  // "PLACEMENT w 5" takes "w", then "5" fails the castling check, so n is 2.
  bool (*const fields[])(const std::string&) = {is_side_field, is_castling_field,
                                                is_en_passant_field};
  for (auto field : fields) {
    if (at + n < words.size() && field(words[at + n])) ++n;
    else return n;
  }
  // Take the counters only as a pair, and only if `after` words remain behind them. With spec "FEN
  // DEPTH", "P w - - 0 1 3" gives n = 6 and leaves "3" for DEPTH. For "P w - - 0 1", no word would
  // be left, so n = 4; "0" then becomes DEPTH and "1" is an unexpected word.
  if (at + n + 1 < words.size() && is_counter_field(words[at + n]) &&
      is_counter_field(words[at + n + 1]) && words.size() - (at + n + 2) >= after)
    n += 2;
  return n;
}

}  // namespace

// parse_args refuses a repeated option, so each name appears in options_ at most once.
bool ParsedArgs::has(const std::string& option) const {
  for (const auto& [name, value] : options_)
    if (name == option) return true;
  return false;
}

std::string ParsedArgs::value(const std::string& option, const std::string& fallback) const {
  for (const auto& [name, value] : options_)
    if (name == option) return value;
  return fallback;
}

std::string pick_subcommand(const CommandSpec& spec, Args* args, const CommandSpec** chosen) {
  *chosen = &spec;
  // A spec without sub-commands consumes nothing, and `*chosen` stays at `spec`.
  if (spec.subcommands.empty()) return "";
  std::string names;
  for (const CommandSpec& sub : spec.subcommands) {
    // A sub-command's name is the parent's name, a blank and its own word, so the substr strips
    // "db " and leaves "import". The list is complete only when nothing matches.
    names += (names.empty() ? "" : "|") + std::string(sub.name).substr(std::strlen(spec.name) + 1);
    if (!args->empty() && std::string(spec.name) + " " + args->front() == sub.name) {
      args->erase(args->begin());
      *chosen = &sub;
      return "";
    }
  }
  if (args->empty() || is_option_word(args->front())) return "missing sub-command " + names;
  return "unknown sub-command '" + args->front() + "' (" + names + ")";
}

// Clear first, so that a reused ParsedArgs keeps nothing from an earlier line.
std::string parse_args(const CommandSpec& spec, const Args& args, ParsedArgs* out) {
  out->spec_ = &spec;
  out->words_.clear();
  out->options_.clear();
  Args plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!is_option_word(a)) {
      plain.push_back(a);
      continue;
    }
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const OptionSpec* option = find_option(spec, name);
    if (!option) return "unknown option '" + name + "'";
    // The check is against the options already recorded, so the second occurrence is the one
    // refused.
    if (out->has(name)) return "option '" + name + "' given twice";
    std::string value;
    if (!option->value) {
      if (eq != std::string::npos) return "option '" + name + "' takes no value";
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      if (value.empty()) return "option '" + name + "' needs a value " + option->value;
    } else {
      // The next argument is refused as a value only if it is missing or is a known option of this
      // spec. "-3" or an unknown "--x" is taken as the value.
      if (i + 1 >= args.size() || find_option(spec, args[i + 1].substr(0, args[i + 1].find('='))))
        return "option '" + name + "' needs a value " + option->value;
      value = args[++i];
      // After a FEN option no words are reserved (after = 0), so the two counters are taken
      // whenever both are present.
      if (option->fen) {
        const size_t n = fen_length(args, i, 0);
        for (size_t j = 1; j < n; ++j) value += " " + args[i + j];
        // This leaves i on the last field consumed; the loop's ++i then steps past it.
        i += n - 1;
      }
    }
    out->options_.emplace_back(name, value);
  }
  size_t at = 0;
  for (size_t k = 0; k < spec.words.size(); ++k) {
    const WordSpec& w = spec.words[k];
    if (at >= plain.size()) {
      // Only the spec's last word may be left out. An optional flag on an earlier word has no
      // effect here.
      if (w.optional && k + 1 == spec.words.size()) break;
      return std::string("missing ") + w.name;
    }
    size_t n = 1;
    // The words still to come in the spec are reserved, so a FEN does not swallow them.
    if (w.kind == WordKind::Fen) n = fen_length(plain, at, spec.words.size() - k - 1);
    std::string joined;
    for (size_t j = at; j < at + n; ++j) joined += (joined.empty() ? "" : " ") + plain[j];
    out->words_.push_back(joined);
    at += n;
  }
  if (at < plain.size()) return "unexpected word '" + plain[at] + "'";
  return "";
}

bool asks_for_help(const Args& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

void print_command_help(const CommandSpec& spec) {
  if (spec.subcommands.empty()) {
    std::printf("usage: chesstool %s\n", spec.usage);
  } else {
    const char* lead = "usage:";
    for (const CommandSpec& sub : spec.subcommands) {
      // The first line is led by "usage:", the others by six blanks, so all the usages line up.
      std::printf("%-6s chesstool %s\n", lead, sub.usage);
      lead = "";
    }
  }
  std::printf("  %s\nexample: chesstool %s\n", spec.summary, spec.example);
}

int usage_error(const ParsedArgs& args, const std::string& message) {
  std::fprintf(stderr, "chesstool %s: %s\n(chesstool %s --help shows the usage)\n",
               args.spec().name, message.c_str(), args.spec().name);
  return kExitUsage;
}

int input_error(const ParsedArgs& args, const std::string& message) {
  std::fprintf(stderr, "chesstool %s: %s\n", args.spec().name, message.c_str());
  return kExitBadInput;
}

bool parse_int(const std::string& text, long lo, long hi, long* out) {
  // Leading whitespace is refused here because strtol would skip it.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  // errno is cleared so that an ERANGE left by an earlier call cannot fail this one.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parse_number(const std::string& text, double lo, double hi, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // No errno check is made here: overflow to infinity, and NaN, fail the isfinite test instead.
  if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parse_megabytes(const std::string& text, double max_mb, int32_t* bytes) {
  double mb = 0;
  if (!parse_number(text, 0, max_mb, &mb)) return false;
  *bytes = static_cast<int32_t>(mb * 1024 * 1024);
  return true;
}

}  // namespace tool
