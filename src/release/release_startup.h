// chess-cd: the films (each sequence with its sound) that start-up and exit run, from the disc
// that locating the CD data found (none without a disc: no films, silent). Tests put recorders
// in the table; an entry left empty is skipped.
#pragma once

void play_title_from_cd();
void play_closing_from_cd();

struct ReleaseMedia {
  void (*play_title_sequence)() = play_title_from_cd;      // before the game clock is hooked
  void (*play_closing_sequence)() = play_closing_from_cd;  // at exit, after the video mode is restored
};
ReleaseMedia& release_media();

// Start-up step 5: the title film unless "no_titles" was given.
void run_title_sequence();
// The exit routine's closing step: the closing film unless a fatal message is pending or
// "no_titles" was given.
void run_closing_sequence();
