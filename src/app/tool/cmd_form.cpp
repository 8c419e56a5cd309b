// chesstool form N [--lang L] --out F.png: form N of DATAFILE\L.rsc (eng, ger, fre or spa;
// eng when not given) drawn over the main screen.
// chesstool alert TEXT [--second TEXT] [--kind K] --out F.png: an alert box over it.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/tool.h"
#include "platform/platform.h"
#include "system/data_file_paths.h"
#include "ui/alert_box.h"
#include "ui/form_loop.h"
#include "ui/resources.h"

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr long kMaxCode = 255;  // form numbers and alert kinds are bytes

// A byte given in decimal or as 0x.. (alert kinds are flag bits, easier read in hex).
bool parse_byte(const std::string& text, int* out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (*end || errno == ERANGE || v > kMaxCode) return false;
  *out = static_cast<int>(v);
  return true;
}

// The main screen with the start position, for the command's picture.
int main_screen(const tool::ParsedArgs& args) {
  // A board screen spec under this command's name, so that its messages name the command.
  static tool::CommandSpec board{.name = "", .usage = "", .summary = "",
                                 .words = {{"FEN", tool::WordKind::Fen}},
                                 .options = kBoardScreenOptions, .example = ""};
  board.name = args.spec().name;
  tool::ParsedArgs parsed;
  const std::string error = tool::parse_args(board, {kStartFen, "--view-mode", "1"}, &parsed);
  if (!error.empty()) return tool::input_error(args, error);
  return ShowBoardScreenFromArgs(parsed, platform::Backend::Headless);
}

int write_picture(const tool::ParsedArgs& args, const std::string& out) {
  if (platform::headless::write_png(out)) return tool::kExitDone;
  return tool::input_error(args, "cannot write " + out);
}

int Form(const tool::ParsedArgs& args) {
  int form = 0;
  if (!parse_byte(args.word(0), &form))
    return tool::usage_error(args,
                             "N must be a form number from 0 to 255, not '" + args.word(0) + "'");
  if (!args.has("--out")) return tool::usage_error(args, "missing --out FILE.png");
  // Only the four language codes name a file: the option never becomes a path of its own.
  const std::string lang = args.value("--lang", "eng");
  bool known = false;
  for (const char* code : kLanguageCodes) known = known || lang == code;
  if (!known) return tool::usage_error(args, "--lang must be eng, ger, fre or spa, not '" + lang + "'");
  const std::string resource_file = "DATAFILE\\" + lang + ".rsc";
  if (int rc = main_screen(args); rc != 0) return rc;
  if (load_resources(resource_file.c_str()) != 0)
    return tool::input_error(args, "cannot load " + resource_file);
  if (form >= form_count())
    return tool::usage_error(args, resource_file + " has forms 0 to " +
                                       std::to_string(form_count() - 1) + ", not " +
                                       std::to_string(form));
  open_form_without_loop(form);
  return write_picture(args, args.value("--out"));
}

int Alert(const tool::ParsedArgs& args) {
  int kind = 0;
  if (!parse_byte(args.value("--kind", "0"), &kind))
    return tool::usage_error(args, "--kind must be a number from 0 to 255, not '" +
                                       args.value("--kind") + "'");
  if (!args.has("--out")) return tool::usage_error(args, "missing --out FILE.png");
  if (int rc = main_screen(args); rc != 0) return rc;
  const std::string second = args.value("--second");
  // The box is drawn and left on the screen for the picture.
  AlertBox(uint8_t((kind & ~alert_flags::kClose) | alert_flags::kStayOpen), args.word(0).c_str(),
           args.has("--second") ? second.c_str() : nullptr);
  return write_picture(args, args.value("--out"));
}

}  // namespace

CHESSTOOL_COMMAND({.name = "form",
                   .usage = "form N [--lang L] --out FILE.png",
                   .summary = "draws form N of DATAFILE\\L.rsc (L: eng, the default, ger, fre or "
                              "spa) over the main screen headless and writes the picture as PNG",
                   .words = {{"N"}},
                   .options = {{"--lang", "L"}, {"--out", "FILE.png"}},
                   .example = "form 0 --out form.png",
                   .run = Form,
                   .draws = true});
CHESSTOOL_COMMAND({.name = "alert",
                   .usage = "alert TEXT [--second TEXT] [--kind K] --out FILE.png",
                   .summary = "draws an alert box with TEXT (and a second line) over the main "
                              "screen headless and writes the picture as PNG; K is the box's "
                              "kind, 0 to 255 or 0x00 to 0xFF",
                   .words = {{"TEXT"}},
                   .options = {{"--second", "TEXT"}, {"--kind", "K"}, {"--out", "FILE.png"}},
                   .example = "alert 'The game was saved.' --kind 0x41 --out alert.png",
                   .run = Alert,
                   .draws = true});
