// Fields with curved paths: radial flow to a well, a recharge-fed strip, and
// discharge through the top of drain, river and head-dependent cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "simulators/tracking/pollock.h"
#include "tests/tracking/flow_fixture.h"

namespace {

// A well pumping Q from the centre cell of an N x N grid of square cells,
// fed by a constant-head ring. Face flows are the exact flux of the radial
// field through each face: Q/(2 pi) times the angle the face subtends.
struct RadialField {
  static constexpr int kCells = 81;
  static constexpr double kWidth = 10.0;
  static constexpr double kRate = 2000.0;     // m3/d
  static constexpr double kThickness = 20.0;
  static constexpr double kPorosity = 0.3;
  FlowFixture fixture;
};

RadialField makeRadial() {
  RadialField r;
  const int n = RadialField::kCells;
  const double w = RadialField::kWidth;
  const double q = RadialField::kRate / (2.0 * std::numbers::pi);
  r.fixture = makeFixture(1, std::vector<double>(n, w), std::vector<double>(n, w), 100.0,
                          RadialField::kThickness);
  FlowFixture& f = r.fixture;
  const int centre = n / 2;
  auto isRing = [n](int i, int j) { return i == 0 || j == 0 || i == n - 1 || j == n - 1; };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // Cell centre relative to the well; +y toward row 1.
      const double xc = (j - centre) * w;
      const double yc = (centre - i) * w;
      if (j < n - 1 && !(isRing(i, j) && isRing(i, j + 1))) {
        const double xf = xc + 0.5 * w;
        f.flowRight[f.index(0, i, j)] =
            static_cast<float>(-q * (std::atan((yc + 0.5 * w) / xf) - std::atan((yc - 0.5 * w) / xf)));
      }
      if (i < n - 1 && !(isRing(i, j) && isRing(i + 1, j))) {
        const double yf = yc - 0.5 * w;
        f.flowFront[f.index(0, i, j)] =
            static_cast<float>(q * (std::atan((xc + 0.5 * w) / yf) - std::atan((xc - 0.5 * w) / yf)));
      }
    }
  }
  BudgetTerm& ch = addTerm(f, kConstantHeadTerm);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (!isRing(i, j)) continue;
      const int c = f.index(0, i, j);
      f.geometry.ibound[c] = -1;
      double out = f.flowRight[c] + f.flowFront[c];
      if (j > 0) out -= f.flowRight[c - 1];
      if (i > 0) out -= f.flowFront[c - n];
      ch.values[c] = static_cast<float>(out);
    }
  }
  addTerm(f, kWellsTerm).values[f.index(0, centre, centre)] = static_cast<float>(-RadialField::kRate);
  return r;
}

struct RadialCase {
  int dx;  // start cell offset from the well cell, in cells (+x to the right, +y toward row 1)
  int dy;
};

class RadialFlow : public ::testing::TestWithParam<RadialCase> {};

// From radius r the particle reaches the well cell's edge (radius re along the
// straight path) after t = pi (r^2 - re^2) b n / Q. Pollock's linear
// interpolation of a 1/r field is not exact: 1 % is allowed at 10 m cells.
TEST_P(RadialFlow, TravelTimeMatchesTheRadialSolution) {
  static const RadialField field = makeRadial();
  static const TrackingModel model =
      loadFixture(field.fixture, BudgetForm::Compact, {RadialField::kPorosity});
  const RadialCase& tc = GetParam();
  const int centre = RadialField::kCells / 2;
  const ParticleStart start{1, centre + 1 - tc.dy, centre + 1 + tc.dx, 0.5, 0.5, 0.5};
  const ParticleEnd end = trackParticle(model, TrackOptions{}, start);
  EXPECT_EQ(end.reason, EndReason::Sink);
  EXPECT_EQ(end.row, centre + 1);
  EXPECT_EQ(end.column, centre + 1);

  const double x = tc.dx * RadialField::kWidth;
  const double y = tc.dy * RadialField::kWidth;
  const double r = std::hypot(x, y);
  const double half = 0.5 * RadialField::kWidth;
  const double re = half * r / std::max(std::fabs(x), std::fabs(y));
  const double expected = std::numbers::pi * (r * r - re * re) * RadialField::kThickness *
                          RadialField::kPorosity / RadialField::kRate;
  EXPECT_NEAR(end.time, expected, 0.01 * expected) << "r = " << r;
  // The path is a straight line into the well: the end point lies on it.
  const double wellX = (centre + 0.5) * RadialField::kWidth;
  const double wellY = (centre + 0.5) * RadialField::kWidth;
  const double ex = end.x - wellX;
  const double ey = end.y - wellY;
  EXPECT_NEAR(std::hypot(ex, ey), re, 0.02 * re + 0.2);
  EXPECT_NEAR(ex * y - ey * x, 0.0, 0.5 * r);  // cross product: |e| x sin(angle) within 0.5 m
}

INSTANTIATE_TEST_SUITE_P(Tracking, RadialFlow,
                         ::testing::Values(RadialCase{20, 0}, RadialCase{-30, 0}, RadialCase{0, 25},
                                           RadialCase{14, 14}, RadialCase{-20, 6},
                                           RadialCase{8, -35}));

// A strip of thickness b fed by recharge R, with a divide at x = 0 and a
// constant-head line at x = 1000 m: q_x = R x / b, q_z = -R z / b (z above
// the base). Paths: x = x0 exp(R t / (n b)), z = z0 exp(-R t / (n b)).
// Linear in every cell, so Pollock's method is exact here.
struct StripCase {
  const char* label;
  BudgetForm form;
  double maxTime;   // 0: track to the constant-head line
  double endX;
  double endZ;
  int endLayer;
  int endColumn;
  EndReason reason;
};

