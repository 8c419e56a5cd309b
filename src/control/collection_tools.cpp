/*
 * Runs the database screen's tools on the open collection: a search whose form keeps its state
 * between calls, a sort, jumping to a game number, and building an opening book from the marked
 * games. Each command first stops with an alert when no collection is open, then shows its form
 * and turns the fields into a request to the collection browser. Long work runs inside a
 * DbProgressBox whose callback reports the percentage. Positive error codes go to show_db_error.
 * The book command needs prepare_book to have chosen, and created or accepted, the file before any
 * line is added.
 */
#include "control/collection_tools.h"

#include <cctype>
#include <string>

#include "control/collection_commands.h"
#include "control/control_ui.h"
#include "control/opening_book.h"
#include "games/book_file.h"
#include "games/collection_browser.h"
#include "games/database_tools.h"
#include "games/database_ui.h"
#include "games/db_errors.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "platform/dos_files.h"
#include "system/checked_format.h"
#include "ui/file_selector.h"

namespace {

constexpr int kAlertInfo = 4;
constexpr int kFormSearch = 25, kFormSort = 28, kFormBookExists = 30, kFormBookDepth = 31,
              kFormPlayer = 32, kFormPlayerBook = 33, kFormGoTo = 47;
constexpr int kMsgSorted = 52, kMsgBookOpen = 84, kMsgBookAdd = 85, kMsgBookDone = 89,
              kMsgNoCollection = 145;
constexpr int kMaxBookDepth = 199;
constexpr uint32_t kBookKind = 1;
// Form 25's objects.
enum SearchObject : int {
  kName1 = 1, kName1White = 2, kName1Black = 3, kName2 = 4, kName2White = 5, kName2Black = 6,
  kEvent = 7, kYears = 8, kOpeningChoice = 9, kOpeningCheck = 10, kCurrentLine = 11,
  kMainLine = 12, kCurrentPosition = 13, kMainPosition = 14, kDraw = 15, kWhiteWon = 16,
  kBlackWon = 17, kSetUp = 18, kVariations = 19, kComments = 20, kModeAll = 39, kModeAny = 40,
  kModeAnyFails = 41, kSearch = 42, kCancel = 44, kClear = 45,
};
constexpr int kSearchFields = 23;
constexpr int kSearchFieldItems[kSearchFields] = {
    kName1, kName1White, kName1Black, kName2, kName2White, kName2Black, kEvent, kYears,
    kOpeningChoice, kOpeningCheck, kCurrentLine, kMainLine, kCurrentPosition, kMainPosition,
    kDraw, kWhiteWon, kBlackWon, kSetUp, kVariations, kComments, kModeAll, kModeAny, kModeAnyFails};

CollectionBrowser& browser() { return collection_browser(); }

// Fills the message's placeholders from `args`; a missing message counts as "", and when
// checked_format fails the unformatted text is returned instead.
std::string formatted(int message, std::initializer_list<FormatArg> args) {
  const char* text = message_text(message);
  return checked_format(text ? text : "", args).value_or(text ? text : "");
}

// True means the caller must stop; the alert has already been shown.
bool no_collection() {
  if (browser().is_open()) return false;
  alert_message(kMsgNoCollection, kAlertInfo);
  return true;
}

// The form's state survives between searches, as the user left it.
struct SearchForm {
  FormField fields[kSearchFields];
  int mode = 0;
  SearchForm() { clear(); }
  // Empties every text and box, then ticks White and Black for both names so a name matches either
  // colour by default; mode 0 stands for kModeAll.
  void clear() {
    for (int i = 0; i < kSearchFields; ++i) fields[i] = FormField{kSearchFieldItems[i], 0, ""};
    field(kName1White).value = field(kName1Black).value = 1;
    field(kName2White).value = field(kName2Black).value = 1;
    mode = 0;
  }
  // Looks a field up by its form object number; a number not in the table yields the first field.
  FormField& field(int item) {
    for (FormField& f : fields)
      if (f.item == item) return f;
    return fields[0];
  }
  bool on(int item) { return field(item).value != 0; }
};
SearchForm& search_form() {
  static SearchForm form;
  return form;
}

// "19851990" or "1985-1990": the two years, false when the field is empty.
bool read_years(const std::string& text, int* from, int* to) {
  std::string digits;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  // "1985-1990" keeps only the digits, "19851990", giving 1985 and 1990; digits past the eighth
  // are ignored, and with fewer than eight `from` and `to` are left untouched.
  if (digits.size() < 8) return false;
  *from = std::stoi(digits.substr(0, 4));
  *to = std::stoi(digits.substr(4, 4));
  return true;
}

SearchFilter filter_of(SearchForm& form, const SearchSources& sources) {
  SearchFilter f;
  const int name_items[2][3] = {{kName1, kName1White, kName1Black}, {kName2, kName2White, kName2Black}};
  for (int i = 0; i < 2; ++i) {
    f.names[i].pattern = form.field(name_items[i][0]).text;
    f.names[i].white = form.on(name_items[i][1]);
    f.names[i].black = form.on(name_items[i][2]);
  }
  f.event = form.field(kEvent).text;
  // The result is not checked: with no years the filter keeps its own default range.
  read_years(form.field(kYears).text, &f.year_from, &f.year_to);
  if (form.on(kDraw)) f.results |= kFilterResultDraw;
  if (form.on(kWhiteWon)) f.results |= kFilterResultWhite;
  if (form.on(kBlackWon)) f.results |= kFilterResultBlack;
  // A ticked box asks for games that have it; an empty one asks nothing.
  if (form.on(kSetUp)) f.set_up = 1;
  if (form.on(kVariations)) f.variations = 1;
  if (form.on(kComments)) f.comments = 1;
  if (form.on(kCurrentPosition)) f.positions.push_back(sources.current_position);
  if (form.on(kMainPosition)) f.positions.push_back(sources.main_position);
  // An empty line adds no sequence.
  if (form.on(kCurrentLine) && !sources.current_line.empty()) f.move_sequences.push_back(sources.current_line);
  if (form.on(kMainLine) && !sources.main_line.empty()) f.move_sequences.push_back(sources.main_line);
  const int opening = form.field(kOpeningChoice).value;
  const auto& names = opening_names();
  // Only a ticked opening box with a choice inside opening_names() adds that opening's moves.
  if (form.on(kOpeningCheck) && opening >= 0 && opening < int(names.size()))
    f.move_sequences.push_back(names[opening].moves);
  // form.mode is 0, 1 or 2 in the order of the three mode buttons.
  f.mode = static_cast<FilterMode>(form.mode);
  return f;
}

}  // namespace

