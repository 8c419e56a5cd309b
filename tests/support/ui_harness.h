// Test support for the screen and board code: the headless screen with the built game
// directory, fatal errors turned into exceptions, the captured log and alerts, framebuffer
// hashes and temporary directories.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

struct UiFatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct AlertRecord {
  int message;
  std::string text1, text2;
};

// Fatal errors throw UiFatal; log lines and alerts are recorded.
void InstallUiTestServices();
std::vector<std::string>& CapturedLog();
std::vector<AlertRecord>& CapturedAlerts();

// Starts the headless platform with `home` as the game directory (piece sets in PIECES).
void UseHeadlessScreen(const std::filesystem::path& home);
// The built game directory (build/home).
std::filesystem::path BuiltHome();
// The board screen as the board tests draw it: the built home, view mode 1, orientation 2, the
// marble set on a textured board, graphics started.
void StartBoardScreen();

// A FEN placement field as the board view's squares (kNoPiece where empty); the string may go on
// past the placement (a whole FEN).
void FenPlacementSquares(const std::string& fen, uint8_t squares[64]);

// FNV-1a over the 640 x 480 pixels and the 768 palette bytes of the DAC.
uint64_t ScreenHash();
bool WriteScreenPng(const std::filesystem::path& path);

