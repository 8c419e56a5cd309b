#include "ui/ui_services.h"

#include <cstdio>
#include <cstdlib>

#include "games/message_source.h"
#include "system/program_exit.h"
#include "system/report_log.h"

namespace {

void default_log(const char* line) { report_log(line); }
[[noreturn]] void default_fatal(const char* text) { fatal_error(text); }
// The message's text (from the resource file once it is loaded, else the built-in copy); a
// message without text is named by its number.
[[noreturn]] void default_fatal_message(int message) {
  const char* text = message_text(message);
  if (*text) fatal_error(text);
  static char number[32];
  std::snprintf(number, sizeof number, "message %d", message);
  fatal_error(number);
}
int default_alert(int, int, const char*, const char*) { return 1; }
void nothing() {}
void nothing_int(int) {}
void nothing_mask(uint32_t, int) {}
void nothing_text(const char*) {}
long no_block() { return 0; }
int arrow_shape() { return 0; }
bool not_connected() { return false; }

}  // namespace

UiServices& ui_services() {
  static UiServices services{default_log, default_fatal, default_fatal_message};
  return services;
}

UiServices headless_ui_services() {
  return UiServices{
      default_log,
      default_fatal,
      default_fatal_message,
      default_alert,
      nothing,
      nothing,
      nothing_int,
      nothing,
      nothing,
      nothing,
      no_block,
      nothing,
      nothing_mask,
      nothing_int,
      nothing_int,
      nothing,
      nothing,
      nothing,
      nothing,
      nothing,
      nothing,
      nothing,
      arrow_shape,
      nothing,
      nothing,
      nothing_text,
      not_connected,
      nothing,
  };
}

void install_headless_ui_services() { ui_services() = headless_ui_services(); }

void ui_log(const char* line) { UI_SERVICE(log)(line); }

void ui_fatal(const char* text) {
  UI_SERVICE(fatal)(text);
  fatal_error(text);  // a replaced handler must not return either
}

void ui_fatal_message(int message) {
  UI_SERVICE(fatal_message)(message);
  fatal_error("fatal message handler returned");
}

// HidePointer and ShowPointer live with the pointer (mouse_pointer.cpp).
