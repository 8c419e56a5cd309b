// chesstool view FEN --view-mode M [--orientation O] [--plain] [--set FILE]
// Shows the board screen of a position in a window until a key is pressed or the window closes.
#include <cstdio>

#include "app/tool/board_screen.h"
#include "app/tool/tool.h"
#include "platform/platform.h"

namespace {

int View(const tool::Args& args) {
  if (int rc = ShowBoardScreenFromArgs(args, "view", platform::Backend::Sdl); rc != 0) return rc;
  platform::present();
  while (!platform::quit_requested() && !platform::key_available()) platform::sleep_ms(20);
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("view", "view FEN --view-mode M [--orientation O] [--plain] [--set FILE]", View);
