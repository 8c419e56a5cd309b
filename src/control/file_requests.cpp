#include "control/file_requests.h"

#include <string>

#include "control/control_ui.h"
#include "control/controller.h"
#include "control/playing_style.h"
#include "games/gam_file.h"
#include "games/import_links.h"
#include "ui/bmp_export.h"
#include "ui/file_selector.h"

namespace {

constexpr int kMsgSaveFailed = 15;
constexpr int kAlertInfo = 4;

// The chosen path, or empty when the user cancelled.
std::string ask(int kind) {
  std::string path;
  return SelectFile(&path, kind) == 0 ? path : std::string();
}

bool choose_file(int kind, std::string* path) {
  *path = ask(kind);
  return !path->empty();
}

// The controller keeps the pointer until its next request.
const char* select_file(int kind) {
  static std::string path;
  path = ask(kind);
  return path.c_str();
}

std::string board_picture_file() { return ask(file_request::kSavePicture); }

// The menu commands ask through the import links, which tests replace.
std::string requested_file(int kind) {
  std::string path;
  return IMPORT_LINK(choose_file)(kind, &path) ? path : std::string();
}

}  // namespace

void install_file_requests() {
  install_file_selector();
  ImportLinks links = import_links();
  links.choose_file = choose_file;
  set_import_links(links);
  controller_hooks.select_file = select_file;
  SetBmpFileRequest(board_picture_file);
}

void save_game_file() {
  const std::string path = requested_file(file_request::kSaveGame);
  if (path.empty()) return;
  gam_set_description(file_description_text);
  if (gam_save(path.c_str(), false) != 0) alert_message(kMsgSaveFailed, kAlertInfo);
}

void load_style_file() {
  const std::string path = requested_file(file_request::kLoadStyle);
  if (!path.empty()) read_style(path.c_str());  // read_style shows its own alert on failure
}

void save_style_file() {
  const std::string path = requested_file(file_request::kSaveStyle);
  if (!path.empty()) write_style(path.c_str());  // write_style shows its own alert on failure
}
