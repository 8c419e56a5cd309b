#include "control/book_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <vector>

#include "control/control_ui.h"
#include "control/later_features.h"
#include "control/opening_book.h"
#include "control/profile_settings.h"
#include "games/book_file.h"
#include "games/game_record.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/position_record.h"
#include "platform/dos_files.h"
#include "ui/file_selector.h"
#include "ui/form_object.h"
#include "ui/resources.h"

namespace {

constexpr int kAlertInfo = 4;
constexpr uint32_t kNewBookKind = 1;
// A scratch name in the book's own directory, so that it can replace the book in one step.
std::string scratch_beside(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  const std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  return dir + dos::scratch_stem() + ".TMP";
}

// The main line of the game from its start, at most kBookGameMoves moves.
std::vector<PackedMove> game_main_line() {
  std::vector<PackedMove> moves;
  for (int e = game_entry_after(kNoEntry); e >= 0 && moves.size() < size_t{kBookGameMoves};
       e = game_entry_after(e))
    if (is_move_entry(current_game.moves[e])) moves.push_back(pack_move(current_game.moves[e]));
  return moves;
}

}  // namespace

int add_line_to_book_file(const std::string& path, const PackedMove* moves, int count,
                          uint16_t white_weight, uint16_t black_weight) {
  const std::string scratch = scratch_beside(path);
  dos::remove_file(scratch);
  if (dos::file_exists(path)) {
    // The book must open for update as it is; its copy takes the changes.
    if (!open_book(path, "r+b")) return 1;
    auto bytes = dos::read_all(path);
    if (!bytes) return 1;
    if (!dos::write_all(scratch, bytes->data(), bytes->size())) {
      dos::remove_file(scratch);
      return 5;
    }
  } else {
    const int created = create_start_book(scratch, kNewBookKind);
    if (created != 0) {
      dos::remove_file(scratch);
      return created == 1 ? 1 : 5;
    }
  }
  int result = 5;
  {
    auto book = open_book(scratch, "r+b");
    if (book) {
      result = add_book_line(*book, moves, count, white_weight, black_weight);
      if (result == 0 && !write_book_header(*book)) result = 5;
    }
  }
  if (result == 0 && !dos::replace_file(scratch, path)) result = 5;
  if (result != 0) dos::remove_file(scratch);
  return result;
}

int add_game_to_book(int) {
  const int exit = show_form(kFormAddToBook);
  if (exit == kAddCancel) return 0;
  uint16_t white = 1, black = 1;
  if (exit == kAddForWhite) {
    white = 3;
    black = 0;
  } else if (exit == kAddForBlack) {
    white = 0;
    black = 3;
  }
  const std::vector<PackedMove> moves = game_main_line();
  if (moves.empty() || setup_flag) return 0;
  std::string path;
  const ImportLinks& links = import_links();
  if (!links.choose_file || !links.choose_file(file_request::kOpenBook, &path) || path.empty())
    return 0;
  const int r = add_line_to_book_file(path, moves.data(), static_cast<int>(moves.size()), white, black);
  alert_message(r == 0 ? kMsgBookAdded : r == 1 ? kMsgBookCannotOpen : kMsgBookAddFailed, kAlertInfo);
  return 0;
}

// ---------------------------------------------------------------- the book settings form
namespace {

bool same_path(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
  });
}

// The rows of the user book list and the row of the current user book.
std::vector<std::string> user_book_rows(int* selected) {
  std::vector<std::string> rows{message_text(kMsgNoUserBook)};
  dos::FindData found;
  for (bool more = dos::find_first("BOOKS\\*.BOK", 0, found);
       more && static_cast<int>(rows.size()) <= kBookListFound; more = dos::find_next(found))
    rows.push_back("BOOKS\\" + found.name);
  const std::string current = user_book_path;
  *selected = 0;
  if (!current.empty()) {
    auto it = std::find_if(rows.begin() + 1, rows.end(), [&](const std::string& r) { return same_path(r, current); });
    if (it == rows.end()) it = rows.insert(rows.end(), current);
    *selected = static_cast<int>(it - rows.begin());
  }
  rows.push_back(message_text(kMsgOtherBookFile));
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  return text;
}

// The list's last row: a book anywhere, chosen with the file selector. A file that opens as a
// book goes into the list before the last row and is selected; otherwise the selection goes
// back to `previous`.
void choose_book_file(std::vector<std::string>* rows, FormField* list, int previous) {
  std::string path;
  const ImportLinks& links = import_links();
  list->value = previous;
  if (!links.choose_file || !links.choose_file(file_request::kOpenBook, &path) || path.empty()) return;
  if (!open_book(path, "rb")) return;
  auto it = std::find_if(rows->begin() + 1, rows->end() - 1, [&](const std::string& r) { return same_path(r, path); });
  if (it == rows->end() - 1) it = rows->insert(rows->end() - 1, path);
  list->value = static_cast<int32_t>(it - rows->begin());
}

