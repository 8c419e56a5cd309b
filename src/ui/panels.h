// The information panels' shared frame: title strips and title buttons, the background, the
// hit test and click dispatch of the main screen, and RedrawPanels in its fixed order. Also the
// text panel, which shows and edits the comment of the current move.
#pragma once

#include <cstdint>

#include "engine/move.h"
#include "ui/layout.h"
#include "ui/rect.h"

constexpr int kTitleStripRows = 24;
constexpr PanelBits kAllPanels = 0xFFFF;
constexpr PanelBits kMovePanels = 0x104;
constexpr PanelBits kInfoPanels = 0x90;
constexpr int kPanelSetupPalette = -1;
constexpr int kPanelNone = -2;
constexpr int kCommentBufferSize = 10240;

// 1 when the panel has a title button (opening its pop-up menu).
extern uint8_t panel_title_button[kPanelCount];
// 1: the game information panel shows panel_message instead of the game information.
extern uint8_t info_panel_text_mode;

// What the frame reaches in the parts of the program built elsewhere. Every entry may be null:
// the click or drawing it stands for then does nothing.
struct PanelHooks {
  bool (*setup_mode)();
  // The side to move is played by a program over the shared-directory link.
  bool (*remote_to_move)();
  int (*board_click)(Move* move, int x, int y);
  void (*board_right_click)(int x, int y);
  int (*setup_palette_click)(int x, int y);
  // The pop-up menu of a panel's title button; its result is the click's result.
  int (*title_popup)(int panel, int x, int y);
  // The move list's title: the opening pop-up; 1 with the move chosen, else 0.
  int (*opening_popup)(Move* move, int x, int y);
  void (*draw_search_view)(int titles);
  int (*search_view_click)(int x, int y);
  void (*draw_game_list)(int titles);
  int (*game_list_click)(int x, int y);
};
extern PanelHooks panel_hooks;

// The rectangle of a panel in the current layout (all zero when the mode does not show it).
const Rect& PanelRect(int panel);
bool PanelShown(int panel);

int PanelAtPoint(int x, int y);
int HandlePanelClick(Move* move, int x, int y, unsigned buttons);
void RedrawPanels(PanelBits mask, int titles);
void RedrawMovePanels();
void RedrawInfoPanels();
void RepaintAll();

void DrawPanelTitle(int panel, const char* text);
// The title of a panel from its message number.
void DrawPanelTitleMessage(int panel, int message);
void DrawTitleButton(int panel, bool pressed);
bool TitleButtonHit(int x, int y, int panel);
void ClearPanelRect(const Rect& rect);
// A text in the panel colour over the background texture at (x, y), cut to `width` pixels.
void DrawPanelString(int x, int y, const char* text, int width);
// A resource message, or "" when there is none.
const char* PanelMessage(int message);

void ShowPanelText(const char* text);
void ShowInfoPanelText(const char* text);
void EditPanelText(int x, int y);
void EditInfoPanelText(int x, int y);

// Installs RedrawPanels, the clock update and the player names into ui_services.
void InstallPanels();
