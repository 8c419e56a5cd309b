#include "control/startup.h"

#include <cstdio>

#include "control/command_line.h"
#include "control/data_file_names.h"
#include "control/playing_style.h"
#include "engine/board.h"
#include "engine/game_record_link.h"
#include "games/game_file_readers.h"
#include "games/message_source.h"
#include "games/notation.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "system/engine_segment.h"
#include "system/game_clock.h"
#include "system/heap.h"
#include "system/program_exit.h"
#include "system/report_log.h"

uint8_t startup_incomplete = 1;
uint8_t low_memory = 0;
uint8_t critical_error = 0;

namespace {

constexpr uint32_t kLowMemoryHeap = 1420000;
constexpr uint32_t kMinimumHeap = 754400;
// Stop text when the heap is below the minimum.
constexpr const char* kTooLittleMemory = "Not enough memory";

// The exit routine's steps that the program has, in their slots; then the routine itself goes
// to the run-time.
void register_exit_cleanup() {
  set_exit_step(ExitStep::UnhookClock, unhook_clock_interrupt);
  set_exit_step(ExitStep::CloseFiles, dos::close_all_files);
  register_exit_routine();
}

// The machine under the program: window or headless backend, timer, input.
void start_platform() {
  if (platform::init()) return;
  const std::string& why = platform::last_error();
  fatal_error(why.empty() ? "Platform start-up failed" : why.c_str());
}

void hook_interrupts() {
  ignore_break_keys();
  hook_clock_interrupt();
  report_log("Interupts hooked\n");
}

// The language resource file must be there and readable.
void check_resource_file() {
  if (!dos::File::open(resource_file_path, "rb")) fatal_error(resource_file_path);
}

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
  if (free_heap < kMinimumHeap) internal_error(kTooLittleMemory);
  no_3d_sets = 1;
  low_memory = 1;
  report_log("Low memory\n");
}

}  // namespace

void clear_startup_flag() { startup_incomplete = 0; }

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
    // Ctrl-C and Ctrl-Break do nothing while the program runs.
    ignore_break_keys();
    build_data_file_names();
    hook_clock_interrupt();
    report_log("Interupts hooked\n");
  } else {
    build_data_file_names();
    dos::set_critical_error_handler(on_critical_error);
    start_platform();
    hook_interrupts();
  }
  load_default_style();
  connect_game_modules();
  check_resource_file();
  report_heap(free_heap);
  judge_memory(free_heap);
  init_engine_tables();
  engine_segment_init();
  exit_cleanup();
  return kExitNormal;
}
