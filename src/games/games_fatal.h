// Internal inconsistencies of the game-record code stop the program. The start-up code
// connects this to the program's fatal-error routine; until then the message goes to stderr
// and the process ends.
#pragma once

using GamesFatalHandler = void (*)(const char* message);

// The handler must not return; if it does the process is aborted.
void set_games_fatal_handler(GamesFatalHandler handler);
[[noreturn]] void games_fatal(const char* message);
