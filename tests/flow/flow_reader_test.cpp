// The text readers of the model files: Fortran edit descriptors, list-directed
// input, fixed fields and the geometry loader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "simulators/flow/input_text.h"
#include "simulators/flow/model_geometry.h"

namespace {

using tflow::FortranFormat;
using tflow::TextFile;

TextFile textOf(const std::vector<std::string>& lines) {
  TextFile f;
  f.path = "memory";
  f.lines = lines;
  return f;
}

struct FormatCase {
  const char* format;
  std::vector<std::string> lines;
  std::vector<double> expected;
  std::size_t linesUsed;
};

class FortranFormatRead : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FortranFormatRead, ReadsValues) {
  const FormatCase& c = GetParam();
  FortranFormat format;
  std::string reason;
  ASSERT_TRUE(tflow::parseFortranFormat(c.format, format, reason)) << reason;
  TextFile file = textOf(c.lines);
  std::vector<double> values(c.expected.size(), -1.0);
  tflow::readFormatted(file, format, values.size(), values.data(), false, "test");
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.expected[i], 1e-12) << i;
  EXPECT_EQ(file.next, c.linesUsed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FortranFormatRead,
    ::testing::Values(
        // Reversion to a new line when the format is used up.
        FormatCase{"(3F5.1)", {"  1.0  2.5 -3.0", "  4.0"}, {1.0, 2.5, -3.0, 4.0}, 2},
        // Implied decimal point and blanks inside a field.
        FormatCase{"(2F6.2)", {"  1234 1 5  "}, {12.34, 0.15}, 1},
        FormatCase{"(2E10.3)", {" 1.500E+02-2.5000E-1"}, {150.0, -0.25}, 1},
        FormatCase{"(20I4)", {"   1  -2  30"}, {1.0, -2.0, 30.0}, 1},
        FormatCase{"(1X,2(F4.1,1X))", {"x 1.5x 2.5"}, {1.5, 2.5}, 1},
        // A short line reads as blanks (zero).
        FormatCase{"(4F5.0)", {"  1.0"}, {1.0, 0.0, 0.0, 0.0}, 1},
        // Scale factor divides values without an exponent only.
        FormatCase{"(1P2E10.2)", {"     150.0  1.50E+02"}, {15.0, 150.0}, 1},
        FormatCase{"(G12.4,D12.4)", {"  2.5000E+00  1.0000D+01"}, {2.5, 10.0}, 1},
        FormatCase{"(2F10.0)", {"    1.5+03     -2.0"}, {1500.0, -2.0}, 1}));

TEST(FortranFormat, RefusesWhatItCannotRead) {
  const char* bad[] = {"10F10.0", "(10A4)", "(10F)", "(1X)", "(10F10.0", "(1000(1000(1000F1.0)))"};
  for (const char* text : bad) {
    FortranFormat format;
    std::string reason;
    EXPECT_FALSE(tflow::parseFortranFormat(text, format, reason)) << text;
    EXPECT_FALSE(reason.empty());
  }
}

TEST(ListDirected, RepeatCountsAndLineSpanning) {
  TextFile file = textOf({"1.0, 2*3.5", "4 5e-1 ignored", "next"});
  std::vector<double> v(5);
  tflow::readListDirected(file, v.size(), v.data(), false, "test");
  EXPECT_EQ(v, (std::vector<double>{1.0, 3.5, 3.5, 4.0, 0.5}));
  EXPECT_EQ(file.next, 2u);  // the rest of the last line is dropped
  TextFile bad = textOf({"1 two 3"});
  std::vector<double> w(3);
  EXPECT_THROW(tflow::readListDirected(bad, w.size(), w.data(), false, "test"), tflow::InputError);
  TextFile ints = textOf({"1 2.5"});
  EXPECT_THROW(tflow::readListDirected(ints, 2, w.data(), true, "test"), tflow::InputError);
}

TEST(FixedFields, BlanksAndSigns) {
  int i = 0;
  double d = 0.0;
  EXPECT_TRUE(tflow::parseFortranInt("        12", i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(tflow::parseFortranInt("1 0       ", i));  // blanks inside are ignored
  EXPECT_EQ(i, 10);
  EXPECT_TRUE(tflow::parseFortranInt("          ", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(tflow::parseFortranInt("      1.0 ", i));
  EXPECT_TRUE(tflow::parseFortranReal("    -500.0", 0, 0, d));
  EXPECT_EQ(d, -500.0);
  EXPECT_TRUE(tflow::parseFortranReal("     -1.5E3", 0, 0, d));
  EXPECT_EQ(d, -1500.0);
  EXPECT_FALSE(tflow::parseFortranReal("   1.5E", 0, 0, d));
  EXPECT_FALSE(tflow::parseFortranReal("  abc", 0, 0, d));
}

TEST(ModelGeometryLoad, ReadsGridThroughTheNameFile) {
  const std::string dir = std::string(TALVE_TEST_DATA) + "/flow/models/";
  // Relative file names in a name file are relative to the working folder.
  ASSERT_EQ(chdir((dir + "vertical").c_str()), 0);
  ModelGeometry g;
  std::string error;
  ASSERT_TRUE(loadModelGeometry("vertical.nam", g, error)) << error;
  EXPECT_EQ(g.layers, 3);
  EXPECT_EQ(g.rows, 1);
  EXPECT_EQ(g.columns, 5);
  EXPECT_EQ(g.delr, std::vector<double>(5, 10.0));
  EXPECT_EQ(g.top, std::vector<double>(5, 30.0));
  ASSERT_EQ(g.bottom.size(), 15u);
  EXPECT_EQ(g.bottom[0], 20.0);
  EXPECT_EQ(g.bottom[14], 0.0);
  EXPECT_EQ(g.ibound, (std::vector<int>{-1, -1, -1, -1, -1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1}));
  EXPECT_EQ(g.layerType, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(g.hnoflo, -999.0);
  EXPECT_EQ(g.hdry, -1.0e30);
  ASSERT_EQ(chdir((dir + "mound").c_str()), 0);
  ASSERT_TRUE(loadModelGeometry("mound.nam", g, error)) << error;
  EXPECT_EQ(g.layerType, (std::vector<int>{0, 0}));
  ASSERT_EQ(chdir((dir + "dupuit").c_str()), 0);
  ASSERT_TRUE(loadModelGeometry("dupuit.nam", g, error)) << error;
  EXPECT_EQ(g.layerType, (std::vector<int>{3}));
  EXPECT_FALSE(loadModelGeometry("missing.nam", g, error));
  EXPECT_NE(error.find("missing.nam"), std::string::npos);
}

}  // namespace