// The plain form runner, and the real form 9 on top of it (the user book list is filled and read
// back by the plain runner, as every pick list).
int (*g_plain_show_form)(int form, FormField* fields, int count) = nullptr;

int show_book_settings_form(int form, FormField* fields, int count) {
  if (form != kFormBookSettings || !resources_loaded()) return g_plain_show_form(form, fields, count);
  bool uniform = false;
  int32_t variety = 0;
  for (int i = 0; i < count; ++i) {
    if (fields[i].item == kBookUniform) uniform = fields[i].value != 0;
    if (fields[i].item == kBookVariety) variety = fields[i].value;
  }
  // The variety slider: 0-100 in steps of 12, of no use to the uniform choice.
  set_slider(form, kBookVariety, variety, 101, 12, -1);
  set_disabled(form, kBookVariety, uniform);
  return g_plain_show_form(form, fields, count);
}

}  // namespace

int book_settings_dialog() {
  int selected = 0;
  std::vector<std::string> rows = user_book_rows(&selected);
  const int mode = (book_mode & kBookModeBestFirst) ? kBookBestFirst
                   : (book_mode & kBookModeUniform) ? kBookUniform
                                                     : kBookWeighted;
  FormField fields[] = {
      {kBookBestFirst, mode == kBookBestFirst, ""},
      {kBookWeighted, mode == kBookWeighted, ""},
      {kBookUniform, mode == kBookUniform, ""},
      {kBookVariety, book_variety, ""},
      {kBookUseMain, (books_used & kBooksUsedMain) ? 1 : 0, ""},
      {kBookUseUser, (books_used & kBooksUsedUser) ? 1 : 0, ""},
      {kBookMainFirst, book_order == 1, ""},
      {kBookUserFirst, book_order != 1, ""},
      {kBookUserList, selected, ""},
  };
  constexpr int kFields = static_cast<int>(std::size(fields));
  FormField& list = fields[kFields - 1];
  int exit;
  for (;;) {
    list.text = joined(rows);
    const int previous = list.value;
    exit = show_form(kFormBookSettings, fields, kFields);
    // The radios and the list run the form on (the radios set the slider's state as the form
    // is shown again); any other exit but OK is taken as Cancel.
    if (exit == kBookUserList) {
      if (list.value == static_cast<int32_t>(rows.size()) - 1) choose_book_file(&rows, &list, previous);
      continue;
    }
    if (exit == kBookBestFirst || exit == kBookWeighted || exit == kBookUniform) continue;
    break;
  }
  if (exit != kBookSettingsOk) return 0;
  const uint8_t old_used = books_used, old_order = book_order;
  const std::string old_path = user_book_path;
  book_mode &= static_cast<uint8_t>(~(kBookModeBestFirst | kBookModeUniform));
  const int32_t variety = std::clamp<int32_t>(fields[3].value, 0, 100);
  if (fields[0].value) {
    book_mode |= kBookModeBestFirst;
    book_variety = static_cast<uint8_t>(variety);
  } else if (fields[2].value) {
    book_mode |= kBookModeUniform;
  } else {
    book_variety = static_cast<uint8_t>(variety);
  }
  books_used = static_cast<uint8_t>((fields[4].value ? kBooksUsedMain : 0) | (fields[5].value ? kBooksUsedUser : 0));
  book_order = fields[6].value ? 1 : 2;
  const int row = std::clamp<int32_t>(list.value, 0, static_cast<int32_t>(rows.size()) - 1);
  // The last row names no book: the path stays as it was.
  if (row == 0) user_book_path[0] = 0;
  else if (row < static_cast<int>(rows.size()) - 1)
    std::snprintf(user_book_path, sizeof user_book_path, "%s", rows[static_cast<size_t>(row)].c_str());
  if (books_used != old_used || book_order != old_order || old_path != user_book_path) {
    // Another book or order: what the trails and the run learnt of the books no longer holds.
    reset_book_state();
    std::fill(std::begin(book_trail_main), std::end(book_trail_main), 0u);
    std::fill(std::begin(book_trail_user), std::end(book_trail_user), 0u);
  }
  return 1;
}

void install_book_commands() {
  if (LaterFeature* f = find_later_feature(CommandBar::kMain, 116))
    f->run = [](int) {
      book_settings_dialog();
      return 0;
    };
  if (LaterFeature* f = find_later_feature(CommandBar::kMain, 117)) f->run = add_game_to_book;
  if (control_ui().show_form != show_book_settings_form) {
    g_plain_show_form = control_ui().show_form;
    control_ui().show_form = show_book_settings_form;
  }
}
