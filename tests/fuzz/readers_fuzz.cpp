// Seeded fuzz loop over the program's file readers: PGN, EPD, FEN, free text, .GAM and the
// compact record, the foreign binary saved games and dot-directive files, .STY, CHESS.INI, the
// bitmap font and the piece sets. Each target starts from files our own writers make (or the
// built game directory's files), mutates them and feeds every mutant to the reader, which
// must read it or refuse it: a crash, a sanitizer report or a hang (the test's timeout) is a
// fault.
//   fuzz_readers TARGET ITERATIONS        (TARGET "list" prints the targets)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/control_ui.h"
#include "control/playing_style.h"
#include "control/profiles.h"
#include "control/remote_link.h"
#include "control/shared_link.h"
#include "games/compact_game.h"
#include "games/db_board.h"
#include "games/epd_import.h"
#include "games/fen.h"
#include "games/foreign_games.h"
#include "games/gam_file.h"
#include "games/game_record.h"
#include "games/notation.h"
#include "games/pgn.h"
#include "games/rules_fen.h"
#include "games/text_import.h"
#include "games/text_lines.h"
#include "mutate.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "support/cmg_writer.h"
#include "support/game_builder.h"
#include "support/headless_links.h"
#include "support/temp_game_dir.h"
#include "support/test_engine_board.h"
#include "ui/font_loader.h"
#include "ui/graphics_startup.h"
#include "ui/image.h"
#include "ui/piece_set.h"
#include "ui/ui_services.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Thrown by the fatal handlers that install_refusals puts in place, so a fatal error ends one
// input instead of the run; only the font and piece-set runs catch it.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The string's characters, without a terminating zero, as a seed.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string text_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
// Reads a file of the game directory through the DOS layer; a missing file gives no bytes, which
// main refuses as an empty seed.
Bytes file_bytes(const char* dos_name) {
  auto all = dos::read_all(dos_name);
  return all ? *all : Bytes{};
}
// Reads a file by host path; a missing file gives no bytes, which main refuses as an empty seed.
Bytes host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Readers that take a file name get the mutant written under that name in the game directory
// first.
void put_file(const char* dos_name, const uint8_t* data, size_t size) {
  dos::write_all(dos_name, data, size);
}

// The sample game (a variation, comments, names, an event) as the current game.
void sample_game() { build_sample_game(); }

// Three games: a variation, a comment and a numeric annotation; a set-up position with a promotion
// and castling; and a result followed at once by the next tag, with no blank line between them.
const char kPgnSeed[] =
    "[Event \"Club\"]\n[Site \"Town\"]\n[Date \"1999.01.02\"]\n[White \"A\"]\n[Black \"B\"]\n"
    "[Result \"1-0\"]\n\n1. e4 e5 (1... c5 2. Nf3 {Sicilian} d6) 2. Nf3 Nc6 3. Bb5 a6 $1 4. Ba4 "
    "Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0\n\n"
    "[Event \"Set-up\"]\n[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K2R w K - 0 1\"]\n\n"
    "1. a8=Q+ Kd7 2. O-O *\n\n"
    "[Event \"glued\"]\n\n1. d4 d5 (2. c4 Nf6) 2. c4 *[Event \"next\"]\n\n1. e4 0-1\n";

const char kTextSeed[] =
    "White: A\nBlack: B\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n4. Ba4 Nf6 5. O-O Be7\n";

// seeds makes the starting inputs, and may write files into the game directory, so it is called
// only after main has set that directory up; run feeds one input to the reader.
struct Target {
  std::function<std::vector<Bytes>()> seeds;
  std::function<void(const uint8_t*, size_t)> run;
};

