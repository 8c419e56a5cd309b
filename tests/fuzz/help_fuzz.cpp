// Fuzz target of the help reader: arbitrary bytes as a help file, prepared, wrapped and drawn
// page by page on the headless board screen, scrolled both ways, its links followed and the text
// printed. No line may be drawn past the window, no link recorded beyond the table or outside the
// text area, and nothing may read out of bounds, loop or crash. Run by the seeded mutation loop
// (fuzz_help_loop ITERATIONS SEED_FILE...).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/headless_links.h"
#include "support/ui_harness.h"
#include "ui/help_text.h"
#include "ui/help_viewer.h"

namespace {

constexpr int kPages = 6;

void check_links() {
  if (help_link_count < 0 || help_link_count > kHelpLinkCount) std::abort();
  for (int i = 0; i < help_link_count; ++i)
    if (help_links[i].x1 < kHelpTextX || help_links[i].x2 > kHelpTextRight + 1) std::abort();
}

void walk(int32_t position) {
  for (int page = 0; page < kPages && position != kHelpNoPosition; ++page) {
    const bool ended = RenderHelpPage(position);
    check_links();
    if (ended) break;
    position = ScrollHelp(position, kHelpLines);
  }
  ScrollHelp(position, -3 * kHelpLines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool screen = [] {
    install_headless_links();
    InstallUiTestServices();
    StartBoardScreen();
    return true;
  }();
  (void)screen;
  LoadHelpBytes(std::string(reinterpret_cast<const char*>(data), size));
  PrepareHelpText();
  WrapHelpText();
  walk(0);
  const int links = help_link_count;
  HelpLink followed[kHelpLinkCount];
  std::copy(help_links, help_links + links, followed);
  for (int i = 0; i < links && i < 4; ++i) walk(HelpAnchorPosition(followed[i].anchor));
  for (int32_t anchor : help_anchors)
    if (anchor != kHelpNoPosition && (anchor < 0 || anchor > int32_t(help_text.size()))) std::abort();
  HelpPrintText();
  FreeHelpText();
  return 0;
}
