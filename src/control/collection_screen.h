// The database screen: the list of the open collection beside the board, run in its own loop on
// the input poll's verbs until a verb leaves it; the main game is kept aside while it runs and
// comes back when it closes.
#pragma once

#include "control/controller.h"

struct GameRecord;

// Verbs of the screen (the database menu's commands and the list give them).
constexpr ActionVerb kVerbBookFromCollection = 32, kVerbPlayerBook = 33, kVerbShowSelected = 36,
                     kVerbGoToGame = 40, kVerbSearch = 41, kVerbSort = 42, kVerbAddGame = 44,
                     kVerbTakeGame = 45, kVerbShowMarked = 46, kVerbUnmarkAll = 47,
                     kVerbInvertMarks = 48, kVerbListChanged = 49, kVerbOpenCollection = 50,
                     kVerbImportPgn = 54, kVerbNewCollection = 56;

// Runs the screen; the verb for the controller (0: rebuild the position, 5: quit).
ActionVerb collection_screen();

// Form 20, the game header: the players, the event and the result; false when the user cancels.
// Without `always` a game whose players are both named keeps its header without the form.
bool edit_game_header(GameRecord* game, bool always);

// A key the input poll hands the screen: 36 when the selection moved.
int collection_list_key(int key);

// Puts the screen behind the controller, the database menu's commands, the list panel and the
// database layer's dialogs.
void install_collection_screen();
