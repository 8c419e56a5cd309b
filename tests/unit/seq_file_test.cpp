/*
 * Checks the parser for sound sequence text: "frame value" lines become synch points, with -1 as a
 * position point, and "file=" lines name insert samples kept in file order. Lines that do not hold
 * exactly two readable numbers are skipped and do not count toward kMaxSynchPoints. Going past the
 * point or sample limits returns an error text. Sample names must be bare, and a caller's
 * predicate can drop unloaded ones. Path helpers derive a sample's path and a sound's .seq path
 * from the folder of the given file.
 */
#include "release/seq_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SeqFile, PointsAndSamplesInFileOrder) {
  SeqFile seq;
  // "FILE=" matches regardless of case, blanks around the name and before numbers are trimmed, and
  // both CR LF and LF end lines.
  auto error = parse_seq_text("  FILE=  chime.voc\r\n36 0\r\n-1 43478\n\t 72 1\nfile=gong.voc\n", seq);
  EXPECT_FALSE(error);
  EXPECT_EQ(seq.sample_names, (std::vector<std::string>{"chime.voc", "gong.voc"}));
  ASSERT_EQ(seq.points.size(), 3u);
  EXPECT_EQ(seq.points[0].frame, 36);
  EXPECT_EQ(seq.points[0].value, 0);
  EXPECT_EQ(seq.points[1].frame, kPositionPoint);
  EXPECT_EQ(seq.points[1].value, 43478);
  EXPECT_EQ(seq.points[2].frame, 72);
  // Each helper returns the index of the first point of its kind. When there is none, it returns
  // the point count, e.g. 2 for "-1 5\n-1 6" and 1 for "4 5". Each parse replaces the earlier
  // contents.
  EXPECT_EQ(first_frame_point(seq), 0u);
  EXPECT_EQ(first_position_point(seq), 1u);

  parse_seq_text("-1 5\n-1 6\n", seq);
  EXPECT_EQ(first_frame_point(seq), 2u);
  EXPECT_EQ(first_position_point(seq), 0u);
  parse_seq_text("4 5\n", seq);
  EXPECT_EQ(first_position_point(seq), 1u);
}

TEST(SeqFile, BlankAndUnreadableLinesTakeNoPlace) {
  std::string text;
  for (int i = 0; i < kMaxSynchPoints; ++i) {
    text += std::to_string(i) + " " + std::to_string(i % 3) + "\n";
    // One number alone, words, blank lines and a value too big for the field are all dropped. So
    // kMaxSynchPoints real lines still parse without error.
    text += "\n   \n7\nnot a number\n99999999999 1\n";  // none of these counts
  }
  SeqFile seq;
  EXPECT_FALSE(parse_seq_text(text, seq));
  EXPECT_EQ(seq.points.size(), size_t(kMaxSynchPoints));
  EXPECT_EQ(seq.points.back().frame, kMaxSynchPoints - 1);
}

TEST(SeqFile, TooManyEntriesAreReported) {
  std::string points;
  for (int i = 0; i <= kMaxSynchPoints; ++i) points += "1 2\n";
  SeqFile seq;
  EXPECT_EQ(parse_seq_text(points, seq), "Too many synch points in .seq file");
  // Four names are already too many samples; the same SeqFile is reused for the call.
  EXPECT_EQ(parse_seq_text("file=a\nfile=b\nfile=c\nfile=d\n", seq),
            "Too many insert samples in .seq file");
}

// The load predicate: a name for which it returns false is left out without an error.
bool only_a_and_c(const std::string& name) { return name == "a.voc" || name == "c.voc"; }

TEST(SeqFile, SampleNamesAreBareNamesAndUnloadedOnesAreLeftOut) {
  SeqFile seq;
  // Names with path parts, "..", a drive colon or nothing at all are dropped silently, and the
  // predicate then drops b.voc and d.voc.
  EXPECT_FALSE(parse_seq_text("file=..\\..\\etc\nfile=C:\\X.VOC\nfile=sub/x.voc\nfile=\nfile=a.voc\n"
                              "file=b.voc\nfile=c.voc\nfile=d.voc\n",
                              seq, only_a_and_c));
  EXPECT_EQ(seq.sample_names, (std::vector<std::string>{"a.voc", "c.voc"}));
  for (const char* bad : {"..", ".", "", "a\\b", "a/b", "d:x"}) EXPECT_FALSE(bare_sample_name(bad)) << bad;
  EXPECT_TRUE(bare_sample_name("ding.voc"));
  // The sample replaces the file part after the last backslash. With no folder the bare name is
  // returned. For a sound, only the extension changes; a name too short for one gives no path.
  EXPECT_EQ(insert_sample_path("D:\\DATAFILE\\sound1.seq", "ding.voc"), "D:\\DATAFILE\\ding.voc");
  EXPECT_EQ(insert_sample_path("sound1.seq", "ding.voc"), "ding.voc");
  EXPECT_EQ(seq_path_for_sound("D:\\DATAFILE\\sound1.voc"), "D:\\DATAFILE\\sound1.seq");
  EXPECT_FALSE(seq_path_for_sound("ab"));
}

TEST(SeqFile, LongLinesAreReadInPiecesOfFiveHundredNinetyNine) {
  // 597 blanks and "12 3": the first piece ends after "12", the next one is " 3" (one number).
  std::string text = std::string(597, ' ') + "12 3\n5 6\n";
  SeqFile seq;
  parse_seq_text(text, seq);
  // Each piece holds just one number, like the lone "7" above, so both are dropped and only "5 6"
  // counts.
  ASSERT_EQ(seq.points.size(), 1u);
  EXPECT_EQ(seq.points[0].frame, 5);
}

}  // namespace
