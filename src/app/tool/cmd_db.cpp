// chesstool db: game collections for scripts and tests.
//   db import IN.pgn --out X.CHG [--format 1|3|6]   PGN games into a new collection
//   db export X.CHG --out OUT.pgn                    every game as PGN
//   db search X.CHG [--white P] [--black P] [--player P] [--event P] [--eco A00-B99]
//             [--years 1980-1989] [--result 1-0|0-1|draw]   matching game numbers (1-based),
//             then "found N of M"
//   db info X.CHG                                    format, version, games, description
// chesstool huffstats IN.pgn: byte frequencies of the version-6 streams of a PGN file (the
// table data/huffman/frequencies.txt is made with it).
// Collection names are DOS names inside the directory of the path (drive D: is mapped there),
// so they follow the 8.3 rule. Exit codes: 0 done, 1 some games refused, 2 bad use or files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/tool/tool.h"
#include "games/collection_save.h"
#include "games/database_tools.h"
#include "games/db_board.h"
#include "games/huffman.h"
#include "games/pgn.h"
#include "games/record_codecs.h"
#include "platform/dos_files.h"

namespace {

class HostFileLines : public TextLines {
 public:
  explicit HostFileLines(std::ifstream& in) : in_(in) {}
  bool next(std::string& line) override {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  long position() const override { return static_cast<long>(in_.tellg()); }

 private:
  std::ifstream& in_;
};

struct DbArgs {
  std::string verb, input, out;
  int format = 6;
  std::map<std::string, std::string> options;
};

// All of the command's argument handling.
bool parse_db_args(const tool::Args& args, DbArgs* a) {
  static const std::vector<std::string> kValued = {"--out",   "--format", "--white", "--black",
                                                   "--player", "--event", "--eco",  "--years",
                                                   "--result"};
  const tool::Args pos = tool::positional(args, kValued);
  if (pos.size() != 2) return false;
  a->verb = pos[0];
  a->input = pos[1];
  for (const std::string& option : kValued)
    if (tool::has_flag(args, option)) {
      const std::string value = tool::option_value(args, option);
      if (value.empty()) return false;
      a->options[option.substr(2)] = value;
    }
  a->out = a->options.count("out") ? a->options["out"] : "";
  if (a->options.count("format")) {
    a->format = std::atoi(a->options["format"].c_str());
    if (a->format != 1 && a->format != 3 && a->format != 6) return false;
  }
  if ((a->verb == "import" || a->verb == "export") && a->out.empty()) return false;
  return a->verb == "import" || a->verb == "export" || a->verb == "search" || a->verb == "info";
}

// The tree comes from the game directory (CHESS_HOME, or build/home beside bin/).
bool load_tree() {
  if (!std::getenv("CHESS_HOME")) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::is_directory(exe.parent_path().parent_path() / "home"))
      dos::set_game_directory(exe.parent_path().parent_path() / "home");
  }
  auto bytes = dos::read_all("DATAFILE\\CHESS.HUF");
  static HuffmanTree tree;
  if (!bytes || huffman_load(tree, bytes->data(), bytes->size()) != 0) {
    std::fprintf(stderr, "db: cannot read DATAFILE\\CHESS.HUF\n");
    return false;
  }
  huffman_init();
  return true;
}

// The collection's DOS name on drive D:, mapped to the host directory of the path.
std::string collection_name(const std::string& host_path) {
  const std::filesystem::path p = std::filesystem::absolute(host_path);
  dos::set_drive_root('D', p.parent_path());
  return "D:\\" + p.filename().string();
}

CollectionPtr open_existing(const std::string& host_path, int* error) {
  const std::string name = collection_name(host_path);
  if (!collection_exists(name)) {
    *error = 27;
    return nullptr;
  }
  return open_collection(name, -1, error);
}

int run_import(const DbArgs& a) {
  std::ifstream in(a.input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "db: cannot open %s\n", a.input.c_str());
    return 2;
  }
  HostFileLines lines(in);
  PgnReader reader(lines);
  int refused = 0;
  CollectionWriteOptions o;
  o.format = a.format;
  o.allow_format3 = true;
  o.next_game = [&](GameRecord* game) {
    for (;;) {
      if (reader.read_game(game)) return 1;
      if (!reader.failed()) return 0;
      ++refused;
      std::fprintf(stderr, "%s:%d: %s\n", a.input.c_str(), reader.line(), reader.error().c_str());
    }
  };
  o.skip_game = [&](int number, int error) {
    std::fprintf(stderr, "db: game %d not stored (error %d)\n", number + 1, error);
    return true;
  };
  const CollectionWriteResult r = write_collection_pair(collection_name(a.out), o);
  if (r.error) {
    std::fprintf(stderr, "db: writing %s failed (error %d)\n", a.out.c_str(), r.error);
    return 2;
  }
  std::printf("%d games imported, %d refused\n", r.written, refused + r.skipped);
  return refused + r.skipped ? 1 : 0;
}

