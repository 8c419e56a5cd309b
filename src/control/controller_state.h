// The controller's game state that modules below the controller read: the state of the game
// (the game clock counts only while it is 0) and whether a rated game is being played. The
// main controller owns and sets them.
#pragma once

#include <atomic>
#include <cstdint>

enum GameState : uint8_t {
  kGamePlaying = 0,
  kGameCheckmate = 1,
  kGameStalemate = 2,
  kGameDrawAgreed = 3,
  kGameFiftyMoves = 4,
  kGameRepetition = 5,
  kGameDrawClaimable = 6,
  kGameComputerResigned = 7,
  kGameResignedOrAdjourned = 8,
  kGameLostOnTime = 9,
  kGameRecordFull = 10,
};

// Atomic because the game-clock tick handler reads it on the timer thread.
extern std::atomic<uint8_t> game_state;
// The rated-game flag of the controller's flags: the game clocks never pause in a rated game.
extern uint8_t rated_game;
