#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/field_io.h"
#include "stream_fixture.h"

namespace {

struct Read {
  bool real;
  int width;
  FieldStatus status;
  double value;
};

struct Case {
  const char* name;
  std::string text;
  std::vector<Read> reads;
};

const Read I(int width, FieldStatus s, double v) { return {false, width, s, v}; }
const Read R(int width, FieldStatus s, double v) { return {true, width, s, v}; }

class FieldReaders : public ::testing::TestWithParam<Case> {};

TEST_P(FieldReaders, ReadsStatusAndValue) {
  const Case& c = GetParam();
  FileHandle f = streamWith(c.text);
  for (std::size_t k = 0; k < c.reads.size(); ++k) {
    const Read& r = c.reads[k];
    SCOPED_TRACE("read " + std::to_string(k));
    if (r.real) {
      double v = 99.0;
      EXPECT_EQ(readRealField(f.get(), r.width, &v), r.status);
      EXPECT_DOUBLE_EQ(v, r.value);
    } else {
      std::int32_t v = 99;
      EXPECT_EQ(readIntField(f.get(), r.width, &v), r.status);
      EXPECT_EQ(v, static_cast<std::int32_t>(r.value));
    }
  }
}

const std::string kLongToken = std::string(120, '7') + " 5\n";

INSTANTIATE_TEST_SUITE_P(
    Table, FieldReaders,
    ::testing::Values(
        Case{"separators_and_blank_lines", "7,8\n\n 9",
             {I(0, FieldSeparated, 7), I(0, FieldEndsLine, 8), I(0, FieldNone, 0)}},
        Case{"value_followed_by_newline_is_read", "7,8\n\n 9\n",
             {I(0, FieldSeparated, 7), I(0, FieldEndsLine, 8), I(0, FieldEndsLine, 9)}},
        Case{"exponent_as_real", "-3.5e2\n", {R(0, FieldEndsLine, -350)}},
        Case{"exponent_as_integer", "-3.5e2\n", {I(0, FieldEndsLine, -3)}},
        Case{"d_exponent_stops_conversion", "1.5D3 ", {R(0, FieldSeparated, 1.5)}},
        Case{"integer_from_real_and_junk", "1.7 1e3 12abc abc\t",
             {I(0, FieldSeparated, 1), I(0, FieldSeparated, 1), I(0, FieldSeparated, 12),
              I(0, FieldSeparated, 0)}},
        Case{"tabs_and_commas", "\t 4\t,5,\n", {I(0, FieldSeparated, 4), I(0, FieldSeparated, 5)}},
        Case{"real_forms", ".5 -2. +3e-1 1e 7e+ \n",
             {R(0, FieldSeparated, 0.5), R(0, FieldSeparated, -2.0), R(0, FieldSeparated, 0.3),
              R(0, FieldSeparated, 1.0), R(0, FieldSeparated, 7.0)}},
        Case{"no_hex_inf_or_nan", "0x10 inf nan \n",
             {R(0, FieldSeparated, 0), R(0, FieldSeparated, 0), R(0, FieldSeparated, 0)}},
        Case{"crlf_reads_like_lf", "3\r\n4\r\n", {I(0, FieldEndsLine, 3), I(0, FieldEndsLine, 4)}},
        Case{"integer_overflow_clamps", "99999999999 -99999999999 ",
             {I(0, FieldSeparated, 2147483647), I(0, FieldSeparated, -2147483648.0)}},
        Case{"over_long_token_is_cut_not_overrun", kLongToken,
             {R(0, FieldSeparated, std::stod(std::string(79, '7'))),
              I(0, FieldEndsLine, 5)}},
        Case{"fixed_three_blanks_and_12", "   12\n", {I(5, FieldSeparated, 12)}},
        Case{"fixed_two_blanks_and_12", "  12\n", {I(5, FieldEndsLine, 12)}},
        Case{"fixed_five_blanks", "     \n", {I(5, BlankField, 0)}},
        Case{"fixed_empty_line", "\n", {I(5, BlankEndsLine, 0)}},
        Case{"fixed_blanks_then_newline", "  \n", {R(5, BlankEndsLine, 0)}},
        Case{"fixed_consecutive_fields", "   1.5  -2.0\n",
             {R(6, FieldSeparated, 1.5), R(6, FieldSeparated, -2.0), R(6, BlankEndsLine, 0)}},
        Case{"fixed_at_end_of_file", "", {I(5, FieldNone, 0)}},
        Case{"free_at_end_of_file", "  \n\n", {R(0, FieldNone, 0)}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SkipCommentLines, SkipsCommentsAndEatsOneCharacter) {
  FileHandle f = streamWith("# one\n# two\n 10 20\n");
  EXPECT_EQ(skipCommentLines(f.get()), ' ');
  std::int32_t v = 0;
  readIntField(f.get(), 0, &v);
  EXPECT_EQ(v, 10);
}

TEST(SkipCommentLines, DigitAtLineStartIsLost) {
  FileHandle f = streamWith("# c\n10 20\n");
  EXPECT_EQ(skipCommentLines(f.get()), '1');
  std::int32_t v = 99;
  EXPECT_EQ(readIntField(f.get(), 0, &v), FieldSeparated);
  EXPECT_EQ(v, 0);
}

TEST(SkipCommentLines, OverlongCommentLeavesItsRemainderAsData) {
  FileHandle f = streamWith("#" + std::string(199, 'x') + "Z 5\n 7\n");
  // 200 characters are skipped (199 x and the Z); " 5" remains as data.
  skipCommentLines(f.get());
  std::int32_t v = 0;
  readIntField(f.get(), 0, &v);
  EXPECT_EQ(v, 5);
}

TEST(SkipRestOfLine, StopsAfterNewlineOrLimit) {
  FileHandle f = streamWith("abc\nxyz");
  EXPECT_EQ(skipRestOfLine(f.get(), 200), 1);
  EXPECT_EQ(std::fgetc(f.get()), 'x');
  EXPECT_EQ(skipRestOfLine(f.get(), 1), 0);
  EXPECT_EQ(std::fgetc(f.get()), 'z');
  EXPECT_EQ(skipRestOfLine(f.get(), 200), 0);
}

TEST(ReadLinePiece, BehavesLikeFgetsWithCrLfFolded) {
  FileHandle f = streamWith("abcdef\r\nxy\n");
  char buffer[5];
  ASSERT_TRUE(readLinePiece(f.get(), buffer, 5));
  EXPECT_STREQ(buffer, "abcd");
  ASSERT_TRUE(readLinePiece(f.get(), buffer, 5));
  EXPECT_STREQ(buffer, "ef\n");
  ASSERT_TRUE(readLinePiece(f.get(), buffer, 5));
  EXPECT_STREQ(buffer, "xy\n");
  EXPECT_FALSE(readLinePiece(f.get(), buffer, 5));
}

TEST(StripNewlines, ReplacesEveryNewlineWithinSize) {
  char text[8] = {'a', '\n', 'b', '\n', 'c', 'd', '\n', '\0'};
  stripNewlines(text, 4);
  EXPECT_STREQ(text, "a");
  EXPECT_EQ(text[3], '\0');
  EXPECT_EQ(text[6], '\n');
}

TEST(IndexOfChar, FindsFirstOrMinusOne) {
  EXPECT_EQ(indexOfChar("1.2e+05", 'e'), 3);
  EXPECT_EQ(indexOfChar("abcabc", 'c'), 2);
  EXPECT_EQ(indexOfChar("abc", 'z'), -1);
  EXPECT_EQ(indexOfChar("", 'a'), -1);
}

}  // namespace