bool search_collection(const SearchSources& sources) {
  if (no_collection()) return false;
  SearchForm& form = search_form();
  for (;;) {
    // The three mode buttons behave as one choice: they are ticked again from form.mode before
    // each showing.
    for (int m = 0; m < 3; ++m) form.field(kModeAll + m).value = form.mode == m;
    const int exit = show_form(kFormSearch, form.fields, kSearchFields);
    if (exit == kCancel) return false;
    // A mode button closes the form; its index is kept and the form reopens, so exit 40 (kModeAny)
    // gives mode 1.
    if (exit >= kModeAll && exit <= kModeAnyFails) {
      form.mode = exit - kModeAll;
      continue;
    }
    if (exit == kClear) {
      form.clear();
      continue;
    }
    // Any other exit, kSearch included, runs the search.
    break;
  }
  const SearchFilter filter = filter_of(form, sources);
  int error = 0;
  {
    // The box lives only in this block, so it closes before any error alert appears.
    DbProgressBox box(kProgressSearch);
    error = browser().search(filter, [&](int p) { return box(p); });
  }
  // Only positive codes are reported; the function still returns true, so the screen redraws the
  // list either way.
  if (error > 0) show_db_error(&error);
  return true;
}

bool sort_collection() {
  if (no_collection()) return false;
  FormField fields[6] = {{1, 1, ""}, {2, 0, ""}, {3, 0, ""}, {4, 0, ""}, {5, 1, ""}, {6, 0, ""}};
  // Fields 1 to 4 are the sort keys and 5 and 6 the direction; exit 8 cancels.
  if (show_form(kFormSort, fields, 6) == 8) return false;
  CollectionSortKey key = CollectionSortKey::White;
  // The last ticked key field i gives key i + 1; with none ticked the key stays White.
  for (int i = 0; i < 4; ++i)
    if (fields[i].value) key = static_cast<CollectionSortKey>(i + 1);
  // Descending only when field 5 is clear and field 6 ticked; both clear counts as ascending.
  const bool ascending = fields[4].value != 0 || fields[5].value == 0;
  int result = 0;
  {
    DbProgressBox box(kProgressSort);
    result = browser().sort(key, ascending, [&](int p) { return box(p); });
  }
  if (result > 0) show_db_error(&result);
  // Only a result of 0 reports the sort and returns true; negative results return false with no
  // alert.
  if (result == 0) alert_message(kMsgSorted, kAlertInfo);
  return result == 0;
}

