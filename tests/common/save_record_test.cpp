#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "common/binary_io.h"
#include "common/save_record.h"
#include "stream_fixture.h"

namespace {

// Raw little-endian bytes of a record, built by hand rather than by the writer.
std::string le32(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}
std::string f32(float f) { return le32(std::bit_cast<std::uint32_t>(f)); }

std::string recordBytes(int kstp, int kper, float pertim, float totim, const char* label,
                        int columns, int rows, int layer, const std::vector<float>& values) {
  std::string s = le32(static_cast<std::uint32_t>(kstp)) + le32(static_cast<std::uint32_t>(kper)) +
                  f32(pertim) + f32(totim);
  std::string text(label);
  text.resize(16, ' ');
  s += text + le32(static_cast<std::uint32_t>(columns)) + le32(static_cast<std::uint32_t>(rows)) +
       le32(static_cast<std::uint32_t>(layer));
  for (float v : values) s += f32(v);
  return s;
}

// A 2 x 3 grid (rows x columns) in `layers` layers; cell (r, c) of layer k holds
// 100k + 10r + c, so a lookup names the cell it found.
std::string drawdownFile(int layers, int times = 1) {
  std::string s;
  for (int t = 0; t < times; ++t)
    for (int k = 1; k <= layers; ++k) {
      std::vector<float> v;
      for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) v.push_back(static_cast<float>(100 * k + 10 * r + c) * (t + 1));
      s += recordBytes(1, 1, 1.0f, 10.0f * (t + 1), kDrawdownLabel, 3, 2, k, v);
    }
  return s;
}

TEST(SaveRecordHeader, ReadsFieldsInFileOrder) {
  FileHandle f = streamWith(recordBytes(3, 7, 2.5f, 86.25f, "anything at all!", 3, 2, 5,
                                        {1, 2, 3, 4, 5, 6}));
  int kstp = 0, kper = 0, layer = 0;
  double totim = 0;
  ASSERT_TRUE(readSaveRecordHeader(f.get(), 2, 3, &kstp, &kper, &totim, &layer));
  EXPECT_EQ(kstp, 3);
  EXPECT_EQ(kper, 7);
  EXPECT_DOUBLE_EQ(totim, 86.25);
  EXPECT_EQ(layer, 5);
  EXPECT_EQ(std::ftell(f.get()), kSaveHeaderBytes);
}

TEST(SaveRecordHeader, MismatchedSizePrintsTwoLinesAndFails) {
  struct Case {
    int columns, rows;
    const char* console;
  } cases[] = {
      {4, 2, "\n **ERROR** Reading Head-Save File\n    Number of columns (4) does not match design"},
      {3, 9, "\n **ERROR** Reading Head-Save File\n    Number of rows (9) does not match design"},
  };
  for (const Case& c : cases) {
    FileHandle f = streamWith(recordBytes(1, 1, 0, 0, kHeadLabel, c.columns, c.rows, 1, {}));
    int kstp = 0, kper = 0, layer = 0;
    double totim = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readSaveRecordHeader(f.get(), 2, 3, &kstp, &kper, &totim, &layer));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
    EXPECT_EQ(kstp, 1);  // fields read before the mismatch are kept
  }
}

