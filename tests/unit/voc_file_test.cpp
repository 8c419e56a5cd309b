/*
 * Checks read_voc against files built by make_voc. Samples and rate survive a round trip, extra
 * block types are read or passed over, and malformed files are refused with a non-empty error
 * message. Byte offsets are counted from kVocHeaderSize, where the first block starts.
 */
#include "release/voc_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes from i * 7 + 3, wrapping at 256: i = 36 gives 255 and i = 37 gives 6.
std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
  return v;
}

TEST(VocFile, OurFilesReadBackSampleForSample) {
  for (size_t n : {size_t(0), size_t(1), size_t(11264), size_t(43478)}) {
    std::vector<uint8_t> samples = ramp(n);
    std::vector<uint8_t> file = make_voc(samples);
    std::string error;
    auto sound = read_voc(file, &error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->samples, samples);
    EXPECT_EQ(sound->sample_rate, kVocSampleRate);
    // Samples start six bytes into the first block; the packed case below sets byte five of that
    // block.
    EXPECT_EQ(sound->data_offset, kVocHeaderSize + 6);
  }
}

TEST(VocFile, ContinuationSilenceAndOtherBlocks) {
  std::vector<uint8_t> file = make_voc(std::vector<uint8_t>{1, 2, 3});
  file.pop_back();  // the terminator
  file.insert(file.end(), {2, 2, 0, 0, 9, 8});        // continuation
  file.insert(file.end(), {3, 3, 0, 0, 3, 0, 210});   // 4 samples of silence
  file.insert(file.end(), {5, 2, 0, 0, 'h', 0});      // text: passed over
  file.push_back(0);
  file.insert(file.end(), {1, 2, 3});  // after the terminator: ignored
  auto sound = read_voc(file);
  ASSERT_TRUE(sound);
  // Silence is read as the value 128, and nothing after the terminator counts.
  EXPECT_EQ(sound->samples, (std::vector<uint8_t>{1, 2, 3, 9, 8, 128, 128, 128, 128}));
}

TEST(VocFile, BadFilesAreRefused) {
  std::vector<uint8_t> good = make_voc(ramp(100));
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  std::vector<uint8_t> signature = good;
  signature[0] = 'c';
  cases.push_back({"signature", signature});
  std::vector<uint8_t> cut = good;
  cut.resize(good.size() - 10);
  cases.push_back({"block past the end", cut});
  std::vector<uint8_t> packed = good;
  packed[kVocHeaderSize + 5] = 1;
  cases.push_back({"packed", packed});
  std::vector<uint8_t> second_rate = good;
  second_rate.pop_back();
  // A block of type 1 whose rate byte differs from the first block's.
  second_rate.insert(second_rate.end(), {1, 3, 0, 0, 100, 0, 5, 0});
  cases.push_back({"second rate", second_rate});
  std::vector<uint8_t> head_cut = good;
  // The terminator becomes a type 2 block that keeps only one of its three length bytes.
  head_cut.back() = 2;
  head_cut.push_back(1);
  cases.push_back({"block head past the end", head_cut});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read_voc(c.file, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
