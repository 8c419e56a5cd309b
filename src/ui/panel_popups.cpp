/*
 * Builds the panels' pick-list pop-ups and carries out what is picked. Each list is packed into
 * one block of zero-terminated rows and shown through PopupPickList. Most rows are resource
 * messages. The notation and game-information pop-ups apply the choice themselves and redraw. The
 * other pop-ups return the chosen row to the caller. title_popup picks the pop-up for each panel's
 * title button. InstallPanelPopups connects title_popup, the alternatives pop-up and the
 * evaluation pop-up to the hook tables of the panels, the notation and the move list.
 */
#include "ui/panel_popups.h"

#include <algorithm>
#include <cstring>

#include "games/game_record.h"
#include "games/notation.h"
#include "system/build_config.h"
#include "ui/eval_table_panel.h"
#include "ui/layout.h"
#include "ui/move_list_panel.h"
#include "ui/notation_panel.h"
#include "ui/panel_format.h"
#include "ui/panels.h"
#include "ui/popup_list.h"
#include "ui/search_view.h"

namespace {

constexpr int kEvaluationTitle = 175;
constexpr int kFirstTermMessage = 109;
constexpr int kTermCount = 13;
constexpr int kFirstSearchKindMessage = 198;
constexpr int kMaterialMessage = 9;
constexpr int kFirstNotationMessage = 212;
constexpr int kNotationCount = 6;
constexpr int kGameInfoMessage = 129;
constexpr int kGameTextMessage = 128;
constexpr int kPointsKind = 1;
constexpr int kAttacksKind = 0;
constexpr int kScoreTextSize = 32;

// One row for each message number from first to first + count - 1, in that order.
PopupRows message_rows(int first, int count) {
  PopupRows rows;
  for (int m = first; m < first + count; ++m) rows.add(PanelMessage(m));
  return rows;
}

int pick(int x, int y, const PopupRows& rows) {
  return PopupPickList(x, y, rows.block(), rows.count(), 1, nullptr);
}

// Notation and game information apply the choice themselves and give 0. The others give the chosen
// row, or -1 when the pop-up is closed. In a release build the evaluation table gets no pop-up and
// gives 0.
int title_popup(int panel, int x, int y) {
  switch (panel) {
    case kPanelNotation: NotationPopup(x, y); return 0;
    case kPanelGameInfo: GameInfoPopup(x, y); return 0;
    case kPanelMaterial: return GraphKindPopup(x, y);
    case kPanelSearch: return SearchViewKindPopup(x, y);
    case kPanelEvalTable: return kBuild.release ? 0 : EvalTableKindPopup(x, y);
    default: return 0;
  }
}

}  // namespace

void PopupRows::add(const char* text) {
  // A null text still adds an empty row, so count_ always matches the number of strings in the
  // block.
  block_.append(text ? text : "");
  block_.push_back('\0');
  ++count_;
}

int MoveAlternativesPopup(int x, int y, int entry) {
  char texts[kMaxAlternatives][40];
  int entries[kMaxAlternatives];
  const int n = game_move_alternatives(texts, entries, entry, kMaxAlternatives);
  // No alternatives, or a failed lookup, shows nothing.
  if (n <= 0) return -1;
  // The rows in a buffer of 32 bytes a row, each cut to fit its place.
  char buffer[kMaxAlternatives * kAlternativeTextSize];
  char* p = buffer;
  for (int i = 0; i < n; ++i) {
    const size_t length = std::min(std::strlen(texts[i]), size_t(kAlternativeTextSize - 1));
    std::memcpy(p, texts[i], length);
    p[length] = 0;
    // Rows are packed end to end, each at most 31 characters plus its terminator, so 30 rows fit
    // the 960 bytes.
    p += length + 1;
  }
  const int row = PopupPickList(x, y, buffer, n, 1, nullptr);
  // The picked row indexes the parallel entries array, which was filled together with texts.
  return row < 0 ? -1 : entries[row];
}

void MoveEvaluationPopup(int index, int x, int y) {
  // With no records, or a negative index, no pop-up is shown.
  if (!move_list_source.records || index < 0) return;
  const MoveListRecord& record = move_list_source.records[index];
  PopupRows rows;
  rows.add(PanelMessage(kEvaluationTitle));
  for (int i = 0; i < kTermCount; ++i) {
    char score[kScoreTextSize];
    ScoreText(score, record.terms[i]);
    // Each row is the term's name, a blank and its score text, for example "+0.50".
    const std::string row = std::string(PanelMessage(kFirstTermMessage + i)) + " " + score;
    rows.add(row.c_str());
  }
  // The pop-up's y is clamped to at most 208. Its result is not used.
  PopupPickList(x, std::min(y, kEvaluationPopupMaxY), rows.block(), rows.count(), 0, nullptr);
}

int SearchViewKindPopup(int x, int y) {
  return pick(x, y, message_rows(kFirstSearchKindMessage, kSearchViewKindCount));
}

int GraphKindPopup(int x, int y) {
  PopupRows rows;
  rows.add(PanelMessage(kMaterialMessage));
  for (int i = 0; i < kTermCount; ++i) rows.add(PanelMessage(kFirstTermMessage + i));
  // Row 0 is material and rows 1 to 13 are the terms. In non-release builds a "Line" row follows
  // as row 14.
  if constexpr (!kBuild.release) rows.add("Line");
  return pick(x, y, rows);
}

void NotationPopup(int x, int y) {
  const int row = pick(x, y, message_rows(kFirstNotationMessage, kNotationCount));
  // A cancel, or picking the notation already in use, changes nothing and skips the redraw.
  if (row < 0 || row == notation_type) return;
  notation_type = uint8_t(row);
  RedrawMovePanels();
}

void GameInfoPopup(int x, int y) {
  PopupRows rows;
  rows.add(PanelMessage(kGameInfoMessage));
  rows.add(PanelMessage(kGameTextMessage));
  const int row = pick(x, y, rows);
  if (row < 0) return;
  // Row 0 shows the game information and row 1 shows the text. The panel is redrawn with its
  // title.
  info_panel_text_mode = uint8_t(row);
  RedrawPanels(PanelBit(kPanelGameInfo), 1);
}

int EvalTableKindPopup(int x, int y) {
  PopupRows rows;
  rows.add("Show Points");
  rows.add("Show Attacks");
  const int row = pick(x, y, rows);
  if (row < 0) return -1;
  // The row order is the reverse of the kind values: row 0 gives 1 (points) and row 1 gives 0
  // (attacks).
  return row == 0 ? kPointsKind : kAttacksKind;
}

void InstallPanelPopups() {
  panel_hooks.title_popup = title_popup;
  // Adapts the hook's (entry, x, y) argument order to MoveAlternativesPopup's (x, y, entry).
  notation_hooks.alternatives_popup = [](int entry, int x, int y) {
    return MoveAlternativesPopup(x, y, entry);
  };
  move_list_source.evaluation_popup = MoveEvaluationPopup;
}
