#include "games/game_links.h"

namespace {
GameLinks g_links;
}

void set_game_links(const GameLinks& links) { g_links = links; }
const GameLinks& game_links() { return g_links; }
