/*
 * Builds the about, system information, hint and notice forms, and the test-file choice, from
 * message texts, engine figures and form objects. The about form leads to the system form through
 * its exit button. The system form fills eighteen fields: five sizes, the benchmark speed line,
 * then twelve ratings in three rows of four scales. The hint form swaps which of two overlapping
 * labels is drawn, and writes the hint move into a kept copy of its template. The test-file choice
 * goes through the import links' chooser, so a replaced chooser also serves it.
 */
#include "control/info_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/profile_settings.h"
#include "control/speed_benchmark.h"
#include "control/strength.h"
#include "control/test_suite.h"
#include "control/turns.h"
#include "engine/hash_tables.h"
#include "games/import_links.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "system/build_config.h"
#include "system/checked_format.h"
#include "system/heap.h"
#include "ui/alert_box.h"
#include "ui/file_selector.h"
#include "ui/image.h"
#include "ui/resources.h"

namespace {

constexpr int kAboutForm = 11;
constexpr int kAboutSystemButton = 3;
constexpr int kSystemForm = 12;
constexpr int kHintForm = 8;
constexpr int kHintNone = 1;
constexpr int kHintMove = 2;
constexpr int kNoticeForm = 13;
constexpr int kPlainAlert = 4;

constexpr const char* kVersion = "Veldran White";
constexpr const char* kReleaseSuffix = " Release version";

constexpr int kFirstSizeMessage = 133;  // 133-137: memory, heap, hash, pawn hash, images
constexpr int kSpeedMessage = 232;
constexpr int kSizeLines = 5;
constexpr int kSpeedLine = 6;
constexpr int kRatingScales = 4;
constexpr int kFirstRatingLabel = 7;  // 7-10 the reference, 11-14 this machine, 15-18 in force
constexpr int32_t kReferenceRating = 2430;
constexpr uint32_t kReferenceSpeed = 10750;

constexpr uint32_t kKilobyte = 1024;
constexpr uint32_t kLargestKilobytes = 10240;

// The first line of a test-position file as the alert shows it.
constexpr size_t kFirstLineLength = 599;

std::string size_line(int message, uint32_t bytes) { return std::string(message_text(message)) + format_size(bytes); }

std::string speed_line() {
  const int speed = int(benchmark_speed);
  // Widened to 64 bits so the product cannot overflow; a speed of 21500 gives 21500*100/10750 =
  // 200 percent.
  const int percent = int(uint64_t(benchmark_speed) * 100 / kReferenceSpeed);
  auto text = checked_format(message_text(kSpeedMessage), {speed, percent});
  // If the message text does not take the two numbers, the bare message text is shown instead.
  return text ? *text : message_text(kSpeedMessage);
}

int32_t rating_in_force() {
  // Full strength uses the rating the benchmarked speed gives; otherwise the set strength rating
  // is used.
  return full_strength ? rating_at_speed(benchmark_speed) : strength_rating;
}

void fill_ratings(FormField* fields) {
  const int32_t rows[3] = {kReferenceRating, rating_at_speed(benchmark_speed), rating_in_force()};
  for (int row = 0; row < 3; ++row)
    for (int scale = 0; scale < kRatingScales; ++scale) {
      // Items run from 7 to 18, row by row: row 1, scale 2 is item 7+4+2 = 13, stored at
      // fields[12], since field n sits at index n-1.
      const int item = kFirstRatingLabel + row * kRatingScales + scale;
      fields[item - 1] = {item, 0, std::to_string(rating_on_scale(rows[row], scale))};
    }
}

// The first line of a text, cut at its line end and to its first 599 characters; the last
// character read is dropped, as the line is read with its line end.
std::string first_line(const std::string& text) {
  // With no line end, find gives npos and the cut falls at 599 characters; a CR before the LF is
  // then removed.
  std::string line = text.substr(0, std::min(text.find('\n'), kFirstLineLength));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string format_size(uint32_t bytes) {
  char text[32];
  // Example: 5,000,000 bytes is 4882 K; 20,000,000 bytes is 19531 K, which is above 10240, so it
  // shows as 19 Mb.
  if (bytes <= kKilobyte)
    std::snprintf(text, sizeof text, "%d %s", int(bytes), "Bytes");
  else if (bytes / kKilobyte <= kLargestKilobytes)
    std::snprintf(text, sizeof text, "%d %s", int(bytes / kKilobyte), "K");
  else
    std::snprintf(text, sizeof text, "%d %s", int(bytes / kKilobyte / kKilobyte), "Mb");
  return text;
}

std::string version_label() {
  std::string label = kVersion;
  if constexpr (kBuild.release) label += kReleaseSuffix;
  return label;
}

void about_dialog() {
  FormField label{1, 0, version_label()};
  if (show_form(kAboutForm, &label, 1) == kAboutSystemButton) system_info_dialog();
}

void system_info_dialog() {
  constexpr int kFields = kFirstRatingLabel - 1 + 3 * kRatingScales;
  FormField fields[kFields];
  const uint32_t sizes[kSizeLines] = {query_free_memory(nullptr), heap_free_total(), hash_table.size,
                                      pawn_hash_table.size, uint32_t(std::max<int32_t>(live_image_bytes, 0))};
  for (int i = 0; i < kSizeLines; ++i) fields[i] = {i + 1, 0, size_line(kFirstSizeMessage + i, sizes[i])};
  fields[kSpeedLine - 1] = {kSpeedLine, 0, speed_line()};
  fill_ratings(fields);
  show_form(kSystemForm, fields, kFields);
}

void hint_dialog() {
  // Object 2's own text ("... & ...") is kept; the label shows a copy with the move in it.
  static std::string hint_template, hint_label;
  FormObject* none = getobj(kHintForm, kHintNone);
  FormObject* with_move = getobj(kHintForm, kHintMove);
  // The object text points at hint_label only after an earlier hint was written in. Any other text
  // is taken as a new template, kept so that later hints start again from the form's own text. A
  // null text becomes the bare "&".
  if (with_move->text != hint_label.data()) hint_template = with_move->text ? with_move->text : "&";
  const bool has_hint = hint_move() != 0;
  if (has_hint) {
    char move[kMoveTextSize + 8];
    hint_text(move);
    hint_label = hint_template;
    // Only the first '&' is replaced; a template without one is shown unchanged.
    if (const size_t at = hint_label.find('&'); at != std::string::npos) hint_label.replace(at, 1, move);
    with_move->text = hint_label.data();
  }
  // Both texts stand in the same place: the other one is not drawn at all (a hidden label
  // would clear its area over the shown one).
  auto show = [](FormObject* label, bool shown) {
    constexpr uint8_t kOff = label_flags::kHidden | label_flags::kNotDrawn;
    // Showing a label clears both flags; hiding it sets only kNotDrawn.
    label->flags = shown ? uint8_t(label->flags & ~kOff) : uint8_t(label->flags | label_flags::kNotDrawn);
  };
  show(none, !has_hint);
  show(with_move, has_hint);
  show_form(kHintForm);
}

void notice_dialog() { show_form(kNoticeForm); }

int choose_test_file() {
  std::string path;
  const auto& links = import_links();
  // A missing chooser, a cancel or an empty path all return 0 before anything is read.
  if (!links.choose_file || !links.choose_file(file_request::kOpenPositions, &path) || path.empty()) return 0;
  const auto bytes = dos::read_all(path.c_str());
  // custom_test_file changes only after both the read and the open succeed.
  if (!bytes || !open_test_file(path.c_str())) return 0;
  custom_test_file = 1;
  const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  AlertBox(kPlainAlert, first_line(text).c_str(), nullptr);
  return 1;
}
