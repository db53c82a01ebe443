// Tables for the interpolation arithmetic of keldoran.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <cmath>
#include <vector>

#include "targets/interpolation.h"
#include "targets/keldoran_run.h"

namespace {

constexpr double kNoFlow = -999.0;
constexpr double kDry = -888.0;

// 3 rows x 4 columns. Column x: 0 10 20 40; row y: row 3 at 0, row 2 at 5,
// row 1 at 15. Cell values follow h = 100 + x + 2y, which bilinear
// interpolation reproduces exactly.
struct Grid3x4 {
  TargetSettings settings;
  TargetGrid grid;
  std::vector<float> values;
  Grid3x4() {
    settings.rows = 3;
    settings.columns = 4;
    settings.layers = 1;
    settings.noFlowValue = kNoFlow;
    settings.dryValue = kDry;
    grid.columnCoordinates = {0, 10, 20, 40};
    grid.rowCoordinates = {0, 5, 15};
    values = {130, 140, 150, 170,   // row 1, y = 15
              110, 120, 130, 150,   // row 2, y = 5
              100, 110, 120, 140};  // row 3, y = 0
  }
  float& cell(int row, int column) { return values[static_cast<std::size_t>((row - 1) * 4 + column - 1)]; }
};

struct PointCase {
  const char* what;
  double x;
  double y;
  double expected;
};

TEST(KeldoranInterpolateAt, PlaneIsReproducedAndOutsideIsNoFlow) {
  const PointCase cases[] = {
      {"node in the middle", 10, 5, 120},
      {"first coordinates", 0, 0, 100},
      {"last coordinates", 40, 15, 170},
      {"last column, between rows", 40, 10, 160},
      {"first column, between rows", 0, 10, 120},
      {"inside a cell", 25, 10, 145},
      {"left of the first column", -0.001, 5, kNoFlow},
      {"right of the last column", 40.001, 5, kNoFlow},
      {"below the first row coordinate", 10, -1, kNoFlow},
      {"above the last row coordinate", 10, 15.5, kNoFlow},
      {"not a number", std::nan(""), 5, kNoFlow},
  };
  Grid3x4 g;
  for (const PointCase& c : cases) {
    EXPECT_DOUBLE_EQ(interpolateAt(g.settings, g.grid, c.x, c.y, g.values.data()), c.expected)
        << c.what;
  }
}

TEST(KeldoranInterpolateAt, InactiveNeighbourGivesNoFlow) {
  struct Case {
    const char* what;
    int row;
    int column;
    float value;
    double x;
    double y;
    double expected;
  };
  const Case cases[] = {
      // (20, 0) sits on the node of row 3, column 3; its bracket also holds
      // row 2 and column 4.
      {"dry neighbour of a valid node", 2, 4, -888.0625f, 20, 0, kNoFlow},
      {"no-flow neighbour of a valid node", 2, 4, -999.0625f, 20, 0, kNoFlow},
      {"0.125 from no-flow counts as a value", 2, 4, -998.875f, 20, 0, 120},
      {"0.125 from dry counts as a value", 2, 4, -887.875f, 20, 0, 120},
      {"inactive cell outside the bracket", 1, 1, -999.0f, 30, 2.5, 100 + 30 + 5},
      {"inactive cell itself", 2, 2, -999.0f, 10, 5, kNoFlow},
  };
  for (const Case& c : cases) {
    Grid3x4 g;
    g.cell(c.row, c.column) = c.value;
    EXPECT_DOUBLE_EQ(interpolateAt(g.settings, g.grid, c.x, c.y, g.values.data()), c.expected)
        << c.what;
  }
}

TEST(KeldoranInterpolateAt, OneRowVariesAlongXOnly) {
  TargetSettings settings;
  settings.rows = 1;
  settings.columns = 4;
  settings.noFlowValue = kNoFlow;
  settings.dryValue = kDry;
  TargetGrid grid;
  grid.columnCoordinates = {0, 10, 20, 40};
  grid.rowCoordinates = {7};
  const std::vector<float> values = {10, 20, 40, 80};
  const PointCase cases[] = {
      {"between columns, far off in y", 15, 1e6, 30},
      {"last column", 40, -5, 80},
      {"first column", 0, 0, 10},
      {"right of the grid", 45, 7, kNoFlow},
  };
  for (const PointCase& c : cases) {
    EXPECT_DOUBLE_EQ(interpolateAt(settings, grid, c.x, c.y, values.data()), c.expected) << c.what;
  }
}

// A target whose series views vectors held here.
struct SeriesTarget {
  std::vector<double> times;
  std::vector<double> values;
  std::vector<double> secondValues;
  Target target;
  SeriesTarget(std::vector<double> t, std::vector<double> v, std::vector<double> second = {})
      : times(std::move(t)), values(std::move(v)), secondValues(std::move(second)) {
    target.times = SeriesView{times.data(), 1, times.size()};
    target.values = SeriesView{values.data(), 1, values.size()};
    target.secondValues = SeriesView{secondValues.data(), 1, secondValues.size()};
  }
};

TEST(KeldoranInterpolateInTime, Table) {
  struct Case {
    const char* what;
    double time;
    int n;
    bool difference;
    double expected;
  };
  const Case cases[] = {
      {"before the first time", 0.5, 4, false, 10},
      {"on the first time", 1, 4, false, 10},
      {"on a later time (r = 1)", 2, 4, false, 20},
      {"between two times", 3, 4, false, 30},
      {"on the last time", 8, 4, false, 80},
      {"after the last time stays 0", 9, 4, false, 0},
      {"only the first n entries count", 6, 3, false, 0},
      {"no entries", 1, 0, false, 0},
      {"difference at the first time", 0, 4, true, 9},
      {"difference between times", 3, 4, true, 30 - 2.5},
  };
  for (const Case& c : cases) {
    SeriesTarget s({1, 2, 4, 8}, {10, 20, 40, 80}, {1, 2, 3, 4});
    s.target.time = c.time;
    s.target.isDifference = c.difference ? 1 : 0;
    interpolateInTime(s.target, c.n);
    EXPECT_DOUBLE_EQ(s.target.computed, c.expected) << c.what;
  }
}

TEST(KeldoranInterpolateInTime, TimesCloserThanTinyStepGiveZero) {
  SeriesTarget close({1.0, 1.0 + 5e-11, 2.0}, {5, 6, 7});
  close.target.time = 1.0 + 2e-11;
  interpolateInTime(close.target, 3);
  EXPECT_EQ(close.target.computed, 0.0);
  // A step just above the limit is interpolated.
  SeriesTarget apart({1.0, 1.0 + 1e-6, 2.0}, {5, 6, 7});
  apart.target.time = 1.0 + 0.5e-6;
  interpolateInTime(apart.target, 3);
  EXPECT_NEAR(apart.target.computed, 5.5, 1e-6);
}

TEST(KeldoranRecordLayer, LastDeclaredTimeIsRaised) {
  struct Case {
    int savedTimes;
    int step;
    double expectedTime;
  };
  const Case cases[] = {
      {4, 3, 7.001},  // the fourth of four
      {4, 2, 7.0},
      {1, 0, 7.0},    // a single saved time is never raised
      {4, 4, 0.0},    // past the series: nothing written
  };
  for (const Case& c : cases) {
    Grid3x4 g;
    g.settings.savedTimes = c.savedTimes;
    g.grid.layerValues = g.values;
    SeriesTarget series({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
    TargetTable table;
    table.targets.push_back(series.target);
    Target& t = table.targets[0];
    t.x = 10;
    t.y = 5;
    t.layer = 1;
    indexTargets(g.settings, g.grid, table);
    recordLayer(g.settings, g.grid, table, SeriesKind::Transient, 1, 7.0, c.step);
    recordLayer(g.settings, g.grid, table, SeriesKind::Transient, 2, 9.0, c.step);  // other layer
    const std::size_t s = static_cast<std::size_t>(c.step);
    if (s < 4) {
      EXPECT_DOUBLE_EQ(table.targets[0].times[s], c.expectedTime) << c.savedTimes << " " << c.step;
      EXPECT_DOUBLE_EQ(table.targets[0].values[s], 120.0);
    } else {
      for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(series.values[i], 0.0);
    }
  }
  // Concentration series keep their times as read.
  Grid3x4 g;
  g.settings.savedTimes = 2;
  g.grid.layerValues = g.values;
  SeriesTarget s({0, 0}, {0, 0});
  TargetTable table;
  table.targets.push_back(s.target);
  table.targets[0].layer = 1;
  indexTargets(g.settings, g.grid, table);
  recordLayer(g.settings, g.grid, table, SeriesKind::Concentration, 1, 7.0, 1);
  EXPECT_DOUBLE_EQ(table.targets[0].times[1], 7.0);
  EXPECT_DOUBLE_EQ(table.targets[0].values[1], 100.0);
}

TEST(KeldoranPlaneGradient, Table) {
  struct Case {
    const char* what;
    double h1, x1, y1, h2, x2, y2, h3, x3, y3;
    double magnitude;
    double direction;
  };
  const Case cases[] = {
      {"rises toward +y", 0, 0, 0, 0, 1, 0, 1, 0, 1, 1.0, 270.0},
      {"equal heads", 5, 0, 0, 5, 1, 0, 5, 0, 1, 0.0, 270.0},
      {"rises toward +x", 0, 0, 0, 1, 1, 0, 0, 0, 1, 1.0, 180.0},
      {"falls toward +x +y", 1, 0, 0, 0, 1, 0, 0, 0, 1, std::sqrt(2.0), 45.000000051420},
      {"falls toward +x -y", 0, 0, 0, -1, 1, 0, 1, 0, 1, std::sqrt(2.0), 314.999999948580},
      {"falls toward +y", 1, 0, 0, 1, 1, 0, 0, 0, 1, 1.0, 90.0},
      {"h = 100 + x + 2y", 100, 0, 0, 110, 10, 0, 110, 0, 5, std::sqrt(5.0), 243.434948895407},
  };
  for (const Case& c : cases) {
    const PlaneGradient g = planeGradient(c.h1, c.x1, c.y1, c.h2, c.x2, c.y2, c.h3, c.x3, c.y3);
    EXPECT_TRUE(g.defined) << c.what;
    EXPECT_NEAR(g.magnitude, c.magnitude, 1e-12) << c.what;
    EXPECT_NEAR(g.direction, c.direction, 1e-9) << c.what;
  }
}

TEST(KeldoranPlaneGradient, PointsOnOneLineGiveNoPlane) {
  EXPECT_FALSE(planeGradient(1, 0, 0, 2, 1, 1, 3, 2, 2).defined);
  EXPECT_FALSE(planeGradient(1, 5, 5, 2, 5, 5, 3, 0, 1).defined);  // two targets at one point
}

TEST(KeldoranConcentrationTransform, Table) {
  struct Case {
    double computed;
    bool log;
    double expected;
  };
  const Case cases[] = {
      {-0.5, false, 0.0}, {-0.5, true, -10.0}, {100, true, 2.0},  {1000, true, 3.0},
      {5e-11, true, -10}, {0.25, false, 0.25}, {0.0, true, -10.0}, {1e-10, true, -10.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(transformConcentration(c.computed, c.log), c.expected)
        << c.computed << " log " << c.log;
  }
}

TEST(KeldoranRealization, ConvertedLikeADecimalInteger) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"2", 2},     {"  -3x", -3},      {"abc", 0},
                        {"+7", 7},    {"1e5", 1},         {"", 0},
                        {"0", 0},     {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(parseRealization(c.text), c.expected) << c.text;
}

}  // namespace