constexpr double kRecharge = 0.001;
constexpr double kStripPorosity = 0.2;
constexpr double kStripThickness = 40.0;
constexpr double kTimeScale = kStripPorosity * kStripThickness / kRecharge;  // 8000 d

FlowFixture makeStrip() {
  // 4 layers of 10 m (top 40, base 0), 1 row 5 m wide, 20 columns of 50 m and a constant-head column.
  FlowFixture f = makeFixture(4, std::vector<double>(21, 50.0), {5.0}, 40.0, 10.0);
  const double dy = 5.0;
  const double dx = 50.0;
  BudgetTerm& ch = addTerm(f, kConstantHeadTerm);
  BudgetTerm& recharge = addTerm(f, kRechargeTerm);
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 21; ++j) {
      const int c = f.index(k, 0, j);
      if (j == 20) {
        f.geometry.ibound[c] = -1;
        ch.values[c] = static_cast<float>(-f.flowRight[c - 1]);
        continue;
      }
      const double xRight = dx * (j + 1);
      f.flowRight[c] = static_cast<float>(kRecharge * xRight * dy * 10.0 / kStripThickness);
      const double zBottom = 40.0 - 10.0 * (k + 1);
      if (k < 3) f.flowLower[c] = static_cast<float>(kRecharge * zBottom * dx * dy / kStripThickness);
      if (k == 0) recharge.values[c] = static_cast<float>(kRecharge * dx * dy);
    }
  }
  return f;
}

class RechargeStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(RechargeStrip, ParticleDescendsAlongTheAnalyticalPath) {
  const StripCase& tc = GetParam();
  const TrackingModel model = loadFixture(makeStrip(), tc.form, {kStripPorosity});
  TrackOptions options;
  options.maxTime = tc.maxTime;
  // Released on the water table at x0 = 125 m (middle of column 3).
  const ParticleEnd end = trackParticle(model, options, ParticleStart{1, 1, 3, 0.5, 0.5, 1.0});
  EXPECT_EQ(end.reason, tc.reason);
  EXPECT_EQ(end.layer, tc.endLayer);
  EXPECT_EQ(end.column, tc.endColumn);
  EXPECT_NEAR(end.x, tc.endX, 1e-6 * tc.endX);
  EXPECT_NEAR(end.z, tc.endZ, 1e-6 * tc.endZ);
  EXPECT_NEAR(end.time, kTimeScale * std::log(tc.endX / 125.0), 1e-6 * end.time);
  EXPECT_NEAR(end.y, 2.5, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Tracking, RechargeStrip,
    ::testing::Values(
        // x = 1000 where z = 40 x 125 / 1000 = 5 m: middle of layer 4.
        StripCase{"ToConstantHeadFull", BudgetForm::Full, 0.0, 1000.0, 5.0, 4, 21, EndReason::ConstantHead},
        StripCase{"ToConstantHeadCompact", BudgetForm::Compact, 0.0, 1000.0, 5.0, 4, 21,
                  EndReason::ConstantHead},
        // After 8000 ln 3 days: x = 375 m (column 8), z = 40 / 3 m (layer 3).
        StripCase{"AtTimeLimit", BudgetForm::Compact, kTimeScale * std::log(3.0), 375.0, 40.0 / 3.0, 3, 8,
                  EndReason::TimeLimit}),
    [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.label); });

// Water enters through a constant-head cell and leaves through the top of a
// cell with a boundary term (drain, river or general head). In that cell the
// velocity falls linearly to 0 across x and rises linearly to the top in z.
class TopFaceDischarge : public ::testing::TestWithParam<const char*> {};

TEST_P(TopFaceDischarge, ParticleLeavesThroughTheTopOfTheBoundaryCell) {
  FlowFixture f = makeFixture(1, {10, 10, 10}, {10}, 10.0, 10.0);
  const double q = 5.0;
  f.geometry.ibound[0] = -1;
  f.flowRight[0] = static_cast<float>(q);
  f.flowRight[1] = static_cast<float>(q);
  addTerm(f, kConstantHeadTerm).values[0] = static_cast<float>(q);
  addTerm(f, GetParam()).values[2] = static_cast<float>(-q);
  const TrackingModel model = loadFixture(f, BudgetForm::Compact, {0.25});
  for (WeakSinkRule rule : {WeakSinkRule::Stop, WeakSinkRule::Pass}) {
    TrackOptions options;
    options.weakSinks = rule;
    const ParticleEnd end = trackParticle(model, options, ParticleStart{1, 1, 2, 0.5, 0.5, 0.5});
    // Column 2 at 5 / (0.25 x 10 x 10) = 0.2 m/d: 25 d for the last 5 m. In column 3 both
    // rates are 0.02 /d: the top is reached after ln(2) / 0.02 d, half way across.
    EXPECT_EQ(end.reason, EndReason::BoundaryFace);
    EXPECT_EQ(end.column, 3);
    EXPECT_NEAR(end.time, 25.0 + std::log(2.0) / 0.02, 1e-9);
    EXPECT_NEAR(end.x, 25.0, 1e-9);
    EXPECT_NEAR(end.z, 10.0, 1e-12);
    EXPECT_NEAR(end.localZ, 1.0, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracking, TopFaceDischarge,
                         ::testing::Values(kDrainsTerm, kRiverTerm, kHeadDepTerm));

}  // namespace
