#include "ui/ui_services.h"

#include <cstdio>
#include <cstdlib>

namespace {

void default_log(const char*) {}
[[noreturn]] void default_fatal(const char* text) {
  std::fprintf(stderr, "\nError: %s\n", text);
  std::exit(100);
}
[[noreturn]] void default_fatal_message(int message) {
  std::fprintf(stderr, "\nError: message %d\n", message);
  std::exit(100);
}
void default_alert(int, const char*, const char*) {}
void nothing() {}
void nothing_int(int) {}
void nothing_mask(uint32_t, int) {}
void nothing_text(const char*) {}
long no_block() { return 0; }
uint32_t no_options() { return 0; }
bool not_connected() { return false; }

}  // namespace

UiServices& ui_services() {
  static UiServices services{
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
      no_options,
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
      nothing_text,
      not_connected,
      nothing,
  };
  return services;
}

void ui_log(const char* line) { ui_services().log(line); }

void ui_fatal(const char* text) {
  ui_services().fatal(text);
  std::exit(100);  // a fatal handler must not return
}

void ui_fatal_message(int message) {
  ui_services().fatal_message(message);
  std::exit(100);
}

void HidePointer() { ui_services().hide_pointer(); }
void ShowPointer() { ui_services().show_pointer(); }
