/*
 * Keeps one static table of main and database menu commands whose features are built elsewhere,
 * and runs them through it. An installer finds its entry with find_later_feature and writes its
 * routine into run; until then run_later_feature shows the not-in-this-version message naming the
 * feature.
 */
#include "control/later_features.h"

#include <iterator>

#include "control/control_ui.h"

namespace {

constexpr int kAlertInfo = 4;

constexpr const char* kCollections = "Game collections";
constexpr const char* kBook = "Opening book";
constexpr const char* kSuites = "Test suites";
constexpr const char* kMateDialog = "Mate finder";

// Several items share one feature text, so the message names the feature, not the command.
LaterFeature g_table[] = {
    {CommandBar::kMain, 16, kCollections, nullptr},
    {CommandBar::kMain, 116, kBook, nullptr},
    {CommandBar::kMain, 117, kBook, nullptr},
    {CommandBar::kMain, 119, kMateDialog, nullptr},
    {CommandBar::kMain, 123, kSuites, nullptr},
    {CommandBar::kMain, 124, kSuites, nullptr},
    {CommandBar::kMain, 125, kSuites, nullptr},
    {CommandBar::kMain, 126, kSuites, nullptr},
    {CommandBar::kMain, 127, kSuites, nullptr},
    {CommandBar::kDatabase, 3, kCollections, nullptr},
    {CommandBar::kDatabase, 4, kCollections, nullptr},
    {CommandBar::kDatabase, 5, kCollections, nullptr},
    {CommandBar::kDatabase, 6, kCollections, nullptr},
    {CommandBar::kDatabase, 7, kCollections, nullptr},
    {CommandBar::kDatabase, 8, kCollections, nullptr},
    {CommandBar::kDatabase, 10, kCollections, nullptr},
    {CommandBar::kDatabase, 11, kCollections, nullptr},
};

}  // namespace

LaterFeature* later_features(int* count) {
  *count = static_cast<int>(std::size(g_table));
  return g_table;
}

// Returns the first matching entry as a writable pointer, so an installer can set run on it.
LaterFeature* find_later_feature(CommandBar bar, int item) {
  for (LaterFeature& f : g_table)
    if (f.bar == bar && f.item == item) return &f;
  return nullptr;
}

int run_later_feature(const LaterFeature& entry) {
  if (entry.run) return entry.run(entry.item);
  alert_message(kMsgNotInThisVersion, kAlertInfo, entry.feature);
  return 0;
}
