// The help viewer: a help or presentation text in a fixed modal window over the screen, paged
// with the keys, the mouse and its links; Back walks the links followed, Print sends the text
// without markup to the printer.
#pragma once

#include <cstdint>

// Window geometry (screen pixels).
constexpr int kHelpTextX = 81;
constexpr int kHelpTextRight = 559;
constexpr int kHelpTextTop = 48;
constexpr int kHelpTextBottom = 432;
constexpr int kHelpLines = 24;
constexpr int kHelpLineHeight = 16;

// Shows the file at `path`; nothing happens when it cannot be read.
void ShowHelpFile(const char* path);

// The steps ShowHelpFile takes (and tests draw with).
void OpenHelpWindow();
void HelpViewerLoop(int32_t start);
// Draws the page from `position`; true when the topic ended on it.
bool RenderHelpPage(int32_t position);
// Draws one line; the position of its end, or -1 at the topic's or the text's end.
int32_t RenderHelpLine(int x, int y, int32_t position);
// Draws a run in the current style, at most `limit` pixels wide; its width.
int DrawHelpRun(int x, int y, const char* text, int limit);
void PrintHelpText();

// Called with the position of every page the viewer draws (tests follow the session with it).
extern void (*help_page_hook)(int32_t position);
