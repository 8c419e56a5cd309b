#include "games/import_links.h"

namespace {
ImportLinks g_links;
int g_last_message = 0;
std::string g_last_text;
}  // namespace

void set_import_links(const ImportLinks& links) { g_links = links; }
const ImportLinks& import_links() { return g_links; }

void import_alert(int message, const std::string& text) {
  g_last_message = message;
  g_last_text = text;
  if (g_links.alert) g_links.alert(message, text.c_str());
}

int import_last_alert_message() { return g_last_message; }
const std::string& import_last_alert_text() { return g_last_text; }
void import_clear_last_alert() {
  g_last_message = 0;
  g_last_text.clear();
}
