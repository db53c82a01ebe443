#include <gtest/gtest.h>

#include <string>

#include "common/number_writers.h"
#include "stream_fixture.h"

namespace {

struct RealCase {
  int width;
  double value;
  char form;
  int decimals;
  int endLine;
  int result;
  const char* text;
};

std::string written(const RealCase& c, int* result) {
  FileHandle f(std::tmpfile());
  *result = writeRealField(f.get(), c.width, c.value, c.form, c.decimals, c.endLine);
  return contentsOf(f.get());
}

TEST(WriteRealField, Table) {
  const RealCase cases[] = {
      {10, -7.06, 'f', 1, 0, 1, "      -7.1"},
      {10, 0.5, 'f', 4, 0, 1, "    0.5000"},
      {10, 0.0, 'f', 0, 0, 1, "       0.0"},
      {10, -12.34, 'f', 1, 1, 1, "     -12.3\n"},
      {10, -12.34, 'f', 4, 0, 1, "  -12.3400"},
      {10, 123.456, 'f', 0, 0, 1, "123.456000"},   // decimals fill the field: 10-0-2-2
      {10, -123.456, 'f', 0, 0, 1, "-123.45600"},
      {10, 1234567890123.0, 'f', 0, 0, 0, ""},     // no room for the digits
      {10, -123456789.0, 'f', 1, 0, 1, "-123456789.0"},  // wider than the field, not cut
      {15, 12.5, 'e', 6, 0, 1, "   1.250000e+01"},
      {10, 12345.6, 'e', 0, 0, 1, "1.2346e+04"},
      {10, -0.00123456, 'e', 0, 0, 1, "-1.235e-03"},
      {5, 1.0, 'e', 0, 0, 0, ""},                  // 5 - 0 - 6 < 0 decimals
      {15, 1.5e200, 'e', 6, 0, 1, "  1.500000e+200"},  // three exponent digits kept
      {10, 0.0, 'g', 0, 0, 1, "0.0000e+00"},
      {10, -2.5, 'g', 0, 0, 1, "-2.500e+00"},
      {10, 2.5, 'g', 0, 0, 1, "    2.5000"},
      {10, 123456.0, 'g', 0, 0, 1, "1.2346e+05"},  // 6 digits before the point > 4 decimals
      {10, 1.0, 'x', 2, 0, 0, ""},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.form) + " " + std::to_string(c.value));
    int result = -1;
    EXPECT_EQ(written(c, &result), c.text);
    EXPECT_EQ(result, c.result);
  }
}

TEST(WriteRealField, WidthZeroWritesBlankAndCount) {
  FileHandle f(std::tmpfile());
  EXPECT_EQ(writeRealField(f.get(), 0, 1.5, 'f', 0, 0), 9);
  EXPECT_EQ(writeRealField(f.get(), 0, 1.5, 'g', 0, 1), 4);
  EXPECT_EQ(contentsOf(f.get()), " 1.500000 1.5\n");
}

TEST(WriteIntField, FixedAndFreeWidth) {
  FileHandle f(std::tmpfile());
  EXPECT_EQ(writeIntField(f.get(), 10, -5, 1), 1);
  EXPECT_EQ(writeIntField(f.get(), 3, 7, 0), 1);
  EXPECT_EQ(writeIntField(f.get(), 0, 42, 0), 3);
  EXPECT_EQ(contentsOf(f.get()), "        -5\n  7 42");
}

}  // namespace