// The lambdas only capture nothing and run later; building the map does no file work.
std::map<std::string, Target> targets() {
  std::map<std::string, Target> t;
  t["pgn"] = {[] { return std::vector<Bytes>{bytes_of(kPgnSeed)}; },
              [](const uint8_t* d, size_t n) {
                const std::string text = text_of(d, n);
                MemoryLines lines(text);
                PgnReader reader(lines);
                GameRecord* game = new GameRecord{};
                // A failed read does not stop the loop, so further games are tried; the 100000 cap
                // bounds input on which every read fails.
                for (int i = 0; i < 100000; ++i)
                  if (!reader.read_game(game) && !reader.failed()) break;
                // Releases the comments the reads attached before the record is deleted.
                comments_free(&game->comments);
                delete game;
              }};
  t["epd"] = {[] {
                return std::vector<Bytes>{bytes_of(
                    "% a comment\n"
                    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; "
                    "id \"one\";\n4k3/8/8/8/8/8/8/4K2R w K - 0 1\n")};
              },
              [](const uint8_t* d, size_t n) {
                const std::string text = text_of(d, n);
                MemoryLines lines(text);
                GameRecord* game = new GameRecord{};
                PositionRecord position{};
                std::string error;
                epd_read(game, &position, lines, &error);
                comments_free(&game->comments);
                delete game;
              }};
  t["fen"] = {[] {
                return std::vector<Bytes>{
                    bytes_of(fen_full_text(standard_start_record())),
                    bytes_of("r3k2r/pp1b1ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6 12 30")};
              },
              [](const uint8_t* d, size_t n) {
                const std::string text = text_of(d, n);
                PositionRecord record{};
                std::string error;
                fen_read(text.c_str(), &record, &error);
                // The same text read with another set of piece letters and side letters.
                fen_read_letters(text.c_str(), &record, "BSLTDK", "ws", &error);
                fen_placement_to_record(text, &record, &error);
              }};
  t["text"] = {[] { return std::vector<Bytes>{bytes_of(kTextSeed)}; },
               [](const uint8_t* d, size_t n) {
                 std::vector<std::string> lines;
                 const std::string text = text_of(d, n);
                 MemoryLines source(text);
                 std::string line;
                 while (lines.size() < 5000 && source.next(line)) lines.push_back(line);
                 TextGame* game = new TextGame{};
                 text_game_parse(lines, game);
                 comments_free(&game->record.comments);
                 delete game;
               }};
  t["gam"] = {[] {
                // The seeds come from the program's own writer: the sample game saved once with
                // each value of the flag, and each mutant is loaded with both values below.
                sample_game();
                gam_save("SEED1.GAM", true);
                gam_save("SEED2.GAM", false);
                return std::vector<Bytes>{file_bytes("SEED1.GAM"), file_bytes("SEED2.GAM")};
              },
              [](const uint8_t* d, size_t n) {
                put_file("FUZZ.GAM", d, n);
                // Each call runs whatever the one before it answered, so the loaders also see
                // files the ownership test rejects.
                gam_is_own("FUZZ.GAM");
                gam_read_description("FUZZ.GAM");
                gam_load("FUZZ.GAM", true);
                gam_load("FUZZ.GAM", false);
              }};
  t["compact"] = {[] {
                    sample_game();
                    auto f = dos::File::open("SEED.CMP", "wb");
                    game_write_compact(*f);
                    // Closes the file so its bytes are all written before file_bytes reads it
                    // back.
                    f.reset();
                    return std::vector<Bytes>{file_bytes("SEED.CMP")};
                  },
                  [](const uint8_t* d, size_t n) {
                    put_file("FUZZ.CMP", d, n);
                    auto f = dos::File::open("FUZZ.CMP", "rb");
                    if (f) game_read_compact(*f);
                  }};
  // The link's record reader: the input is the peer's record file, read by a connected end.
  t["link"] = {[] {
                 sample_game();
                 auto f = dos::File::open("SEED.CMP", "wb");
                 game_write_compact(*f);
                 f.reset();
                 // A record word 1, the chat bytes filled with 'x', five more four-byte records
                 // starting 3, 4, 9, 6 and 5, then a compact game; the second seed is the lone
                 // word 2.
                 Bytes seed = {1, 0, 0, 0};
                 seed.resize(4 + kLinkChatBytes, 'x');
                 for (uint8_t type : {3, 4, 9, 6, 5}) seed.insert(seed.end(), {type, 0, 0, 0});
                 const Bytes game = file_bytes("SEED.CMP");
                 seed.insert(seed.end(), game.begin(), game.end());
                 return std::vector<Bytes>{seed, Bytes{2, 0, 0, 0}};
               },
               [](const uint8_t* d, size_t n) {
                 // Static, so the two ends connect once per process and later inputs reuse the
                 // connection while the reader stays connected.
                 static LinkSession reader, writer;
                 if (!reader.connected()) {
                   writer.close();
                   dos::make_directory("LINK");
                   writer.begin_connect("LINK", "Writer");
                   reader.begin_connect("LINK", "Reader");
                   // Each round advances both ends once; four rounds are allowed before giving up.
                   for (int i = 0; i < 4 && !reader.connected(); ++i) {
                     writer.continue_connect();
                     reader.continue_connect();
                   }
                   // A runtime_error, not Refused, so a link that cannot connect stops the whole
                   // run.
                   if (!reader.connected()) throw std::runtime_error("the link does not connect");
                 }
                 // The mutant takes the place of the peer's file; removing the reader's own file
                 // and resetting the control interface gives the next input the same starting
                 // state.
                 put_file(reader.peer_file().c_str(), d, n);
                 reader.receive();
                 dos::remove_file(reader.own_file());
                 reset_control_ui();
               }};
  // The other maker's move records in md.cm0.
  t["remote"] = {[] {
                   const Move e2e4 = make_move_word(cell_offset(4, 1), cell_offset(4, 3));
                   return std::vector<Bytes>{remote_move_record(e2e4),
                                             Bytes{3, 2, 0, 0xFD, 0xFF, 0x10, 0x00, 4},
                                             kRemoteAcknowledgement, kRemoteNewGame};
                 },
                 [](const uint8_t* d, size_t n) {
                   // Any move a record yields must survive a write and a second read unchanged.
                   const auto move = remote_record_move(Bytes(d, d + n));
                   if (move && remote_record_move(remote_move_record(*move)) != move)
                     throw std::logic_error("a move record does not read back");
                 }};
  t["cmg"] = {[] {
                CmgFixture plain;
                plain.record("e2e4", 35);
                plain.record("e7e5", 40);
                plain.record("g1f3", 90);
                plain.end_of_list();
                CmgFixture tagged;
                tagged.tagged = true;
                tagged.tag_move("d2d4", 10);
                tagged.tag_move("d7d5", 20);
                return std::vector<Bytes>{bytes_of(plain.bytes()), bytes_of(tagged.bytes())};
              },
              [](const uint8_t* d, size_t n) {
                put_file("FUZZ.CMG", d, n);
                // The reader runs only on files the recognizer accepts.
                if (is_foreign_saved_game("FUZZ.CMG")) read_foreign_saved_game("FUZZ.CMG");
              }};
  t["dot"] = {[] {
                return std::vector<Bytes>{
                    bytes_of(".SETUP\n[BKe8 WKe1  WPb7 BPh3]\ne8d7\nb7b8Q\nh3h2\nb8b1\nh2h1r\n"),
                    bytes_of("e2e4\ne7e5\ng1f3\nb8c6\n")};
              },
              [](const uint8_t* d, size_t n) {
                put_file("FUZZ.GAM", d, n);
                read_dot_text_game("FUZZ.GAM");
              }};
  t["sty"] = {[] {
                return std::vector<Bytes>{host_file(std::string(CHESS_HOME_DIR) +
                                                    "/DATAFILE/CHESS.STY")};
              },
              [](const uint8_t* d, size_t n) {
                StyleRecord style{};
                uint32_t switches[kSwitchWordCount] = {};
                // The bytes are decoded straight from memory first, then again through the file
                // reader.
                decode_style(d, n, style, switches);
                put_file("FUZZ.STY", d, n);
                read_style("FUZZ.STY");
                apply_style_scaling();
              }};
  t["ini"] = {[] {
                // Profiles 0 and 3 are written so the seed holds more than one profile.
                write_profile(0, default_profile());
                PlayerProfile other = default_profile();
                write_profile(3, other);
                return std::vector<Bytes>{file_bytes(kProfileFile)};
              },
              [](const uint8_t* d, size_t n) {
                put_file(kProfileFile, d, n);
                PlayerProfile profile{};
                // Every slot is read, including those the file does not hold.
                for (int i = 0; i < kProfileCount; ++i) read_profile(i, &profile);
                std::array<ProfileListEntry, kProfileCount> names{};
                list_profiles(names);
              }};
  t["font"] = {[] {
                 return std::vector<Bytes>{host_file(std::string(CHESS_HOME_DIR) +
                                                     "/DATAFILE/8X16.FON")};
               },
               [](const uint8_t* d, size_t n) {
                 put_file("FUZZ.FON", d, n);
                 try {
                   // A fatal error from the loader arrives here as Refused.
                   LoadBitmapFont("FUZZ.FON");
                 } catch (const Refused&) {
                 }
               }};
  t["pieceset"] = {[] {
                     return std::vector<Bytes>{
                         host_file(std::string(CHESS_HOME_DIR) + "/PIECES/wood.2ds"),
                         host_file(std::string(CHESS_HOME_DIR) + "/DATAFILE/BWPIECES.MON")};
                   },
                   [](const uint8_t* d, size_t n) {
                     put_file("FUZZ.2DS", d, n);
                     // The same bytes also stand as the mono piece set; the DATAFILE directory it
                     // goes in is made by main.
                     put_file("DATAFILE\\BWPIECES.MON", d, n);
                     try {
                       // The file is loaded once as a 2D set and once not.
                       for (bool is2d : {true, false}) {
                         auto f = dos::File::open("FUZZ.2DS", "rb");
                         if (f) LoadPieceSetFile(*f, is2d);
                       }
                       LoadMonoSet();
                     } catch (const Refused&) {
                     }
                     // Runs after a refusal too, since the catch above ends the try, so no images
                     // carry over to the next input.
                     FreeAllImages();
                     FreeMonoImages();
                   }};
  return t;
}

