// The clocks panel: the clock texts, the player names, analog faces with their lamps or
// digital texts, and the running clock carried on the pointer with digital clocks.
#pragma once

#include <cstdint>

struct Image;

constexpr int kClockTextSize = 16;
constexpr int kPlayerNameSize = 26;

extern uint8_t analog_clocks;  // 1 analog faces, 0 digital texts
extern uint8_t lamp_states[2];
extern char white_clock_text[kClockTextSize], black_clock_text[kClockTextSize];
extern char white_time_left_text[kClockTextSize], black_time_left_text[kClockTextSize];
extern int32_t shown_white_ticks, shown_black_ticks;
extern char white_name[kPlayerNameSize], black_name[kPlayerNameSize];
extern char game_caption[128];

// What the clocks read from game control. Null entries: a human plays both sides, playing mode
// 1 (no time left shown), the game is not at its start, no carried clock.
struct ClockSources {
  int (*player_kind)(int side);          // 0 computer, 1 human, 2 linked program
  const char* (*human_name)(int side);
  const char* (*link_name)();
  int (*playing_mode)();
  int32_t (*game_time_ticks)();          // the whole game's time (playing mode 0)
  void (*time_left_text)(char* out, int size, int side, uint32_t used);
  bool (*game_at_start)();               // no move played, no suite or search running
  bool (*setup_mode)();
  // The running clock as the carried pointer image (pointer shape 9); null resets the arrow.
  void (*carry_clock)(const Image* image);
};
extern ClockSources clock_sources;

void UpdatePlayerNames(bool redraw);
void UpdateClocks(bool force);
// The panel as RedrawPanels draws it: analog faces and lamp in the 2D modes with analog clocks,
// otherwise digital texts (also in the 3D mode, where only the carried clock shows).
void DrawClocksPanel(int titles);
void DrawAnalogClocks(int titles);
void DrawClockFace(int32_t ticks, int x);
void BlinkClockLamp(bool both);
void DrawDigitalClocks(int titles);
// Forgets what was drawn, so the next redraw draws every character.
void ResetClockPanel();
