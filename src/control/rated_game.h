// Rated games: the question before one, the settings a rated game plays with and their
// restoration, adjourning and giving up, the results and the performance rating.
#pragma once

#include <cstdint>

constexpr const char* kRatedStyleFile = "TEMP.STY";

enum PerformanceKind : int {
  kPerformanceWin = 1,
  kPerformanceLoss = 2,
  kPerformanceDraw = 3,
  kPerformanceTakeBackLoss = 4,  // the provisional loss of a rated game's start
};

// The adjourned game to resume (DATAFILE\CHESS1.BIN), or null.
extern const char* adjourned_game_name;

// Menu command 13: the questions; verb 51 (start the rated game) or 0 when declined.
int ask_rated_game();
// The settings of a rated game (the user's are kept to be restored).
void start_rated_game();
void restore_after_rated_game();
// During a rated game (quit, new game...): 3 done (given up or adjourned), 0 cancelled.
int leave_rated_game();
// Every game end and quit: counts the result in the profile; after a rated game offers the
// performance rating as strength.
void end_rated_game();
// Adds a result to the performance rating and saves the profile.
void update_performance_rating(int kind);
// The provisional loss of a rated game's start, with the opponent rating it charges kept for
// its take-back (provisional_loss_rating, 0 when none was charged in this run).
void charge_provisional_loss();
extern int32_t provisional_loss_rating;
// The colour the user plays in a new rated game (0 White, 1 Black): White when bit 0 of the
// rated-game count is set. The provisional loss counted before the game makes it alternate.
int rated_game_human_colour();
// sum / count, 1000 without games.
int32_t performance_rating();

// The kind of the side to move that the settings block of the last loaded game recorded
// (1 human, 0 computer); the controller gives it to the side to move of a resumed rated game.
extern uint8_t loaded_side_kind;
// The play settings and strength written with and read from a saved game's settings block.
void install_gam_settings_link();
