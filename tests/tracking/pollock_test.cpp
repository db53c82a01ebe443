// Particle paths and travel times against closed-form answers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "simulators/tracking/pollock.h"
#include "tests/tracking/flow_fixture.h"

namespace {

constexpr double kPorosity = 0.25;

enum class Direction { PlusX, MinusX, TowardRowOne, TowardLastRow };

struct UniformCase {
  const char* label;
  Direction direction;
  BudgetForm form;
  bool convertible;  // saturated thickness from the heads, below the cell top
};

// One layer, 7 rows x 9 columns of unequal widths, 10 m thick; a constant
// flow per unit width U enters through a constant-head line on one side and
// leaves through the opposite one.
struct UniformField {
  FlowFixture fixture;
  std::vector<float> heads;
  double saturated = 10.0;
  double flowPerWidth = 3.0;  // m2/d through the saturated thickness
};

UniformField makeUniform(Direction direction, bool convertible) {
  UniformField u;
  u.fixture = makeFixture(1, {10, 20, 15, 5, 30, 10, 25, 20, 10}, {12, 8, 20, 10, 15, 5, 10}, 50.0, 10.0);
  FlowFixture& f = u.fixture;
  const int nr = f.geometry.rows;
  const int nc = f.geometry.columns;
  if (convertible) {
    f.geometry.layerType[0] = 1;
    u.saturated = 6.0;
    u.heads.assign(static_cast<std::size_t>(f.cells()), 46.0f);
  }
  BudgetTerm& ch = addTerm(f, kConstantHeadTerm);
  const double U = u.flowPerWidth;
  for (int i = 0; i < nr; ++i) {
    for (int j = 0; j < nc; ++j) {
      const int c = f.index(0, i, j);
      switch (direction) {
        case Direction::PlusX:
          if (j < nc - 1) f.flowRight[c] = static_cast<float>(U * f.geometry.delc[i]);
          break;
        case Direction::MinusX:
          if (j < nc - 1) f.flowRight[c] = static_cast<float>(-U * f.geometry.delc[i]);
          break;
        case Direction::TowardRowOne:
          if (i < nr - 1) f.flowFront[c] = static_cast<float>(-U * f.geometry.delr[j]);
          break;
        case Direction::TowardLastRow:
          if (i < nr - 1) f.flowFront[c] = static_cast<float>(U * f.geometry.delr[j]);
          break;
      }
    }
  }
  // Constant-head lines on the inflow and outflow sides (zone 3).
  const bool alongX = direction == Direction::PlusX || direction == Direction::MinusX;
  for (int i = 0; i < nr; ++i) {
    for (int j = 0; j < nc; ++j) {
      const bool edge = alongX ? (j == 0 || j == nc - 1) : (i == 0 || i == nr - 1);
      if (!edge) continue;
      const int c = f.index(0, i, j);
      f.geometry.ibound[c] = -3;
      const double q = alongX ? U * f.geometry.delc[i] : U * f.geometry.delr[j];
      const bool downstream = (direction == Direction::PlusX && j == nc - 1) ||
                              (direction == Direction::MinusX && j == 0) ||
                              (direction == Direction::TowardRowOne && i == 0) ||
                              (direction == Direction::TowardLastRow && i == nr - 1);
      ch.values[c] = static_cast<float>(downstream ? -q : q);
    }
  }
  return u;
}

class UniformFlow : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformFlow, TravelTimeIsDistanceTimesPorosityOverSpecificDischarge) {
  const UniformCase& tc = GetParam();
  UniformField u = makeUniform(tc.direction, tc.convertible);
  const FlowFixture& f = u.fixture;
  const TrackingModel model = loadFixture(f, tc.form, {kPorosity}, u.heads);
  const ParticleStart start{1, 4, 5, 0.3, 0.6, 0.7};  // row 4, column 5
  const ParticleEnd end = trackParticle(model, TrackOptions{}, start);

