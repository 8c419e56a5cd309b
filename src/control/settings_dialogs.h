// The settings forms: the clocks of the playing modes (whole game, average, exact, tournament,
// the bonus option), the two hash-table sizes and the odds. Each copies the settings into its
// form and copies them back only when the user confirms.
#pragma once

#include <cstdint>
#include <string>

// Times in the forms are six digits hhmmss ("%02d%02d%02d"; the template shows them as
// hh:mm:ss). A text typed with fewer digits is padded with zeros on the right, the way the
// template shows it ("1" reads as 10:00:00); anything but digits is skipped.
std::string format_hhmmss(int32_t seconds);
int32_t parse_hhmmss(const std::string& text);

// The clock forms. Each returns 1 when confirmed (the setting stored), else 0.
int game_time_dialog();     // form 36
int average_time_dialog();  // form 37
int exact_time_dialog();    // form 38
int tournament_dialog();    // form 39
// Form 75: the clock option and the bonus seconds; verb 3 when either changed (the clocks are
// rebuilt from the game), else 0.
int bonus_option_dialog();

// The hash-size forms 56 and 57. A changed main size, and every confirmed pawn-hash form, set
// hash_resize_pending; the controller reallocates both tables on its next pass.
extern uint8_t hash_resize_pending;
int hash_size_dialog();
int pawn_hash_size_dialog();

// Form 73: verb 2 (a new game with the pieces removed) when confirmed, 0 when cancelled. The
// pieces chosen are added to those already in odds_pieces.
int odds_dialog();

// The odds_pieces bits of the three check boxes.
constexpr uint32_t kOddsQueen = 1u << 30;                            // d8
constexpr uint32_t kOddsKnightBishop = (1u << 24) | (1u << 27);      // b8, f8
constexpr uint32_t kOddsCentrePawns = 0xFu << 18;                    // c7, d7, e7, f7

// The strength notice, at start-up and before each new game after the first: with the menu
// help on and the engine not at full strength, message 246 when the strength rating is below
// the rating the measured speed would reach.
void show_notice();

// Points the controller at hash_resize_pending and the notice.
void install_settings_dialogs();
