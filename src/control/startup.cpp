#include "control/startup.h"

#include <cstdio>

#include "control/display_link.h"
#include "control/command_line.h"
#include "control/data_file_names.h"
#include "control/controller.h"
#include "control/control_ui.h"
#include "control/playing_style.h"
#include "control/profile_settings.h"
#include "control/opening_book.h"
#include "control/profiles.h"
#include "control/rated_game.h"
#include "control/settings_dialogs.h"
#include "control/strength.h"
#include "control/test_suite.h"
#include "control/time_control.h"
#include "engine/board.h"
#include "engine/hash_tables.h"
#include "engine/search.h"
#include "games/database_ui.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "games/game_file_readers.h"
#include "control/game_record_link.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "release/release_startup.h"
#include "system/break_keys.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "system/engine_segment.h"
#include "system/game_clock.h"
#include "system/heap.h"
#include "system/program_exit.h"
#include "system/program_settings.h"
#include "system/report_log.h"
#include "ui/graphics_startup.h"
#include "ui/layout.h"
#include "ui/mouse_pointer.h"
#include "ui/resources.h"
#include "ui/ui_services.h"

uint8_t startup_incomplete = 1;
uint8_t critical_error = 0;

namespace {

constexpr uint32_t kLowMemoryHeap = 1420000;
constexpr uint32_t kMinimumHeap = 754400;
constexpr int kMsgTooLittleMemory = 78;

// The exit routine's steps that the program has, in their slots; then the routine itself goes
// to the run-time.
void reset_mouse_step() { call_optional(startup_steps().reset_mouse); }
void stop_graphics_step() { call_optional(startup_steps().stop_graphics); }

void register_exit_cleanup() {
  set_exit_step(ExitStep::SaveLastGame, save_last_game_at_exit);
  set_exit_step(ExitStep::SaveProfile, save_profile_at_exit);
  set_exit_step(ExitStep::UnhookClock, unhook_clock_interrupt);
  set_exit_step(ExitStep::FreeHashTables, free_hash_tables);
  set_exit_step(ExitStep::CloseFiles, dos::close_all_files);
  set_exit_step(ExitStep::ResetMouse, reset_mouse_step);
  set_exit_step(ExitStep::StopGraphics, stop_graphics_step);
  if constexpr (kBuild.release) set_exit_step(ExitStep::ClosingAnimation, run_closing_sequence);
  register_exit_routine();
}

// The machine under the program: window or headless backend, timer, input.
void start_platform() {
  if (platform::init()) return;
  const std::string& why = platform::last_error();
  fatal_error(why.empty() ? "Platform start-up failed" : why.c_str());
}

[[maybe_unused]] void hook_interrupts() {
  ignore_break_keys();
  hook_clock_interrupt();
  report_log("Interupts hooked\n");
}

// The language resource file: its forms and messages (a damaged file is a fatal error of its
// own, naming what is wrong).
bool resource_file_loads(const char* path) { return load_resources(path) == 0; }

void load_resource_file() {
  if (!STARTUP_STEP(load_resources)(resource_file_path)) fatal_error(resource_file_path);
}

int game_controller() { return run_game_controller(); }

// The first turn's outside link until the interface installs it (install_outside_links).
void no_printed_link_yet() {}

StartupSteps g_steps;

// The view mode of the collection screen.
constexpr int16_t kDatabaseView = 5;
constexpr int kPointerBusy = 3;

void report_heap(uint32_t free_heap) {
  char line[128];
  std::snprintf(line, sizeof line, "expand heap reports %d bytes free, currently %d bytes\n",
                static_cast<int>(free_heap), static_cast<int>(query_free_memory(nullptr)));
  report_log(line);
  report_log(virtual_memory ? "DPMI - with virtual memory - probably windows\n"
                            : "DPMI - no virtual memory\n");
}

// Without virtual memory a short heap means low-memory mode (no 3D piece sets); too short
// stops the program.
void judge_memory(uint32_t free_heap) {
  if (virtual_memory || free_heap >= kLowMemoryHeap) return;
  if (free_heap < kMinimumHeap) internal_error(message_text(kMsgTooLittleMemory));
  no_3d_sets = 1;
  low_memory = 1;
  report_log("Low memory\n");
}

}  // namespace

