/*
 * Entry point of chesstool. Commands add themselves to a name-ordered table during static
 * initialisation. main looks up argv[1], picks a subcommand, checks the arguments against the spec
 * and then runs the command. Help and usage errors are answered before the heap and platform
 * checks. Commands that do not draw get the headless platform. Every command starts with headless
 * up-calls, and platform::shutdown runs once run returns.
 */
#include <cstdio>
#include <map>
#include <string>

#include "app/tool/tool.h"
#include "control/control_ui.h"
#include "engine/search_interfaces.h"
#include "games/game_links.h"
#include "games/import_links.h"
#include "games/mate_finder_ui.h"
#include "platform/platform.h"
#include "system/build_config.h"
#include "system/heap.h"
#include "ui/ui_services.h"

namespace tool {
namespace {
// The table is a function-local static, so it exists before any CHESSTOOL_COMMAND initialiser in
// another file calls register_command, whatever the order of static initialisation.
std::map<std::string, CommandSpec>& commands() {
  static std::map<std::string, CommandSpec> table;
  return table;
}
}  // namespace

bool register_command(const CommandSpec& command) {
  // A second command with the same name replaces the first. The function returns true so that the
  // macro can store the result in a static bool.
  commands()[command.name] = command;
  return true;
}

}  // namespace tool

namespace {

void list_commands(FILE* to) {
  std::fprintf(to, "usage: chesstool COMMAND [ARGS]  (configuration: param set %d%s)\n",
               kBuild.param_set, kBuild.release ? ", release" : "");
  // std::map iterates in name order, so the listing is alphabetical. A command with subcommands
  // lists their usage lines instead of its own.
  for (const auto& [name, command] : tool::commands()) {
    if (command.subcommands.empty()) std::fprintf(to, "  %s\n", command.usage);
    for (const tool::CommandSpec& sub : command.subcommands) std::fprintf(to, "  %s\n", sub.usage);
  }
  std::fprintf(to, "chesstool COMMAND --help shows a command's usage with an example.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    list_commands(stderr);
    return tool::kExitUsage;
  }
  const std::string name = argv[1];
  tool::Args args(argv + 2, argv + argc);
  if (name == "--help" || name == "-h" || name == "help") {
    if (args.empty()) {
      list_commands(stdout);
      return tool::kExitDone;
    }
    auto it = tool::commands().find(args[0]);
    // Any word after the command name is refused. The message names the last word given.
    if (it == tool::commands().end() || args.size() > 1) {
      std::fprintf(stderr, "chesstool help: no command '%s'\n", args.back().c_str());
      return tool::kExitUsage;
    }
    tool::print_command_help(it->second);
    return tool::kExitDone;
  }
  auto it = tool::commands().find(name);
  if (it == tool::commands().end()) {
    std::fprintf(stderr, "chesstool: unknown command '%s' (chesstool --help lists them)\n",
                 name.c_str());
    return tool::kExitUsage;
  }
  const tool::CommandSpec* chosen = nullptr;
  const std::string pick_error = tool::pick_subcommand(it->second, &args, &chosen);
  const tool::CommandSpec& spec = *chosen;
  // Help is checked before the pick error is reported, so --help still prints the usage when the
  // subcommand words are wrong.
  if (tool::asks_for_help(args)) {
    tool::print_command_help(spec);
    return tool::kExitDone;
  }
  if (!pick_error.empty()) {
    std::fprintf(stderr, "chesstool %s: %s\n(chesstool %s --help shows the usage)\n",
                 spec.name, pick_error.c_str(), spec.name);
    return tool::kExitUsage;
  }
  tool::ParsedArgs parsed;
  if (std::string error = tool::parse_args(spec, args, &parsed); !error.empty()) {
    std::fprintf(stderr, "chesstool %s: %s\n(chesstool %s --help shows the usage)\n",
                 spec.name, error.c_str(), spec.name);
    return tool::kExitUsage;
  }
  // This runs after argument parsing. A usage error therefore exits with kExitUsage and a bad heap
  // setting with kExitBadInput.
  if (std::string reason; !heap_setting_ok(&reason)) {
    std::fprintf(stderr, "chesstool %s: %s\n", spec.name, reason.c_str());
    return tool::kExitBadInput;
  }
  // A command that draws nothing runs headless: no window system is touched, and Ctrl-C has its
  // default effect of ending the process at once (commands that can be stopped catch it).
  if (!spec.draws && !platform::init(platform::Backend::Headless)) {
    std::fprintf(stderr, "chesstool %s: %s\n", spec.name, platform::last_error().c_str());
    return tool::kExitBadInput;
  }
  // The up-calls answer headless; commands install the real routines they need.
  search_interfaces = headless_search_interfaces();
  reset_control_ui();
  install_headless_ui_services();
  install_headless_game_links();
  install_headless_import_links();
  install_headless_mate_finder_ui();
  const int rc = spec.run(parsed);
  platform::shutdown();
  return rc;
}
