#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "app/tool/tool.h"
#include "platform/platform.h"
#include "system/build_config.h"

namespace tool {
namespace {
std::map<std::string, Command>& commands() {
  static std::map<std::string, Command> table;
  return table;
}
}  // namespace

bool register_command(const Command& command) {
  commands()[command.name] = command;
  return true;
}

bool has_flag(const Args& args, const std::string& flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

std::string option_value(const Args& args, const std::string& option, const std::string& fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) return args[i + 1];
  return fallback;
}

Args positional(const Args& args, const std::vector<std::string>& with_value) {
  Args out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      if (std::find(with_value.begin(), with_value.end(), a) != with_value.end()) ++i;
      continue;
    }
    out.push_back(a);
  }
  return out;
}

}  // namespace tool

static void usage() {
  std::printf("usage: chesstool COMMAND [ARGS]  (configuration: param set %d%s)\n",
              kBuild.param_set, kBuild.release ? ", release" : "");
  for (const auto& [name, command] : tool::commands()) std::printf("  %s\n", command.usage);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 2;
  }
  std::string name = argv[1];
  auto it = tool::commands().find(name);
  if (it == tool::commands().end()) {
    std::fprintf(stderr, "chesstool: unknown command '%s'\n", name.c_str());
    usage();
    return 2;
  }
  tool::Args args(argv + 2, argv + argc);
  int rc = it->second.run(args);
  platform::shutdown();
  return rc;
}