StartupSteps& startup_steps() { return g_steps; }

void install_startup_steps() {
  g_steps = StartupSteps{resource_file_loads, StartGraphics, StartMouse,          game_controller,
                         ResetMouse,          StopGraphics,  no_printed_link_yet, show_notice};
}

void clear_startup_flag() { startup_incomplete = 0; }

int complete_startup() {
  // A different applied mode makes ApplyViewMode treat the call as a change of view.
  applied_view_mode = view_mode == 0 ? 1 : 0;
  CONTROL_UI(apply_view_mode)(0);
  measure_speed(root_ply_record());
  set_strength_from_rating(strength_rating);
  clear_startup_flag();
  STARTUP_STEP(extlink_start)();
  STARTUP_STEP(show_notice)();
  report_log("Startup sequence completed\n");
  if (view_mode == kDatabaseView) return kVerbDatabase;
  return gam_load(kLastGameFile, false) == 0 ? kVerbRebuild : kVerbAfterMove;
}

void save_last_game_at_exit() {
  if (view_mode == kDatabaseView || current_entry == kNoEntry) return;
  if (!is_move_entry(current_game.moves[0])) return;
  gam_save(kLastGameFile, false);
}

void save_profile_at_exit() {
  if (profile_loaded) save_profile(-1);
}

int on_critical_error(int) {
  critical_error = 1;
  return 0;
}

// The game-record layer's links: the engine board, notation texts for every recorded move, the readers of the
// game-file formats, and the language's piece and colour letters.
static void connect_game_modules() {
  link_engine_board_to_game_records();
  notation_install_game_links();
  register_game_file_readers();
  notation_set_letters(message_text(21), message_text(159));
}

// Game control's links to the modules below it: the search's time interfaces, the profiles at
// graphics start-up, the settings block of saved games, the first turn.
static void install_game_control() {
  install_time_interfaces();
  install_gam_settings_link();
  install_display_link();
  install_controller_game_links();
  ui_services().load_profiles = load_profiles_at_startup;
  ui_services().load_opening_names = load_opening_names;
  ui_services().open_test_positions = open_test_positions;
  controller_hooks.complete_startup = complete_startup;
}

void exit_before_startup_completed() { exit_without_exit_routine(kExitStartupIncomplete); }

int chess_main(int argc, char** argv) {
  engine_segment_base();
  uint32_t free_heap = expand_heap();
  parse_command_line(argc, argv);
  register_exit_cleanup();
  reset_report_log();
  if constexpr (kBuild.release) {
    dos::set_critical_error_handler(on_critical_error);
    start_platform();
    // Ctrl-C and Ctrl-Break repaint the screen (the input poll does it).
    install_break_signal_handler();
    build_data_file_names();
    run_title_sequence();
    hook_clock_interrupt();
    report_log("Interupts hooked\n");
  } else {
    build_data_file_names();
    dos::set_critical_error_handler(on_critical_error);
    start_platform();
    hook_interrupts();
  }
  load_default_style();
  database_startup();
  connect_game_modules();
  load_resource_file();
  report_heap(free_heap);
  judge_memory(free_heap);
  init_engine_tables();
  engine_segment_init();
  install_game_control();
  STARTUP_STEP(start_graphics)();
  report_log("Graphics started\n");
  STARTUP_STEP(start_mouse)();
  report_log("Mouse started\n");
  UI_SERVICE(set_pointer_shape)(kPointerBusy);
  ShowPointer();
  STARTUP_STEP(run_controller)();
  return kExitNormal;
}
