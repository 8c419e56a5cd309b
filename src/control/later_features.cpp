#include "control/later_features.h"

#include <iterator>

#include "control/control_ui.h"

namespace {

constexpr int kAlertInfo = 4;

constexpr const char* kCollections = "Game collections";
constexpr const char* kBook = "Opening book";
constexpr const char* kSetup = "Set-up mode";
constexpr const char* kLinks = "Outside links";
constexpr const char* kHelp = "Help";
constexpr const char* kSettings = "Settings dialogs";
constexpr const char* k3d = "3D board";
constexpr const char* kStyles = "Style editor";
constexpr const char* kSuites = "Test suites";
constexpr const char* kMateDialog = "Mate finder";

LaterFeature g_table[] = {
    {MenuBar::kMain, 16, kCollections, nullptr},
    {MenuBar::kMain, 116, kBook, nullptr},
    {MenuBar::kMain, 117, kBook, nullptr},
    {MenuBar::kMain, 56, kSetup, nullptr},
    {MenuBar::kMain, 96, kLinks, nullptr},
    {MenuBar::kMain, 97, kLinks, nullptr},
    {MenuBar::kMain, 98, kLinks, nullptr},
    {MenuBar::kMain, 99, kLinks, nullptr},
    {MenuBar::kMain, 133, kHelp, nullptr},
    {MenuBar::kMain, 134, kHelp, nullptr},
    {MenuBar::kMain, 20, kSettings, nullptr},   // new game with the game-time form
    {MenuBar::kMain, 32, kSettings, nullptr},   // odds
    {MenuBar::kMain, 42, kSettings, nullptr},   // palette
    {MenuBar::kMain, 58, kSettings, nullptr},   // game time
    {MenuBar::kMain, 60, kSettings, nullptr},   // average per move
    {MenuBar::kMain, 61, kSettings, nullptr},   // tournament
    {MenuBar::kMain, 63, kSettings, nullptr},   // exact per move
    {MenuBar::kMain, 64, kSettings, nullptr},   // clock options
    {MenuBar::kMain, 83, kSettings, nullptr},   // hash size
    {MenuBar::kMain, 84, kSettings, nullptr},   // pawn hash
    {MenuBar::kMain, 113, kSettings, nullptr},  // form 13
    {MenuBar::kMain, 118, kSettings, nullptr},  // hint
    {MenuBar::kMain, 128, kSettings, nullptr},  // test-position file
    {MenuBar::kMain, 135, kSettings, nullptr},  // about
    {MenuBar::kMain, 67, kStyles, nullptr},
    {MenuBar::kMain, 68, kStyles, nullptr},
    {MenuBar::kMain, 119, kMateDialog, nullptr},
    {MenuBar::kMain, 123, kSuites, nullptr},
    {MenuBar::kMain, 124, kSuites, nullptr},
    {MenuBar::kMain, 125, kSuites, nullptr},
    {MenuBar::kMain, 126, kSuites, nullptr},
    {MenuBar::kMain, 127, kSuites, nullptr},
    {MenuBar::kMain, 22, k3d, nullptr},
    {MenuBar::kMain, 33, k3d, nullptr},
    {MenuBar::kDatabase, 3, kCollections, nullptr},
    {MenuBar::kDatabase, 4, kCollections, nullptr},
    {MenuBar::kDatabase, 5, kCollections, nullptr},
    {MenuBar::kDatabase, 6, kCollections, nullptr},
    {MenuBar::kDatabase, 7, kCollections, nullptr},
    {MenuBar::kDatabase, 8, kCollections, nullptr},
    {MenuBar::kDatabase, 10, kCollections, nullptr},
    {MenuBar::kDatabase, 11, kCollections, nullptr},
    {MenuBar::kDatabase, 20, kSettings, nullptr},
    {MenuBar::kDatabase, 39, kHelp, nullptr},
    {MenuBar::kDatabase, 40, kHelp, nullptr},
};

}  // namespace

LaterFeature* later_features(int* count) {
  *count = static_cast<int>(std::size(g_table));
  return g_table;
}

LaterFeature* find_later_feature(MenuBar bar, int item) {
  for (LaterFeature& f : g_table)
    if (f.bar == bar && f.item == item) return &f;
  return nullptr;
}

int run_later_feature(const LaterFeature& entry) {
  if (entry.run) return entry.run(entry.item);
  alert_message(kMsgNotInThisVersion, kAlertInfo, entry.feature);
  return 0;
}