bool go_to_game() {
  if (no_collection()) return false;
  FormField number[1] = {{1, 0, ""}};
  if (show_form(kFormGoTo, number, 1) != 2) return false;
  const int n = number[0].value;
  if (n < 1 || browser().count() == 0) return false;
  // Exit 2 accepts; a number past the end selects the last game, so 500 with 120 games selects
  // index 119.
  browser().selection = (n > browser().count() ? browser().count() : n) - 1;
  return true;
}

namespace {

// The book to fill: true with the path when the user chose one and it is ready.
bool prepare_book(const std::string& pattern, std::string* path, int* depth) {
  const ImportLinks& links = import_links();
  // No file chooser installed, a cancelled request or an empty path each give up.
  if (!links.choose_file || !links.choose_file(file_request::kSaveBook, path) || path->empty())
    return false;
  FormField depth_field[1] = {{1, 0, ""}};
  // Exit 3 or a depth of zero or less cancels; a depth above 199 is cut to 199.
  if (show_form(kFormBookDepth, depth_field, 1) == 3 || depth_field[0].value <= 0) return false;
  *depth = depth_field[0].value > kMaxBookDepth ? kMaxBookDepth : depth_field[0].value;
  bool create = true;
  if (dos::file_exists(*path)) {
    // For an existing file exit 3 cancels and exit 2 adds to it (a player book asks form 33 first,
    // where exit 2 cancels); any other exit starts the file afresh.
    const int exit = show_form(kFormBookExists);
    if (exit == 3) return false;
    if (exit == 2) {
      if (!pattern.empty() && show_form(kFormPlayerBook) == 2) return false;
      create = false;
    }
  }
  if (create && create_start_book(*path, kBookKind) != 0) {
    alert_message(kMsgBookAdd, kAlertInfo);
    return false;
  }
  return true;
}

}  // namespace

void book_from_collection_command(bool player_book) {
  if (no_collection()) return;
  std::string pattern;
  if (player_book) {
    FormField name[1] = {{1, 0, ""}};
    if (show_form(kFormPlayer, name, 1) == 3) return;
    pattern = name[0].text;
  }
  std::string path;
  int depth = 0;
  if (!prepare_book(pattern, &path, &depth)) return;
  // Opened for update so lines go into the existing or newly created file.
  auto book = open_book(path, "r+b");
  if (!book) {
    alert_message(kMsgBookOpen, kAlertInfo);
    return;
  }
  const uint32_t before = book->entry_count();
  // The marks by game number in the file (the list may be sorted); games only in the edit
  // buffer are not in the file yet and take no part.
  CollectionHandle& source = *browser().handle();
  std::vector<bool> marked(source.game_count, false);
  for (int i = 0; i < browser().count(); ++i) {
    const int n = browser().entries()[i].game_number;
    // Game numbers outside the file's range are skipped, which leaves games only in the edit
    // buffer unmarked.
    if (n >= 0 && n < source.game_count) marked[n] = browser().marked(i);
  }
  BookBuildResult r;
  {
    DbProgressBox box(kProgressBook);
    // Each line's moves are packed and added with the white and black counts cut to 16 bits; the
    // callback returns true when add_book_line returns 0.
    r = book_from_collection(
        source, marked, pattern.empty() ? nullptr : pattern.c_str(), depth,
        [&](const Move* moves, int count, int white, int black) {
          std::vector<PackedMove> packed;
          for (int i = 0; i < count; ++i) packed.push_back(pack_move(moves[i]));
          return add_book_line(*book, packed.data(), count, uint16_t(white), uint16_t(black)) == 0;
        },
        [&](int p) { return box(p); });
  }
  // The header is written before the build's result is looked at, whatever that result was.
  const bool header_written = write_book_header(*book);
  if (r.error == -1 || !header_written) {
    alert_message(kMsgBookAdd, kAlertInfo);
    return;
  }
  if (r.error > 0) {
    show_db_error(&r.error);
    return;
  }
  // The growth is the entry count after minus before: 1200 before and 1350 after reports 150 with
  // the games added.
  const int growth = int(book->entry_count() - before);
  alert_message(kMsgBookDone, kAlertInfo, formatted(kMsgBookDone, {r.games_added, growth}).c_str());
}
