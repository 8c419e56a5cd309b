// chesstool view FEN --view-mode M [--orientation O] [--plain] [--set FILE]
// Shows the board screen of a position in a window until a key is pressed or the window closes.
#include <cstdio>

#include "app/tool/board_screen.h"
#include "app/tool/tool.h"
#include "platform/platform.h"

namespace {

int View(const tool::ParsedArgs& args) {
  if (int rc = ShowBoardScreenFromArgs(args, platform::Backend::Sdl); rc != 0) return rc;
  platform::present();
  while (!platform::quit_requested() && !platform::key_available()) platform::sleep_ms(20);
  return tool::kExitDone;
}

}  // namespace

CHESSTOOL_COMMAND({.name = "view",
                   .usage = "view FEN --view-mode M [--orientation O] [--plain] [--set FILE]",
                   .summary = "shows the board screen of a position in a window until a key is "
                              "pressed or the window closes; without a display it stops with "
                              "\"no display\"",
                   .words = {{"FEN", tool::WordKind::Fen}},
                   .options = {{"--view-mode", "M"}, {"--orientation", "O"}, {"--plain"},
                               {"--set", "FILE"}},
                   .example = "view 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' "
                              "--view-mode 2",
                   .run = View,
                   .draws = true});