// The fatal paths of the interface end a real run; here they end the one input.
void install_refusals() {
  // Replaces only the two fatal entries of the installed table; a throwing handler never returns,
  // so ui_fatal's own fatal_error after it is not reached.
  UiServices& ui = ui_services();
  ui.fatal = [](const char* text) { throw Refused(text ? text : ""); };
  ui.fatal_message = [](int) { throw Refused("message"); };
}

}  // namespace

int main(int argc, char** argv) {
  // Two arguments are allowed only for "list"; a target needs a name and a count.
  if (argc < 3 && !(argc == 2 && std::strcmp(argv[1], "list") == 0)) {
    std::fprintf(stderr, "usage: fuzz_readers TARGET ITERATIONS\n");
    return 2;
  }
  std::map<std::string, Target> all = targets();
  // argv[1] exists here, since the check above needs at least two arguments.
  if (std::strcmp(argv[1], "list") == 0) {
    for (const auto& [name, target] : all) std::printf("%s\n", name.c_str());
    return 0;
  }
  auto it = all.find(argv[1]);
  if (it == all.end()) {
    std::fprintf(stderr, "fuzz_readers: no target %s\n", argv[1]);
    return 2;
  }
  // A text that is not a number gives 0 iterations, and only the seeds run.
  const long iterations = std::atol(argv[2]);
  // The order matters: the headless platform, then the game directory with DATAFILE, then the
  // links and services, and only then the seeds, which save games and write files.
  if (!platform::init(platform::Backend::Headless)) return 2;
  test_support::TempGameDir home;
  home.make_dir("DATAFILE");
  use_test_engine_board();
  install_headless_links();
  notation_install_game_links();
  // Installed before any seed runs, so a fatal error during a seed is also a refusal.
  install_refusals();
  const Target& target = it->second;
  const std::vector<Bytes> seeds = target.seeds();
  // Each seed is first run as it is; an empty one stops the run, since mutating from it would say
  // little.
  for (const Bytes& s : seeds) {
    if (s.empty()) {
      std::fprintf(stderr, "fuzz_readers: an empty seed for %s\n", argv[1]);
      return 2;
    }
    target.run(s.data(), s.size());
  }
  // A fixed generator seed, so the same target and count repeat the same mutants.
  std::mt19937 rng(12345);
  for (long i = 0; i < iterations; ++i) {
    // Each mutant starts from a seed picked at random and may splice in pieces of any seed.
    const Bytes input = fuzz::mutate(seeds[rng() % seeds.size()], seeds, rng);
    target.run(input.data(), input.size());
  }
  // The current game is cleared before the platform shuts down.
  game_clear();
  platform::shutdown();
  std::printf("%s: %ld inputs without a fault\n", argv[1], iterations);
  return 0;
}