int run_export(const DbArgs& a) {
  int error = 0;
  CollectionPtr h = open_existing(a.input, &error);
  if (!h) {
    std::fprintf(stderr, "db: cannot open %s (error %d)\n", a.input.c_str(), error);
    return 2;
  }
  std::ofstream out(a.out, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "db: cannot create %s\n", a.out.c_str());
    return 2;
  }
  GameRecord* game = new GameRecord{};
  int written = 0, refused = 0;
  for (int n = 0; n < h->game_count; ++n) {
    const int e = read_collection_game(*h, n, game, kRequestAll);
    const std::string text = e ? std::string() : pgn_game_text(*game);
    if (text.empty()) {
      ++refused;
      std::fprintf(stderr, "db: game %d cannot be read (error %d)\n", n + 1, e);
      continue;
    }
    out << text;
    ++written;
  }
  comments_free(&game->comments);
  delete game;
  out.close();
  std::printf("%d games exported, %d refused\n", written, refused);
  return !out ? 2 : refused ? 1 : 0;
}

bool parse_range(const std::string& text, std::string* from, std::string* to) {
  const size_t dash = text.find('-');
  *from = text.substr(0, dash);
  *to = dash == std::string::npos ? *from : text.substr(dash + 1);
  return !from->empty() && !to->empty();
}

bool build_filter(const DbArgs& a, SearchFilter* f) {
  auto get = [&](const char* key) {
    auto it = a.options.find(key);
    return it == a.options.end() ? std::string() : it->second;
  };
  if (!get("white").empty()) f->names[0] = {get("white"), true, false};
  if (!get("black").empty()) f->names[1] = {get("black"), false, true};
  if (!get("player").empty()) f->names[0] = {get("player"), true, true};
  f->event = get("event");
  if (!get("eco").empty() && !parse_range(get("eco"), &f->eco_from, &f->eco_to)) return false;
  if (!get("years").empty()) {
    std::string from, to;
    if (!parse_range(get("years"), &from, &to)) return false;
    f->year_from = std::atoi(from.c_str());
    f->year_to = std::atoi(to.c_str());
  }
  const std::string result = get("result");
  if (result == "1-0") f->results = kFilterResultWhite;
  else if (result == "0-1") f->results = kFilterResultBlack;
  else if (result == "draw" || result == "1/2-1/2") f->results = kFilterResultDraw;
  else if (!result.empty()) return false;
  return true;
}

int run_search(const DbArgs& a) {
  SearchFilter filter;
  if (!build_filter(a, &filter)) {
    std::fprintf(stderr, "db search: bad criterion\n");
    return 2;
  }
  int error = 0;
  CollectionPtr h = open_existing(a.input, &error);
  if (!h) {
    std::fprintf(stderr, "db: cannot open %s (error %d)\n", a.input.c_str(), error);
    return 2;
  }
  const int request = filter_request(filter);
  h->main_line_limit = filter_main_line_limit(filter);
  GameRecord* game = new GameRecord{};
  int found = 0, unreadable = 0;
  std::string numbers;
  for (int n = 0; n < h->game_count; ++n) {
    if (read_collection_game(*h, n, game, request)) {
      ++unreadable;
      continue;
    }
    if (!game_matches_filter(filter, *game)) continue;
    ++found;
    numbers += std::to_string(n + 1) + "\n";
  }
  comments_free(&game->comments);
  delete game;
  std::fputs(numbers.c_str(), stdout);
  if (unreadable) std::fprintf(stderr, "db: %d games cannot be read\n", unreadable);
  std::printf("found %d of %d\n", found, h->game_count);
  return 0;
}

int run_info(const DbArgs& a) {
  int error = 0;
  CollectionPtr h = open_existing(a.input, &error);
  if (!h) {
    std::fprintf(stderr, "db: cannot open %s (error %d)\n", a.input.c_str(), error);
    return 2;
  }
  std::printf("format %d\nversion %d\ngames %d\nread-only %d\ndescription %s\n", h->format,
              h->version, h->game_count, h->read_only ? 1 : 0, h->description.c_str());
  return 0;
}

int run(const tool::Args& args) {
  DbArgs a;
  if (!parse_db_args(args, &a)) {
    std::fprintf(stderr,
                 "usage: chesstool db import IN.pgn --out X.CHG [--format 1|3|6]\n"
                 "       chesstool db export X.CHG --out OUT.pgn\n"
                 "       chesstool db search X.CHG [--white P] [--black P] [--player P] "
                 "[--event P] [--eco A00-B99] [--years Y1-Y2] [--result 1-0|0-1|draw]\n"
                 "       chesstool db info X.CHG\n");
    return 2;
  }
  if (!load_tree()) return 2;
  if (a.verb == "import") return run_import(a);
  if (a.verb == "export") return run_export(a);
  if (a.verb == "search") return run_search(a);
  return run_info(a);
}

int run_huffstats(const tool::Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: chesstool huffstats IN.pgn\n");
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) return 2;
  HostFileLines lines(in);
  PgnReader reader(lines);
  GameRecord* game = new GameRecord{};
  uint64_t counts[256] = {};
  int games = 0;
  for (;;) {
    if (!reader.read_game(game)) {
      if (reader.failed()) continue;
      break;
    }
    std::vector<uint8_t> stream;
    if (format6_byte_stream(*game, stream)) continue;
    for (uint8_t b : stream) ++counts[b];
    ++games;
  }
  comments_free(&game->comments);
  delete game;
  std::printf("# byte frequencies of the version-6 move streams of %d games\n", games);
  for (int v = 0; v < 256; ++v) std::printf("%d %llu\n", v, static_cast<unsigned long long>(counts[v]));
  return 0;
}

}  // namespace

CHESSTOOL_COMMAND("db", "db import|export|search|info ...  (game collections)", run);
CHESSTOOL_COMMAND("huffstats", "huffstats IN.pgn  (byte frequencies of version-6 streams)",
                  run_huffstats);
