#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "common/budget_file.h"
#include "stream_fixture.h"

namespace {

std::string le32(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}
std::string i32(int v) { return le32(static_cast<std::uint32_t>(v)); }
std::string f32(float f) { return le32(std::bit_cast<std::uint32_t>(f)); }
std::string text16(const char* t) {
  std::string s(t);
  s.resize(16, ' ');
  return s;
}

// Grid of 2 layers x 2 rows x 3 columns.
constexpr int kLayers = 2, kRows = 2, kColumns = 3;

std::string header36(const char* term, int layers) {
  return i32(1) + i32(1) + text16(term) + i32(kColumns) + i32(kRows) + i32(layers);
}
std::string compactHead(int method) { return i32(method) + f32(1.0f) + f32(1.0f) + f32(1.0f); }

std::vector<float> readAll(const std::string& bytes, BudgetHeader& h) {
  FileHandle f = streamWith(bytes);
  std::vector<float> cells;
  EXPECT_TRUE(readBudgetHeader(f.get(), h));
  EXPECT_TRUE(readBudgetData(f.get(), h, cells));
  EXPECT_EQ(std::fgetc(f.get()), EOF) << "record not consumed exactly";
  return cells;
}

// Expected 3-D array with the given node values (1-based nodes) and zeros elsewhere.
std::vector<float> withNodes(std::initializer_list<std::pair<int, float>> nodes) {
  std::vector<float> v(kLayers * kRows * kColumns, 0.0f);
  for (auto [node, value] : nodes) v[static_cast<std::size_t>(node - 1)] += value;
  return v;
}

TEST(BudgetFile, EveryLayoutExpandsToTheSameArray) {
  // Node 2 (layer 1, row 1, column 2) = -5, node 10 (layer 2, row 2, column 1) = 3.
  const std::vector<float> expected = withNodes({{2, -5.0f}, {10, 3.0f}});
  std::string fullArray = header36("           WELLS", kLayers);
  for (float v : expected) fullArray += f32(v);
  std::string method1 = header36("           WELLS", -kLayers) + compactHead(1);
  for (float v : expected) method1 += f32(v);
  const std::string method2 = header36("   CONSTANT HEAD", -kLayers) + compactHead(2) + i32(3) +
                              i32(2) + f32(-2.0f) + i32(10) + f32(3.0f) + i32(2) + f32(-3.0f);
  // Method 5 with one auxiliary name: each entry carries one aux value.
  const std::string method5 = header36("           WELLS", -kLayers) + compactHead(5) + i32(2) +
                              text16("IFACE") + i32(2) + i32(2) + f32(-5.0f) + f32(7.0f) +
                              i32(10) + f32(3.0f) + f32(8.0f);
  for (const std::string* bytes : std::vector<const std::string*>{&fullArray, &method1, &method2, &method5}) {
    BudgetHeader h;
    EXPECT_EQ(readAll(*bytes, h), expected);
  }
}

TEST(BudgetFile, LayerIndicatorAndLayerOneForms) {
  // Method 3: row 1 values go to layer 2, row 2 values to layer 1.
  std::string method3 = header36("        RECHARGE", -kLayers) + compactHead(3);
  for (int k : {2, 2, 2, 1, 1, 1}) method3 += i32(k);
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) method3 += f32(v);
  BudgetHeader h;
  EXPECT_EQ(readAll(method3, h), withNodes({{7, 1}, {8, 2}, {9, 3}, {4, 4}, {5, 5}, {6, 6}}));
  EXPECT_EQ(h.method, 3);