TEST(SaveRecordHeader, ShortReadFailsSilently) {
  const std::string full = recordBytes(1, 1, 0, 0, kHeadLabel, 3, 2, 1, {});
  for (std::size_t cut : {0u, 3u, 20u, 35u, 43u}) {
    FileHandle f = streamWith(full.substr(0, cut));
    int kstp = 0, kper = 0, layer = 0;
    double totim = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readSaveRecordHeader(f.get(), 2, 3, &kstp, &kper, &totim, &layer)) << cut;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(SaveRecord, WriterProducesTheHandBuiltBytes) {
  SaveRecord h;
  h.timeStep = 1;
  h.stressPeriod = 1;
  h.periodTime = 1.0f;
  h.totalTime = 10.0f;
  std::memcpy(h.label, kDrawdownLabel, 16);
  h.columns = 3;
  h.rows = 2;
  h.layer = 1;
  const std::vector<float> v = {111, 112, 113, 121, 122, 123};
  FileHandle f(std::tmpfile());
  ASSERT_TRUE(writeSaveRecord(f.get(), h, v.data()));
  EXPECT_EQ(contentsOf(f.get()), recordBytes(1, 1, 1.0f, 10.0f, kDrawdownLabel, 3, 2, 1, v));
}

struct LookupCase {
  const char* name;
  std::string file;
  int gridLayers;
  int row, column, layer;
  double limit;
  int answer;
  const char* report;
};

class DrawdownLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(DrawdownLookup, Answers) {
  const LookupCase& c = GetParam();
  FileHandle f = streamWith(c.file);
  FileHandle report(std::tmpfile());
  testing::internal::CaptureStdout();
  EXPECT_EQ(drawdownReachesLimit(f.get(), 2, 3, c.gridLayers, c.row, c.column, c.layer, report.get(),
                                 c.limit),
            c.answer);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(contentsOf(report.get()), c.report);
}

std::string negativeFile() {
  // One layer of 2 x 3 holding -2.0 everywhere.
  return recordBytes(1, 1, 1, 1, kDrawdownLabel, 3, 2, 1, std::vector<float>(6, -2.0f)) +
         recordBytes(1, 1, 1, 1, kDrawdownLabel, 3, 2, 2, std::vector<float>(6, 0.0f)) +
         recordBytes(1, 1, 1, 1, kDrawdownLabel, 3, 2, 3, std::vector<float>(6, 0.0f));
}

std::string wrongColumns() {
  return recordBytes(1, 1, 1, 1, kDrawdownLabel, 4, 2, 1, std::vector<float>(8, 5.0f));
}

// Layer numbers in the headers are ignored: the n-th record is layer n.
std::string mislabelledLayers() {
  return recordBytes(1, 1, 1, 1, kDrawdownLabel, 3, 2, 9, std::vector<float>(6, 1.0f)) +
         recordBytes(1, 1, 1, 1, kDrawdownLabel, 3, 2, 9, std::vector<float>(6, 4.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawdownLookup,
    ::testing::Values(
        LookupCase{"equal_reaches", drawdownFile(3), 3, 2, 3, 2, 223.0, 1, "   Drawdown = 223.000000"},
        LookupCase{"below_limit", drawdownFile(3), 3, 1, 1, 1, 111.5, 0, "   Drawdown = 111.000000"},
        LookupCase{"zero_limit", drawdownFile(3), 3, 1, 2, 3, 0.0, 1, "   Drawdown = 312.000000"},
        LookupCase{"negative_reaches_positive_limit", negativeFile(), 3, 1, 1, 1, 1.5, 1,
                   "   Drawdown = -2.000000"},
        LookupCase{"negative_against_larger_negative_limit", negativeFile(), 3, 2, 2, 1, -2.5, 0,
                   "   Drawdown = -2.000000"},
        LookupCase{"layer_missing_from_file", drawdownFile(2), 3, 1, 1, 3, 0.0, 0, ""},
        LookupCase{"second_time_never_read", drawdownFile(2, 2), 2, 1, 1, 2, 211.5, 0,
                   "   Drawdown = 211.000000"},
        LookupCase{"records_past_last_layer_unread", drawdownFile(2, 2), 2, 1, 1, 3, 0.0, 0, ""},
        LookupCase{"wrong_columns", wrongColumns(), 3, 1, 1, 1, 0.0, 0, ""},
        LookupCase{"record_order_not_header_layer", mislabelledLayers(), 3, 1, 1, 2, 3.0, 1,
                   "   Drawdown = 4.000000"},
        LookupCase{"empty_file", std::string(), 3, 1, 1, 1, 0.0, 0, ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(DrawdownLookupNoLayers, AnswersZero) {
  FileHandle f = streamWith(drawdownFile(1));
  FileHandle report(std::tmpfile());
  EXPECT_EQ(drawdownReachesLimit(f.get(), 2, 3, 0, 1, 1, 1, report.get(), 0.0), 0);
}

}  // namespace
