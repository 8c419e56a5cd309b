// chesstool form N --out F.png: form N of DATAFILE\eng.rsc drawn over the main screen.
// chesstool alert "text" [--second "text"] [--kind K] --out F.png: an alert box over it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tool/board_screen.h"
#include "app/tool/tool.h"
#include "platform/platform.h"
#include "ui/alert_box.h"
#include "ui/form_loop.h"
#include "ui/resources.h"

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kResourceFile = "DATAFILE\\eng.rsc";

bool parse_number(const std::string& text, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

int main_screen(const char* command) {
  const tool::Args board{kStartFen, "--view-mode", "1"};
  return ShowBoardScreenFromArgs(board, command, platform::Backend::Headless);
}

int write_picture(const std::string& out, const char* command) {
  if (platform::headless::write_png(out)) return 0;
  std::fprintf(stderr, "chesstool %s: cannot write %s\n", command, out.c_str());
  return 1;
}

int Form(const tool::Args& args) {
  const tool::Args pos = tool::positional(args, {"--out"});
  const std::string out = tool::option_value(args, "--out");
  int form = 0;
  if (pos.size() != 1 || out.empty() || !parse_number(pos[0], 0, 255, &form)) {
    std::fprintf(stderr, "usage: chesstool form N --out FILE.png\n");
    return 2;
  }
  if (int rc = main_screen("form"); rc != 0) return rc;
  if (load_resources(kResourceFile) != 0) {
    std::fprintf(stderr, "chesstool form: cannot load %s\n", kResourceFile);
    return 1;
  }
  if (form >= form_count()) {
    std::fprintf(stderr, "chesstool form: %s has forms 0 to %d\n", kResourceFile, form_count() - 1);
    return 2;
  }
  open_form_without_loop(form);
  return write_picture(out, "form");
}

int Alert(const tool::Args& args) {
  const tool::Args pos = tool::positional(args, {"--out", "--kind", "--second"});
  const std::string out = tool::option_value(args, "--out");
  int kind = 0;
  if (pos.size() != 1 || out.empty() || !parse_number(tool::option_value(args, "--kind", "0"), 0, 255, &kind)) {
    std::fprintf(stderr, "usage: chesstool alert TEXT [--second TEXT] [--kind K] --out FILE.png\n");
    return 2;
  }
  if (int rc = main_screen("alert"); rc != 0) return rc;
  const std::string second = tool::option_value(args, "--second");
  const bool with_second = tool::has_flag(args, "--second");
  // The box is drawn and left on the screen for the picture.
  AlertBox(uint8_t((kind & ~alert_flags::kClose) | alert_flags::kStayOpen), pos[0].c_str(),
           with_second ? second.c_str() : nullptr);
  return write_picture(out, "alert");
}

}  // namespace

CHESSTOOL_COMMAND("form", "form N --out FILE.png", Form);
CHESSTOOL_COMMAND("alert", "alert TEXT [--second TEXT] [--kind K] --out FILE.png", Alert);
