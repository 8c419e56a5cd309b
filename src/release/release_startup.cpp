#include "release/release_startup.h"

#include "system/program_exit.h"
#include "system/program_settings.h"

namespace {

void call(void (*entry)()) {
  if (entry) entry();
}

}  // namespace

ReleaseMedia& release_media() {
  static ReleaseMedia media;
  return media;
}

void run_title_sequence() {
  if (command_line_options & kOptionNoTitles) return;
  call(release_media().play_title_sequence);
}

void run_closing_sequence() {
  if (fatal_message || (command_line_options & kOptionNoTitles)) return;
  call(release_media().play_closing_sequence);
}