  std::string method4 = header36("        RECHARGE", -kLayers) + compactHead(4);
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) method4 += f32(v);
  EXPECT_EQ(readAll(method4, h), withNodes({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
}

TEST(BudgetFile, HeaderFieldsAndAuxNames) {
  const std::string bytes = i32(3) + i32(2) + text16("           WELLS") + i32(kColumns) +
                            i32(kRows) + i32(-kLayers) + i32(5) + f32(2.0f) + f32(4.0f) +
                            f32(9.0f) + i32(2) + text16("IFACE") + i32(0);
  FileHandle f = streamWith(bytes);
  BudgetHeader h;
  ASSERT_TRUE(readBudgetHeader(f.get(), h));
  EXPECT_EQ(h.timeStep, 3);
  EXPECT_EQ(h.stressPeriod, 2);
  EXPECT_STREQ(h.text, "           WELLS");
  EXPECT_EQ(h.layers, -kLayers);
  EXPECT_EQ(h.method, 5);
  EXPECT_FLOAT_EQ(h.totalTime, 9.0f);
  ASSERT_EQ(h.auxNames.size(), 1u);
  EXPECT_EQ(h.auxNames[0], text16("IFACE"));
  EXPECT_EQ(h.listCount, 0);
}

TEST(BudgetFile, SkipMovesPastEveryLayout) {
  std::string method2 = header36("   CONSTANT HEAD", -kLayers) + compactHead(2) + i32(1) + i32(4) +
                        f32(1.0f);
  std::string full = header36("FLOW RIGHT FACE ", kLayers) + std::string(4 * 12, '\0');
  const std::string marker = i32(12345);
  for (const std::string& record : {method2, full}) {
    FileHandle f = streamWith(record + marker);
    BudgetHeader h;
    ASSERT_TRUE(readBudgetHeader(f.get(), h));
    ASSERT_TRUE(skipBudgetData(f.get(), h));
    std::int32_t next = 0;
    ASSERT_EQ(std::fread(&next, 4, 1, f.get()), 1u);
    EXPECT_EQ(next, 12345);
  }
}

TEST(BudgetFile, ShortAndDamagedRecordsFail) {
  std::string full = header36("FLOW RIGHT FACE ", kLayers) + std::string(4 * 11, '\0');
  BudgetHeader h;
  std::vector<float> cells;
  {
    FileHandle f = streamWith(full);
    ASSERT_TRUE(readBudgetHeader(f.get(), h));
    EXPECT_FALSE(readBudgetData(f.get(), h, cells));
  }
  {
    FileHandle f = streamWith(full);
    ASSERT_TRUE(readBudgetHeader(f.get(), h));
    EXPECT_FALSE(skipBudgetData(f.get(), h));
  }
  {  // unknown compact method
    FileHandle f = streamWith(header36("X", -kLayers) + compactHead(9));
    EXPECT_FALSE(readBudgetHeader(f.get(), h));
  }
  {  // absurd sizes are refused before anything is allocated
    FileHandle f = streamWith(i32(1) + i32(1) + text16("X") + i32(100000) + i32(100000) + i32(1000));
    EXPECT_FALSE(readBudgetHeader(f.get(), h));
  }
  {  // sizes whose product overflows 64 bits, and the most negative layer count
    for (int layers : {2147483647, -2147483647 - 1}) {
      FileHandle f = streamWith(i32(1) + i32(1) + text16("X") + i32(2147483647) +
                                i32(2147483647) + i32(layers));
      EXPECT_FALSE(readBudgetHeader(f.get(), h)) << layers;
    }
  }
  {  // list node outside the grid is skipped, not written out of bounds
    FileHandle f = streamWith(header36("X", -kLayers) + compactHead(2) + i32(2) + i32(0) +
                              f32(1.0f) + i32(13) + f32(2.0f));
    ASSERT_TRUE(readBudgetHeader(f.get(), h));
    ASSERT_TRUE(readBudgetData(f.get(), h, cells));
    EXPECT_EQ(cells, withNodes({}));
  }
}

TEST(BudgetFile, CompactListWithAuxiliaryValuesMatchesTheHandBuiltBytes) {
  FileHandle f(std::tmpfile());
  BudgetWriteInfo info;
  info.text = kWellsTerm;
  info.columns = kColumns;
  info.rows = kRows;
  info.layers = kLayers;
  info.compact = true;
  ASSERT_TRUE(writeBudgetList(f.get(), info, 5, {{2, -5.0f}, {10, 3.0f}}, {"IFACE", "QFACT"},
                              {7.0f, 1.0f, 8.0f, 2.0f}));
  EXPECT_EQ(contentsOf(f.get()), header36("           WELLS", -kLayers) + compactHead(5) +
                                     i32(3) + text16("IFACE") + text16("QFACT") + i32(2) +
                                     i32(2) + f32(-5.0f) + f32(7.0f) + f32(1.0f) + i32(10) +
                                     f32(3.0f) + f32(8.0f) + f32(2.0f));
  // A value count that does not match the names is refused before anything is written.
  FileHandle g(std::tmpfile());
  EXPECT_FALSE(writeBudgetList(g.get(), info, 5, {{2, -5.0f}}, {"IFACE"}, {}));
  EXPECT_EQ(contentsOf(g.get()), "");
}

TEST(BudgetFile, WritersRoundTripInBothForms) {
  const std::vector<float> array = withNodes({{1, 1.5f}, {12, -2.0f}});
  const std::vector<BudgetListEntry> list = {{3, -100.0f}, {3, -50.0f}, {8, 20.0f}};
  const std::vector<std::int32_t> layerOf = {1, 2, 1, 2, 1, 2};
  const std::vector<float> layerValues = {1, 2, 3, 4, 5, 6};
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "full");
    FileHandle f(std::tmpfile());
    BudgetWriteInfo info;
    info.text = kFlowRightTerm;
    info.columns = kColumns;
    info.rows = kRows;
    info.layers = kLayers;
    info.compact = compact;
    ASSERT_TRUE(writeBudgetArray(f.get(), info, array.data()));
    info.text = kWellsTerm;
    ASSERT_TRUE(writeBudgetList(f.get(), info, 5, list));
    info.text = kConstantHeadTerm;
    ASSERT_TRUE(writeBudgetList(f.get(), info, 2, list));
    info.text = kRechargeTerm;
    ASSERT_TRUE(writeBudgetLayerValues(f.get(), info, layerOf.data(), layerValues.data()));
    ASSERT_TRUE(writeBudgetLayerValues(f.get(), info, nullptr, layerValues.data()));
    std::rewind(f.get());

    const std::vector<float> listCells = withNodes({{3, -150.0f}, {8, 20.0f}});
    const std::vector<std::vector<float>> expected = {
        array, listCells, listCells,
        withNodes({{1, 1}, {8, 2}, {3, 3}, {10, 4}, {5, 5}, {12, 6}}),
        withNodes({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}})};
    const char* terms[] = {kFlowRightTerm, kWellsTerm, kConstantHeadTerm, kRechargeTerm,
                           kRechargeTerm};
    for (std::size_t k = 0; k < expected.size(); ++k) {
      BudgetHeader h;
      std::vector<float> cells;
      ASSERT_TRUE(readBudgetHeader(f.get(), h));
      ASSERT_TRUE(readBudgetData(f.get(), h, cells));
      EXPECT_STREQ(h.text, terms[k]);
      EXPECT_EQ(h.layers, compact ? -kLayers : kLayers);
      EXPECT_EQ(cells, expected[k]) << k;
    }
    EXPECT_EQ(std::fgetc(f.get()), EOF);
  }
}

}  // namespace
