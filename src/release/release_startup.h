// chess-cd: the films (each sequence with its sound) that start-up and exit run. The film
// player fills the table; an entry left empty is skipped (the program then runs as without a
// CD-ROM: no films, silent).
#pragma once

struct ReleaseMedia {
  void (*play_title_sequence)() = nullptr;    // before the game clock is hooked
  void (*play_closing_sequence)() = nullptr;  // at exit, after the video mode is restored
};
ReleaseMedia& release_media();

// Start-up step 5: the title film unless "no_titles" was given.
void run_title_sequence();
// The exit routine's closing step: the closing film unless a fatal message is pending or
// "no_titles" was given.
void run_closing_sequence();
