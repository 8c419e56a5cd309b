// make_sounds: synthesizes the release's sounds (tones, chords and noise bursts) and writes the
// .seq files that synchronise them with the films.
//   make_sounds DIR   writes sound1.voc, sound2.voc, sound1.seq, sound2.seq and the insert
//                     samples knock.raw and chime.raw into DIR
// Everything is computed from fixed numbers (the noise from the project's LCG), so the files are
// the same on every build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "release/voc_file.h"

namespace {

constexpr double kRate = kVocSampleRate;  // 21,739 samples a second
constexpr double kPi = 3.14159265358979323846;

using Track = std::vector<double>;  // -1 .. 1

size_t samples_for(double seconds) { return size_t(seconds * kRate); }

// The project's random generator: 1103515245 / 12345, 15 bits.
struct Lcg {
  uint32_t state;
  int next() {
    state = state * 1103515245u + 12345u;
    return int((state >> 16) & 0x7FFF);
  }
  double unit() { return next() / 16383.5 - 1.0; }
};

double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A soft organ-like tone: a few harmonics under an attack-decay-release envelope.
void add_tone(Track& t, double start, double length, double hz, double gain) {
  size_t first = samples_for(start), n = samples_for(length);
  for (size_t i = 0; i < n && first + i < t.size(); ++i) {
    double s = double(i) / kRate;
    double env = std::min(1.0, s / 0.03) * std::exp(-1.6 * s) * std::min(1.0, (length - s) / 0.08);
    double x = 2 * kPi * hz * s;
    double v = std::sin(x) + 0.35 * std::sin(2 * x) + 0.15 * std::sin(3 * x);
    t[first + i] += gain * env * v / 1.5;
  }
}

void add_chord(Track& t, double start, double length, std::initializer_list<int> notes, double gain) {
  for (int note : notes) add_tone(t, start, length, midi_hz(note), gain / double(notes.size()));
}

// A noise burst through a simple low-pass, falling off fast: a piece set down on the board.
Track knock(double length, uint32_t seed) {
  Track t(samples_for(length));
  Lcg lcg{seed};
  double low = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    double s = double(i) / kRate;
    low += 0.25 * (lcg.unit() - low);
    t[i] = 0.9 * low * std::exp(-45 * s) + 0.5 * std::sin(2 * kPi * 180 * s) * std::exp(-30 * s);
  }
  return t;
}

// A bell: inharmonic partials with their own decays.
Track chime(double length) {
  Track t(samples_for(length));
  const double partials[][3] = {{880, 0.5, 3.0}, {880 * 2.76, 0.25, 5.0}, {880 * 5.40, 0.12, 8.0},
                                {880 * 0.5, 0.2, 2.0}};
  for (size_t i = 0; i < t.size(); ++i) {
    double s = double(i) / kRate;
    for (const auto& p : partials) t[i] += p[1] * std::sin(2 * kPi * p[0] * s) * std::exp(-p[2] * s);
  }
  return t;
}

std::vector<uint8_t> to_bytes(const Track& t) {
  std::vector<uint8_t> out(t.size());
  for (size_t i = 0; i < t.size(); ++i)
    out[i] = uint8_t(std::clamp(int(std::lround(128 + 120 * t[i])), 1, 255));
  return out;
}

// The title: a rising fanfare over two films (3 s each), a last chord ringing out.
Track title_sound() {
  Track t(samples_for(6.6));
  const int chords[][3] = {{48, 55, 64}, {53, 57, 65}, {55, 59, 67}, {48, 55, 64},
                           {52, 60, 67}, {53, 60, 69}, {55, 62, 71}, {60, 64, 72}};
  for (int c = 0; c < 8; ++c)
    add_chord(t, c * 0.75, c == 7 ? 1.05 : 0.8, {chords[c][0], chords[c][1], chords[c][2]}, 0.55);
  const int melody[] = {72, 76, 79, 84, 83, 79, 81, 84};
  for (int m = 0; m < 8; ++m) add_tone(t, 3.0 + m * 0.375, 0.4, midi_hz(melody[m]), 0.25);
  return t;
}

// The closing: a falling line over a slow chord change, fading out.
Track closing_sound() {
  Track t(samples_for(5.6));
  add_chord(t, 0.0, 1.4, {57, 60, 64}, 0.5);
  add_chord(t, 1.4, 1.4, {53, 57, 60}, 0.5);
  add_chord(t, 2.8, 1.4, {55, 59, 62}, 0.5);
  add_chord(t, 4.2, 1.4, {48, 55, 64}, 0.5);
  const int melody[] = {76, 74, 72, 71, 69, 67, 65, 64, 62, 60};
  for (int m = 0; m < 10; ++m) add_tone(t, m * 0.5, 0.55, midi_hz(melody[m]), 0.22);
  return t;
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

bool write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  return write_file(path, std::string(bytes.begin(), bytes.end()));
}

// .seq lines in DOS text form. Frame numbers count across the sequence's films (18 a second);
// a position point cuts the film that is showing when the sound reaches it.
std::string seq_text(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool ok = true;
  ok &= write_bytes(dir / "sound1.voc", make_voc(to_bytes(title_sound())));
  ok &= write_bytes(dir / "sound2.voc", make_voc(to_bytes(closing_sound())));
  // Insert samples are raw bytes: they are mixed into the sound from their first byte.
  ok &= write_bytes(dir / "knock.raw", to_bytes(knock(0.12, 7)));
  ok &= write_bytes(dir / "chime.raw", to_bytes(chime(0.9)));
  // Title: the pieces land on frames 22-46 of the first film, which is cut at 3 s (65,217
  // samples) so the second starts with the melody; the chime greets the title text.
  ok &= write_file(dir / "sound1.seq",
                   seq_text({"file=knock.raw", "file=chime.raw", "24 0", "34 0", "44 0",
                             "-1 65217", "70 1"}));
  // Closing: a knock for each move of the game (every 8 frames), the chime at the mate.
  ok &= write_file(dir / "sound2.seq",
                   seq_text({"file=knock.raw", "file=chime.raw", "8 0", "16 0", "24 0", "32 0",
                             "40 0", "48 0", "56 1", "-1 69565"}));
  if (!ok) std::fprintf(stderr, "make_sounds: cannot write to %s\n", argv[1]);
  return ok ? 0 : 1;
}
