/*
 * Runs the title film at start-up and the closing film at exit through the entries of one shared
 * ReleaseMedia table. The table starts out holding the CD players.
 */
#include "release/release_startup.h"

#include "release/animation.h"
#include "system/data_file_paths.h"
#include "system/program_exit.h"
#include "system/program_settings.h"

namespace {

void call(void (*entry)()) {
  if (entry) entry();
}

}  // namespace

void play_title_from_cd() { play_title_sequence(cd_drive, cd_root); }
void play_closing_from_cd() { play_closing_sequence(cd_drive, cd_root); }

// A function-local static, so there is one table for the whole program, built on first use.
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
