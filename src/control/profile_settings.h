// Settings that a player profile carries and that no other module keeps yet. The modules that
// use them read them here. (The controller keeps the playing mode in its flags, the turns the
// draw setting.)
#pragma once

#include <cstdint>

#include "control/profiles.h"

extern char profile_name[kProfileNameSize];  // the current profile's
extern int32_t strength_rating;   // the rating the engine plays at (internal scale)
extern uint8_t full_strength;
extern int32_t rating_scale;      // 0-3: the scale ratings are shown on
extern int32_t performance_sum;   // of the current profile
extern int32_t rated_game_count;
extern int32_t profile_results[6];

extern uint8_t animate_moves;
extern uint8_t show_coordinates;
extern uint8_t carry_until_target;
extern uint8_t analog_clocks;
extern uint8_t book_mode;         // bits of the opening book's use
extern uint8_t books_used;
extern uint8_t book_order;
extern char user_book_path[kProfilePathSize];
extern uint8_t book_variety;
// The controller's flag: the computer neither resigns nor claims draws.
extern uint8_t& play_to_the_end;
extern uint8_t sound_on;
extern uint8_t threat_warning_on;
extern char piece_set_path_2d[kProfilePathSize];
extern char piece_set_path_3d[kProfilePathSize];
extern uint8_t search_view_kind;
extern uint8_t graph_kind;
extern uint8_t menu_help_on;
extern uint8_t blink_moves;
// The two human players' names (both take the profile's name or message 19 + "1"/"2").
extern char human_player_name[2][kProfileNameSize];