  // Global start point: x from the left of column 1, y from the front of row 7.
  const double x0 = 10 + 20 + 15 + 5 + 0.3 * 30;
  const double y0 = 10 + 5 + 15 + 0.6 * 10;
  EXPECT_DOUBLE_EQ(end.startX, x0);
  EXPECT_DOUBLE_EQ(end.startY, y0);
  const double velocity = u.flowPerWidth / (u.saturated * kPorosity);
  double distance = 0.0;
  int endRow = 4;
  int endColumn = 5;
  double endX = x0;
  double endY = y0;
  switch (tc.direction) {
    case Direction::PlusX:
      endColumn = 9;
      endX = 10 + 20 + 15 + 5 + 30 + 10 + 25 + 20;
      distance = endX - x0;
      break;
    case Direction::MinusX:
      endColumn = 1;
      endX = 10;
      distance = x0 - endX;
      break;
    case Direction::TowardRowOne:
      endRow = 1;
      endY = 10 + 5 + 15 + 10 + 20 + 8;  // front face of row 1
      distance = endY - y0;
      break;
    case Direction::TowardLastRow:
      endRow = 7;
      endY = 10;  // back face of row 7
      distance = y0 - endY;
      break;
  }
  EXPECT_EQ(end.reason, EndReason::ConstantHead);
  EXPECT_EQ(end.zone, 3);
  EXPECT_EQ(end.layer, 1);
  EXPECT_EQ(end.row, endRow);
  EXPECT_EQ(end.column, endColumn);
  EXPECT_NEAR(end.x, endX, 1e-9 * endX);
  EXPECT_NEAR(end.y, endY, 1e-9 * endY);
  EXPECT_NEAR(end.time, distance / velocity, 1e-6 * distance / velocity);
  EXPECT_NEAR(end.localZ, 0.7, 1e-12);
  EXPECT_NEAR(end.z, 40.0 + 0.7 * u.saturated, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Tracking, UniformFlow,
    ::testing::Values(UniformCase{"PlusXFull", Direction::PlusX, BudgetForm::Full, false},
                      UniformCase{"PlusXCompact", Direction::PlusX, BudgetForm::Compact, false},
                      UniformCase{"MinusX", Direction::MinusX, BudgetForm::Full, false},
                      UniformCase{"TowardRowOne", Direction::TowardRowOne, BudgetForm::Compact, false},
                      UniformCase{"TowardLastRow", Direction::TowardLastRow, BudgetForm::Full, false},
                      UniformCase{"ConvertibleLayer", Direction::PlusX, BudgetForm::Full, true}),
    [](const ::testing::TestParamInfo<UniformCase>& info) { return std::string(info.param.label); });

TEST(Tracking, TimeLimitStopsParticleWhereTheVelocityHasCarriedIt) {
  UniformField u = makeUniform(Direction::PlusX, false);
  const TrackingModel model = loadFixture(u.fixture, BudgetForm::Full);
  TrackOptions options;
  options.maxTime = 40.0;
  const ParticleEnd end = trackParticle(model, options, ParticleStart{1, 4, 2, 0.5, 0.5, 0.5});
  const double velocity = 3.0 / (10.0 * kPorosity);  // 1.2 m/d
  EXPECT_EQ(end.reason, EndReason::TimeLimit);
  EXPECT_DOUBLE_EQ(end.time, 40.0);
  EXPECT_NEAR(end.x, 10 + 10 + 40.0 * velocity, 1e-9);  // 68 m: inside column 5
  EXPECT_EQ(end.column, 5);
}

TEST(Tracking, ParticleReleasedInInactiveOrDryCellIsStranded) {
  UniformField u = makeUniform(Direction::PlusX, true);
  u.fixture.geometry.ibound[u.fixture.index(0, 1, 3)] = 0;
  u.heads[u.fixture.index(0, 5, 3)] = -1.0e30f;  // HDRY
  const TrackingModel model = loadFixture(u.fixture, BudgetForm::Full, {kPorosity}, u.heads);
  for (int row : {2, 6}) {
    const ParticleEnd end = trackParticle(model, TrackOptions{}, ParticleStart{1, row, 4, 0.5, 0.5, 0.5});
    EXPECT_EQ(end.reason, EndReason::Stranded) << "row " << row;
    EXPECT_EQ(end.time, 0.0);
    EXPECT_EQ(end.row, row);
    EXPECT_EQ(end.column, 4);
  }
}

TEST(Tracking, ParticleStopsOnTheFaceOfADryCell) {
  UniformField u = makeUniform(Direction::PlusX, true);
  u.heads[u.fixture.index(0, 3, 6)] = -1.0e30f;  // row 4, column 7 dry
  const TrackingModel model = loadFixture(u.fixture, BudgetForm::Full, {kPorosity}, u.heads);
  const ParticleEnd end = trackParticle(model, TrackOptions{}, ParticleStart{1, 4, 2, 0.5, 0.5, 0.5});
  EXPECT_EQ(end.reason, EndReason::InactiveFace);
  EXPECT_EQ(end.column, 6);  // the cell it left
  EXPECT_NEAR(end.x, 10 + 20 + 15 + 5 + 30 + 10, 1e-9);
}


TEST(Tracking, ConstantHeadCellsStopDischargingParticlesAndReleaseSourceParticles) {
  UniformField u = makeUniform(Direction::PlusX, false);
  const TrackingModel model = loadFixture(u.fixture, BudgetForm::Compact);
  // Released in the discharging line: ends there at once.
  const ParticleEnd out = trackParticle(model, TrackOptions{}, ParticleStart{1, 2, 9, 0.5, 0.5, 0.5});
  EXPECT_EQ(out.reason, EndReason::ConstantHead);
  EXPECT_EQ(out.time, 0.0);
  EXPECT_EQ(out.column, 9);
  // Released in the inflow line: carried across to the outflow line.
  const ParticleEnd in = trackParticle(model, TrackOptions{}, ParticleStart{1, 2, 1, 0.5, 0.5, 0.5});
  EXPECT_EQ(in.reason, EndReason::ConstantHead);
  EXPECT_EQ(in.column, 9);
  // Column 1 is 10 m wide with inflow only through the right face.
  const double velocity = 3.0 / (10.0 * kPorosity);
  const double acrossColumnOne = 10.0 * std::log(velocity / (0.5 * velocity)) / velocity;
  EXPECT_NEAR(in.time, acrossColumnOne + 125.0 / velocity, 1e-9 * in.time);
}

// A well in row 4, column 7 of the uniform +x field takes wellRate of the
// row's 30 m3/d; the rest flows on to the constant-head line.
struct WellCase {
  const char* label;
  BudgetForm form;
  bool wellTermSaved;    // false: the well package saved to no budget unit
  WeakSinkRule rule;
  double wellRate;       // m3/d taken by the well
  int startColumn;       // local x 0.5 in row 4
  double sinkTolerance;
  EndReason reason;
  int endColumn;
  double endX;
  double time;
};

const double kUpstreamVelocity = 1.2;  // 3 m2/d over 10 m x 0.25
// Across the 25 m well cell with velocity falling linearly from 1.2 to 0.72 m/d.
const double kAcrossWeakWell = 25.0 * std::log(1.2 / 0.72) / (1.2 - 0.72);

class WellSinks : public ::testing::TestWithParam<WellCase> {};

TEST_P(WellSinks, WeakAndStrongSinksStopOrPassParticlesByTheRule) {
  const WellCase& tc = GetParam();
  UniformField u = makeUniform(Direction::PlusX, false);
  FlowFixture& f = u.fixture;
  const int row = 3;
  const int wellColumn = 6;
  const double remaining = 30.0 - tc.wellRate;
  for (int j = wellColumn; j < 8; ++j) f.flowRight[f.index(0, row, j)] = static_cast<float>(remaining);
  f.terms[0].values[f.index(0, row, 8)] = static_cast<float>(-remaining);
  if (tc.wellTermSaved) addTerm(f, kWellsTerm).values[f.index(0, row, wellColumn)] = static_cast<float>(-tc.wellRate);
  const TrackingModel model = loadFixture(f, tc.form, {kPorosity}, {}, tc.sinkTolerance);
  // 12 of the 48 m3/d through the well cell is 25 % of its throughflow.
  EXPECT_EQ(model.derivedSinkCells, tc.wellTermSaved || tc.sinkTolerance > 0.25 ? 0 : 1);
  TrackOptions options;
  options.weakSinks = tc.rule;
  const ParticleEnd end = trackParticle(model, options, ParticleStart{1, 4, tc.startColumn, 0.5, 0.5, 0.5});
  EXPECT_EQ(end.reason, tc.reason) << endReasonName(end.reason);
  EXPECT_EQ(end.row, 4);
  EXPECT_EQ(end.column, tc.endColumn);
  EXPECT_NEAR(end.x, tc.endX, 1e-9 * tc.endX);
  EXPECT_NEAR(end.time, tc.time, 1e-6 * std::max(1.0, tc.time));
}

// x: column 2 starts at 10 m, the well cell spans 90-115 m, the outflow line starts at 135 m.
INSTANTIATE_TEST_SUITE_P(
    Tracking, WellSinks,
    ::testing::Values(
        WellCase{"StopAtSavedWell", BudgetForm::Full, true, WeakSinkRule::Stop, 12, 2, 1e-3,
                 EndReason::Sink, 7, 90, 70 / kUpstreamVelocity},
        WellCase{"StopAtUnsavedWell", BudgetForm::Full, false, WeakSinkRule::Stop, 12, 2, 1e-3,
                 EndReason::Sink, 7, 90, 70 / kUpstreamVelocity},
        WellCase{"StopAtUnsavedWellCompact", BudgetForm::Compact, false, WeakSinkRule::Stop, 12, 2,
                 1e-3, EndReason::Sink, 7, 90, 70 / kUpstreamVelocity},
        WellCase{"PassWeakWell", BudgetForm::Compact, true, WeakSinkRule::Pass, 12, 2, 1e-3,
                 EndReason::ConstantHead, 9, 135,
                 70 / kUpstreamVelocity + kAcrossWeakWell + 20 / 0.72},
        WellCase{"PassUnsavedWeakWell", BudgetForm::Full, false, WeakSinkRule::Pass, 12, 2, 1e-3,
                 EndReason::ConstantHead, 9, 135,
                 70 / kUpstreamVelocity + kAcrossWeakWell + 20 / 0.72},
        WellCase{"StrongWellStopsEvenWhenPassing", BudgetForm::Full, true, WeakSinkRule::Pass, 30, 2,
                 1e-3, EndReason::Sink, 7, 90, 70 / kUpstreamVelocity},
        WellCase{"ReleasedInWellCellStopsAtOnce", BudgetForm::Full, true, WeakSinkRule::Stop, 12, 7,
                 1e-3, EndReason::Sink, 7, 102.5, 0.0},
        WellCase{"ReleasedInUnsavedWellCellStopsAtOnce", BudgetForm::Compact, false,
                 WeakSinkRule::Stop, 12, 7, 1e-3, EndReason::Sink, 7, 102.5, 0.0},
        WellCase{"ReleasedInWeakWellCellPasses", BudgetForm::Full, true, WeakSinkRule::Pass, 12, 7,
                 1e-3, EndReason::ConstantHead, 9, 135,
                 25.0 * std::log(0.72 / 0.96) / (0.72 - 1.2) + 20 / 0.72},
        // 12 of 48 m3/d throughflow is 25 %: below a 50 % tolerance the gap is not a well.
        WellCase{"UnsavedWellBelowToleranceIsIgnored", BudgetForm::Full, false, WeakSinkRule::Stop,
                 12, 2, 0.5, EndReason::ConstantHead, 9, 135,
                 70 / kUpstreamVelocity + kAcrossWeakWell + 20 / 0.72}),
    [](const ::testing::TestParamInfo<WellCase>& info) { return std::string(info.param.label); });

}  // namespace
