// Single games saved by the Chessmaster 4000 program: its binary saved games (.CMG, known by
// their banner) and its text game files with dot directives (.GAM files without our magic).
// Both readers build the game aside, check its start position and every move (castling only
// with the right) and replace the current game only when it replays.
#pragma once

#include <cstddef>

constexpr const char kCmgBanner[] = "The Chessmaster 4000 Turbo";
constexpr size_t kCmgBannerSize = sizeof kCmgBanner - 1;  // 26
// Offsets of the binary saved game.
constexpr size_t kCmgWhiteName = 114;
constexpr size_t kCmgBlackName = 147;
constexpr size_t kCmgSideByte = 383;   // bit 5: Black to move in the start position
constexpr size_t kCmgBoard = 384;      // 64 squares, a8 ... h8, a7, ..., h1
constexpr size_t kCmgMoves = 452;
constexpr unsigned kCmgTaggedLayout = 88;  // the last 16-bit word of a tagged file
constexpr unsigned kCmgVariationStart = 0xFFFF;
constexpr unsigned kCmgVariationEnd = 0xFFFE;

// 1 when the file opens and begins with the banner.
int is_foreign_saved_game(const char* path);
// 28 loaded (the controller rebuilds the position), 2 not loaded (new game).
int read_foreign_saved_game(const char* path);
// 28 loaded, 2 not loaded, 0 the file cannot be opened.
int read_dot_text_game(const char* path);
