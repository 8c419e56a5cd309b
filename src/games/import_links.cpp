/*
 * Keeps the user-interface routines the import registered, and its last alert. import_alert
 * records the message and text before calling the alert routine, so they are kept even when no
 * routine is registered and the call stops the program.
 */
#include "games/import_links.h"

namespace {
ImportLinks g_links;
int g_last_message = 0;
std::string g_last_text;
}  // namespace

void set_import_links(const ImportLinks& links) { g_links = links; }
const ImportLinks& import_links() { return g_links; }

ImportLinks headless_import_links() {
  ImportLinks l;
  // With no file chosen, load_game_file returns 0.
  l.choose_file = [](int, std::string*) { return false; };
  l.alert = [](int, int, const char*, const char*) { return 1; };
  l.setup_accepts = [](const PositionRecord&) { return true; };
  l.edit_game_header = [] { return true; };
  return l;
}

void install_headless_import_links() {
  set_import_links(headless_import_links());
  import_clear_last_alert();
}

void import_alert(int message, const std::string& text) {
  g_last_message = message;
  g_last_text = text;
  IMPORT_LINK(alert)(message, kImportAlertKind, text.c_str(), nullptr);
}

int import_last_alert_message() { return g_last_message; }
const std::string& import_last_alert_text() { return g_last_text; }
void import_clear_last_alert() {
  g_last_message = 0;
  g_last_text.clear();
}
