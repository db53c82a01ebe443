// talvemod.exe against analytical solutions. Every model under models/ is a
// plain MODFLOW-2005 input set; the expected values below come from the
// closed-form solutions, not from earlier runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "flow_test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double sumOf(const BudgetRecord* r) {
  double s = 0.0;
  for (float v : r->cells) s += v;
  return s;
}

double sumPositive(const BudgetRecord* r) {
  double s = 0.0;
  for (float v : r->cells)
    if (v > 0) s += v;
  return s;
}

// Properties every run must have: exit 0, one head and one drawdown record
// per layer with MODFLOW's labels, and a water balance closing to 0.01 %.
struct CommonCase {
  const char* model;
  int layers, rows, columns;
  bool allTermsSaved;  // the optimizer's well file saves no well flows
};

class FlowModelCommon : public ::testing::TestWithParam<CommonCase> {};

TEST_P(FlowModelCommon, RunsAndBalances) {
  const CommonCase c = GetParam();
  const std::string m = c.model;
  const ModelRun run = runModelCopy(m, m + ".nam");
  ASSERT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("converged"), std::string::npos);
  EXPECT_EQ(run.console.find('\n'), run.console.size() - 1) << "one console line expected";
  EXPECT_LE(std::fabs(listingDiscrepancy(run.dir + "/" + m + ".lst")), 0.01);
  const auto heads = readLayerFile(run.dir + "/" + m + ".hds");
  const auto ddn = readLayerFile(run.dir + "/" + m + ".ddn");
  ASSERT_EQ(heads.size(), static_cast<std::size_t>(c.layers));
  ASSERT_EQ(ddn.size(), static_cast<std::size_t>(c.layers));
  for (int k = 0; k < c.layers; ++k) {
    EXPECT_EQ(heads[k].label, "            HEAD");
    EXPECT_EQ(ddn[k].label, "        DRAWDOWN");
    EXPECT_EQ(heads[k].layer, k + 1);
    EXPECT_EQ(heads[k].timeStep, 1);
    EXPECT_EQ(heads[k].stressPeriod, 1);
    EXPECT_FLOAT_EQ(heads[k].totalTime, 1.0f);
    EXPECT_EQ(heads[k].columns, c.columns);
    EXPECT_EQ(heads[k].rows, c.rows);
  }
  // Net of all budget terms except the internal face flows is zero.
  const auto budget = readBudgetFile(run.dir + "/" + m + ".cbc");
  ASSERT_FALSE(budget.empty());
  EXPECT_EQ(budget[0].term, "   CONSTANT HEAD");
  if (!c.allTermsSaved) return;
  double net = 0.0, in = 0.0;
  for (const BudgetRecord& r : budget) {
    if (r.term.rfind("FLOW ", 0) == 0) continue;
    net += sumOf(&r);
    in += sumPositive(&r);
  }
  ASSERT_GT(in, 0.0);
  EXPECT_LE(std::fabs(net) / in * 100.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Models, FlowModelCommon,
                         ::testing::Values(CommonCase{"confined1d", 1, 3, 21, true}, CommonCase{"thiem", 1, 101, 101, false},
                                           CommonCase{"thiemcompact", 1, 101, 101, false},
                                           CommonCase{"dupuit", 1, 1, 101, true}, CommonCase{"mound", 2, 1, 101, true},
                                           CommonCase{"aniso", 1, 21, 4, true}, CommonCase{"hani", 1, 11, 3, true},
                                           CommonCase{"vertical", 3, 1, 5, true},
                                           CommonCase{"widewell", 1, 1, 21, false},
                                           CommonCase{"drycells", 2, 1, 41, true},
                                           CommonCase{"perched", 2, 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.model); });

TEST(FlowPhysics, ConfinedBetweenTwoHeadsIsLinearWithExactFlow) {
  const ModelRun run = runModelCopy("confined1d", "confined1d.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/confined1d.hds");
  const auto d = readLayerFile(run.dir + "/confined1d.ddn");
  ASSERT_EQ(h.size(), 1u);
  // Cell widths alternate 50 and 150 m, the last is 100 m: centres are 100 m
  // apart except the last pair (125 m); 2025 m between the fixed heads.
  double x = 0.0;
  for (int j = 0; j < 21; ++j) {
    const double expected = 100.0 - 20.0 * x / 2025.0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(h[0].values[i * 21 + j], expected, 1e-4) << "column " << j + 1;
      const double strt = j == 0 ? 100.0 : j == 20 ? 80.0 : 90.0;
      EXPECT_NEAR(d[0].values[i * 21 + j], strt - expected, 1e-4);
    }
    x += j < 19 ? 100.0 : 125.0;
  }
  // Q = K b W dh / L = 25 * 50 * 100 * 20 / 2025 per row.
  const double q = 25.0 * 50.0 * 100.0 * 20.0 / 2025.0;
  const auto cbc = readBudgetFile(run.dir + "/confined1d.cbc");
  const BudgetRecord* right = findTerm(cbc, "FLOW RIGHT FACE ");
  const BudgetRecord* ch = findTerm(cbc, "   CONSTANT HEAD");
  ASSERT_NE(right, nullptr);
  ASSERT_NE(ch, nullptr);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 20; ++j) EXPECT_NEAR(right->cells[i * 21 + j], q, q * 1e-5);
    EXPECT_EQ(right->cells[i * 21 + 20], 0.0f);
    EXPECT_NEAR(ch->cells[i * 21], q, q * 1e-5);
    EXPECT_NEAR(ch->cells[i * 21 + 20], -q, q * 1e-5);
  }
  // The optimizer's empty well file still gives a WELLS record of zeros.
  const BudgetRecord* wells = findTerm(cbc, "           WELLS");
  ASSERT_NE(wells, nullptr);
  EXPECT_EQ(sumOf(wells), 0.0);
  const BudgetRecord* front = findTerm(cbc, "FLOW FRONT FACE ");
  ASSERT_NE(front, nullptr);
  for (float v : front->cells) EXPECT_NEAR(v, 0.0, 1e-3);
}

// Drawdown differences between two distances follow Thiem,
// s(r1) - s(r2) = Q / (2 pi T) ln(r2 / r1), away from the well cell and the edges.
void checkThiem(const std::string& model) {
  const ModelRun run = runModelCopy(model, model + ".nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto d = readLayerFile(run.dir + "/" + model + ".ddn");
  ASSERT_EQ(d.size(), 1u);
  const double Q = 1000.0, T = 200.0;
  auto s = [&](int di, int dj) { return d[0].values[(50 + di) * 101 + 50 + dj]; };
  const double refR = 50.0;
  for (int cells = 2; cells <= 20; ++cells) {
    const double r = 10.0 * cells;
    const double expected = Q / (2.0 * kPi * T) * std::log(refR / r);
    for (int dir = 0; dir < 4; ++dir) {
      const int di = dir == 0 ? cells : dir == 1 ? -cells : 0;
      const int dj = dir == 2 ? cells : dir == 3 ? -cells : 0;
      const int ri = dir == 0 ? 5 : dir == 1 ? -5 : 0;
      const int rj = dir == 2 ? 5 : dir == 3 ? -5 : 0;
      EXPECT_NEAR(s(di, dj) - s(ri, rj), expected, 0.03 * std::fabs(expected) + 0.005) << "r = " << r;
    }
  }
  // Drawdown at the edges is zero, and the cone is symmetric.
  EXPECT_EQ(s(50, 0), 0.0f);
  EXPECT_NEAR(s(7, 3), s(3, 7), 1e-4);
  const auto cbc = readBudgetFile(run.dir + "/" + model + ".cbc");
  // The optimizer's well file names no budget unit: no WELLS record; the
  // constant heads deliver what the well takes.
  EXPECT_EQ(findTerm(cbc, "           WELLS"), nullptr);
  const BudgetRecord* ch = findTerm(cbc, "   CONSTANT HEAD");
  ASSERT_NE(ch, nullptr);
  EXPECT_NEAR(sumOf(ch), 1000.0, 0.05);
}

TEST(FlowPhysics, WellInConfinedSquareFollowsThiem) { checkThiem("thiem"); }

TEST(FlowPhysics, CompactBudgetHoldsTheSameFlows) {
  checkThiem("thiemcompact");
  const ModelRun run = runModelCopy("thiemcompact", "thiemcompact.nam");
  const auto cbc = readBudgetFile(run.dir + "/thiemcompact.cbc");
  ASSERT_EQ(cbc.size(), 3u);
  EXPECT_EQ(cbc[0].method, 2);  // constant head: list
  EXPECT_EQ(cbc[1].method, 1);  // faces: arrays
  EXPECT_EQ(cbc[2].method, 1);
  for (const BudgetRecord& r : cbc) EXPECT_EQ(r.storedLayers, -1);
}

TEST(FlowPhysics, UnconfinedLayerFollowsDupuit) {
  const ModelRun run = runModelCopy("dupuit", "dupuit.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/dupuit.hds");
  ASSERT_EQ(h.size(), 1u);
  // h^2 = h1^2 - (h1^2 - h2^2) x / L with h1 = 20, h2 = 10, L = 1000 m.
  for (int j = 0; j < 101; ++j) {
    const double x = 10.0 * j;
    EXPECT_NEAR(h[0].values[j], std::sqrt(400.0 - 300.0 * x / 1000.0), 2e-3) << "column " << j + 1;
  }
  // Q = K (h1^2 - h2^2) / (2 L) W = 5 * 300 / 2000 * 10.
  const auto cbc = readBudgetFile(run.dir + "/dupuit.cbc");
  const BudgetRecord* right = findTerm(cbc, "FLOW RIGHT FACE ");
  ASSERT_NE(right, nullptr);
  for (int j = 0; j < 100; ++j) EXPECT_NEAR(right->cells[j], 7.5, 7.5 * 2e-3);
}

TEST(FlowPhysics, RechargeOnAStripMakesAParabolicMound) {
  const ModelRun run = runModelCopy("mound", "mound.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/mound.hds");
  const auto d = readLayerFile(run.dir + "/mound.ddn");
  ASSERT_EQ(h.size(), 2u);
  // Layer 1 is no-flow: HNOFLO in heads and drawdowns. Layer 2 takes the
  // recharge (NRCHOP 3): h = R x (L - x) / (2 T), R = 0.001, T = 200, L = 1000.
  for (int j = 0; j < 101; ++j) {
    EXPECT_EQ(h[0].values[j], -999.0f);
    EXPECT_EQ(d[0].values[j], -999.0f);
    const double x = 10.0 * j;
    EXPECT_NEAR(h[1].values[j], 0.001 * x * (1000.0 - x) / 400.0, 1e-4) << "column " << j + 1;
  }
  EXPECT_NEAR(h[1].values[50], 0.625, 1e-4);
  const auto cbc = readBudgetFile(run.dir + "/mound.cbc");
  const BudgetRecord* rch = findTerm(cbc, "        RECHARGE");
  const BudgetRecord* ch = findTerm(cbc, "   CONSTANT HEAD");
  ASSERT_NE(rch, nullptr);
  ASSERT_NE(ch, nullptr);
  // 99 interior cells of 10 x 10 m; the constant-head cells take none.
  EXPECT_NEAR(sumOf(rch), 99 * 0.001 * 100.0, 1e-4);
  EXPECT_EQ(rch->cells[101 + 0], 0.0f);
  EXPECT_NEAR(rch->cells[101 + 50], 0.1, 1e-7);
  EXPECT_EQ(rch->cells[50], 0.0f);  // nothing in the inactive layer 1
  EXPECT_NEAR(sumOf(ch), -9.9, 1e-4);
}

TEST(FlowPhysics, AnisotropyAndVaryingRowWidths) {
  const ModelRun run = runModelCopy("aniso", "aniso.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/aniso.hds");
  // Rows of 5, 10, 20, 10 m repeating; flow along the columns sees K * CHANI.
  const double delc[4] = {5.0, 10.0, 20.0, 10.0};
  double y = 0.0;
  const double length = 225.0;
  for (int i = 0; i < 21; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(h[0].values[i * 4 + j], 10.0 - 10.0 * y / length, 1e-4) << i;
    if (i < 20) y += 0.5 * (delc[i % 4] + delc[(i + 1) % 4]);
  }
  // Q = K CHANI b W dh / L = 8 * 0.25 * 20 * 100 * 10 / 225.
  const auto cbc = readBudgetFile(run.dir + "/aniso.cbc");
  const BudgetRecord* front = findTerm(cbc, "FLOW FRONT FACE ");
  ASSERT_NE(front, nullptr);
  double row1 = 0.0;
  for (int j = 0; j < 4; ++j) row1 += front->cells[j];
  EXPECT_NEAR(row1, 8.0 * 0.25 * 20.0 * 100.0 * 10.0 / 225.0, 1e-3);
}

TEST(FlowPhysics, HaniArrayAndVaryingColumnWidths) {
  const ModelRun run = runModelCopy("hani", "hani.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/hani.hds");
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(h[0].values[i * 3 + j], 10.0 - i, 1e-4);
  // Per column Q = K HANI b DELR dh / L with K 4, b 45, dh 10, L 100.
  const auto cbc = readBudgetFile(run.dir + "/hani.cbc");
  const BudgetRecord* front = findTerm(cbc, "FLOW FRONT FACE ");
  ASSERT_NE(front, nullptr);
  const double expected[3] = {90.0, 360.0, 1440.0};
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(front->cells[i * 3 + j], expected[j], expected[j] * 1e-5);
  const BudgetRecord* right = findTerm(cbc, "FLOW RIGHT FACE ");
  for (float v : right->cells) EXPECT_NEAR(v, 0.0, 1e-2);
}

TEST(FlowPhysics, VerticalLeakageToGhbRiverAndDrain) {
  const ModelRun run = runModelCopy("vertical", "vertical.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/vertical.hds");
  ASSERT_EQ(h.size(), 3u);
  // CV = 100 m2 / (5/0.1 + 5/0.1) = 1 between layers. Series resistance:
  // GHB (C 2, head 0): Q = 10 / 2.5 = 4; river (stage 1): Q = 9 / 2.5 = 3.6;
  // drain (elevation 4): Q = 6 / 2.5 = 2.4.
  const double q[3] = {4.0, 3.6, 2.4};
  const int column[3] = {0, 2, 4};
  for (int c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(h[0].values[column[c]], 10.0f);
    EXPECT_NEAR(h[1].values[column[c]], 10.0 - q[c], 1e-5);
    EXPECT_NEAR(h[2].values[column[c]], 10.0 - 2.0 * q[c], 1e-5);
  }
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(h[k].values[1], -999.0f);
    EXPECT_EQ(h[k].values[3], -999.0f);
  }
  const auto cbc = readBudgetFile(run.dir + "/vertical.cbc");
  const BudgetRecord* ghb = findTerm(cbc, " HEAD DEP BOUNDS");
  const BudgetRecord* riv = findTerm(cbc, "   RIVER LEAKAGE");
  const BudgetRecord* drn = findTerm(cbc, "          DRAINS");
  const BudgetRecord* lower = findTerm(cbc, "FLOW LOWER FACE ");
  ASSERT_TRUE(ghb && riv && drn && lower);
  EXPECT_NEAR(ghb->cells[10 + 0], -4.0, 1e-5);
  EXPECT_NEAR(riv->cells[10 + 2], -3.6, 1e-5);
  EXPECT_NEAR(drn->cells[10 + 4], -2.4, 1e-5);
  EXPECT_EQ(drn->cells[5 + 4], 0.0f);  // the drain above the water table is dry
  EXPECT_NEAR(lower->cells[0], 4.0, 1e-5);
  EXPECT_NEAR(lower->cells[5 + 2], 3.6, 1e-5);
  // Order of the terms as MODFLOW-2005 writes them.
  ASSERT_EQ(cbc.size(), 6u);
  const char* order[6] = {"   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW LOWER FACE ", "          DRAINS",
                          "   RIVER LEAKAGE", " HEAD DEP BOUNDS"};
  for (int t = 0; t < 6; ++t) EXPECT_EQ(cbc[t].term, order[t]);
}

TEST(FlowPhysics, WellRateWiderThanItsFieldIsReadWhole) {
  const ModelRun run = runModelCopy("widewell", "widewell.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/widewell.hds");
  // Fixed heads 100 and 80 1000 m either side: T W / dx = 125 per side, so
  // h_well = 90 - |Q| / 250.
  const double hw = 90.0 - 1234567890.0 / 250.0;
  EXPECT_NEAR(h[0].values[10], hw, std::fabs(hw) * 1e-6);
  EXPECT_NEAR(h[0].values[5], 100.0 + (hw - 100.0) * 0.5, std::fabs(hw) * 1e-6);
  const auto cbc = readBudgetFile(run.dir + "/widewell.cbc");
  const BudgetRecord* ch = findTerm(cbc, "   CONSTANT HEAD");
  ASSERT_NE(ch, nullptr);
  EXPECT_NEAR(sumOf(ch), 1234567890.0, 1234567890.0 * 1e-6);
}

TEST(FlowPhysics, ConvertibleCellsGoDryAndHoldHdry) {
  const ModelRun run = runModelCopy("drycells", "drycells.nam");
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/drycells.hds");
  const auto d = readLayerFile(run.dir + "/drycells.ddn");
  ASSERT_EQ(h.size(), 2u);
  const float hdry = -888.0f;
  int dry = 0;
  int firstDry = -1;
  for (int j = 0; j < 41; ++j) {
    const float v = h[0].values[j];
    if (v == hdry) {
      ++dry;
      if (firstDry < 0) firstDry = j;
      EXPECT_EQ(d[0].values[j], hdry);
    } else {
      // A wet convertible cell holds water above its bottom at 15 m.
      EXPECT_GE(v, 15.0f) << j;
      EXPECT_NEAR(d[0].values[j], 20.0 - v, 1e-4);
      EXPECT_EQ(firstDry, -1) << "wet cell beyond the dry front";
    }
  }
  ASSERT_GT(dry, 5);
  ASSERT_LT(dry, 35);
  // The CHD cell holds its head.
  EXPECT_FLOAT_EQ(h[1].values[40], 10.0f);
  // Below the dry cells only layer 2 carries the flow (T = 10 x 15 m): heads
  // fall linearly, and that flow leaves through the CHD cell.
  const double step = h[1].values[firstDry + 1] - h[1].values[firstDry + 2];
  for (int j = firstDry + 1; j < 40; ++j) EXPECT_NEAR(h[1].values[j] - h[1].values[j + 1], step, 1e-4) << j;
  const double q = 10.0 * 15.0 * 25.0 * step / 25.0;
  const auto cbc = readBudgetFile(run.dir + "/drycells.cbc");
  const BudgetRecord* ch = findTerm(cbc, "   CONSTANT HEAD");
  const BudgetRecord* right = findTerm(cbc, "FLOW RIGHT FACE ");
  const BudgetRecord* lower = findTerm(cbc, "FLOW LOWER FACE ");
  ASSERT_TRUE(ch && right && lower);
  EXPECT_NEAR(ch->cells[41 + 40], -q, q * 1e-3);
  EXPECT_NEAR(sumOf(ch), 0.0, q * 1e-4);
  for (int j = firstDry; j < 41; ++j) {
    EXPECT_EQ(lower->cells[j], 0.0f);
    EXPECT_EQ(right->cells[j], 0.0f);
  }
  EXPECT_EQ(right->cells[firstDry - 1], 0.0f);  // no flow into a dry cell
}

}  // namespace

namespace {

TEST(FlowBudgetFile, CompactBudgetAuxSavesTheWellAuxValues) {
  const ModelRun run = runModelCopy("thiemcompact", "thiemcompact.nam", [](const std::string& d) {
    writeFileText(d + "/thiemcompact.wel",
              "         1        50 AUX iface\n         1\n         1        51        51   -1000.0         6\n");
    std::string oc = readFileText(d + "/thiemcompact.oc");
    oc.replace(oc.find("COMPACT BUDGET"), 14, "COMPACT BUDGET AUX");
    writeFileText(d + "/thiemcompact.oc", oc);
  });
  ASSERT_EQ(run.status, 0) << run.console;
  const std::string bytes = readFileText(run.dir + "/thiemcompact.cbc");
  const std::size_t at = bytes.find("           WELLS");
  ASSERT_NE(at, std::string::npos);
  auto int32At = [&](std::size_t offset) {
    std::int32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[offset + b]);
    return v;
  };
  auto floatAt = [&](std::size_t offset) {
    const std::int32_t bits = int32At(offset);
    float f = 0.0f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  // text, NCOL, NROW, -NLAY, method 5, DELT, PERTIM, TOTIM, NVAL, name, NLIST, entry
  std::size_t p = at + 16;
  EXPECT_EQ(int32At(p), 101);
  EXPECT_EQ(int32At(p + 8), -1);
  EXPECT_EQ(int32At(p + 12), 5);
  EXPECT_EQ(int32At(p + 28), 2);
  EXPECT_EQ(bytes.substr(p + 32, 16), "IFACE           ");
  EXPECT_EQ(int32At(p + 48), 1);
  EXPECT_EQ(int32At(p + 52), 50 * 101 + 51);
  EXPECT_FLOAT_EQ(floatAt(p + 56), -1000.0f);
  EXPECT_FLOAT_EQ(floatAt(p + 60), 6.0f);
  EXPECT_EQ(bytes.size(), p + 64);
}

}  // namespace

namespace {

void replaceText(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readFileText(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  writeFileText(path, text);
}

// CV = 100 m2 / (0.5 x 20 m / 0.1) = 1, the lower half-cell dropped while the
// convertible lower cell is below its top. With the perched-flow correction
// Q = CV (30 - top 20) = 10 and the GHB (C 2, head 5) gives h2 = 10.
// NOVFC drops both corrections: CV = 100 / (100 + 100) = 0.5 and, with the
// GHB conductance raised to 4, Q = 0.5 (30 - h2) = 4 (h2 - 5): h2 = 70/9.
// NOCVCORRECTION alone keeps the flow limit: Q = 0.5 (30 - 20) = 5, h2 = 6.25.
struct PerchedCase {
  const char* name;
  void (*edit)(const std::string& dir);
  double h2;
  double q;
};

class PerchedFlow : public ::testing::TestWithParam<PerchedCase> {};

TEST_P(PerchedFlow, FlowFromAboveFollowsTheCorrection) {
  const PerchedCase c = GetParam();
  const ModelRun run = runModelCopy("perched", "perched.nam", c.edit);
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/perched.hds");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_NEAR(h[1].values[0], c.h2, 1e-4);
  const auto cbc = readBudgetFile(run.dir + "/perched.cbc");
  EXPECT_NEAR(findTerm(cbc, "FLOW LOWER FACE ")->cells[0], c.q, 1e-3);
  EXPECT_NEAR(findTerm(cbc, "   CONSTANT HEAD")->cells[0], c.q, 1e-3);
  EXPECT_NEAR(findTerm(cbc, " HEAD DEP BOUNDS")->cells[1], -c.q, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, PerchedFlow,
                         ::testing::Values(PerchedCase{"Corrected", nullptr, 10.0, 10.0},
                                           PerchedCase{"NoVfc",
                                                       [](const std::string& d) {
                                                         replaceText(d + "/perched.lpf", "50 -1.0E+30 0",
                                                                     "50 -1.0E+30 0 NOVFC");
                                                         replaceText(d + "/perched.ghb", "5.0 2.0", "5.0 4.0");
                                                       },
                                                       70.0 / 9.0, 100.0 / 9.0},
                                           PerchedCase{"NoCvCorrection",
                                                       [](const std::string& d) {
                                                         replaceText(d + "/perched.lpf", "50 -1.0E+30 0",
                                                                     "50 -1.0E+30 0 NOCVCORRECTION");
                                                         replaceText(d + "/perched.ghb", "5.0 2.0", "5.0 4.0");
                                                       },
                                                       6.25, 5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Dupuit model under other interblock rules and under BCF6. Thickness-
// weighted averaging (LAYAVG 2) makes h^2 exactly linear.
struct DupuitCase {
  const char* name;
  void (*edit)(const std::string& dir);
  double tolerance;
};

const DupuitCase kDupuitCases[] = {
    {"LpfArithmeticThickness",
     [](const std::string& d) { replaceText(d + "/dupuit.lpf", "1\n0\n1.0", "1\n2\n1.0"); }, 1e-4},
    {"LpfLogarithmic", [](const std::string& d) { replaceText(d + "/dupuit.lpf", "1\n0\n1.0", "1\n1\n1.0"); },
     2e-3},
    {"Bcf6Laycon3",
     [](const std::string& d) {
       replaceText(d + "/dupuit.nam", "LPF            12  dupuit.lpf", "BCF6           12  dupuit.bcf");
       writeFileText(d + "/dupuit.bcf", "# BCF6\n50 -1.0E+30 0 1.0 1 0\n03\nCONSTANT 1.0\nCONSTANT 5.0\n");
     },
     2e-3},
};

class DupuitVariant : public ::testing::TestWithParam<DupuitCase> {};

TEST_P(DupuitVariant, FollowsDupuit) {
  const DupuitCase& c = GetParam();
  const ModelRun run = runModelCopy("dupuit", "dupuit.nam", c.edit);
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/dupuit.hds");
  ASSERT_EQ(h.size(), 1u);
  for (int j = 0; j < 101; ++j)
    EXPECT_NEAR(h[0].values[j], std::sqrt(400.0 - 300.0 * 10.0 * j / 1000.0), c.tolerance) << j;
}

INSTANTIATE_TEST_SUITE_P(Cases, DupuitVariant, ::testing::ValuesIn(kDupuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Recharge options on the mound model (layer 1 inactive): NRCHOP 2 with IRCH
// 2 gives the same mound as NRCHOP 3; NRCHOP 1 puts nothing in (layer 1 is
// inactive), so the heads stay at the fixed 0.
struct RechargeCase {
  const char* name;
  void (*edit)(const std::string& dir);
  double peak;
  double total;
};

class RechargeOption : public ::testing::TestWithParam<RechargeCase> {};

TEST_P(RechargeOption, ReachesTheRightLayer) {
  const ModelRun run = runModelCopy("mound", "mound.nam", GetParam().edit);
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/mound.hds");
  EXPECT_NEAR(h[1].values[50], GetParam().peak, 1e-4);
  const auto cbc = readBudgetFile(run.dir + "/mound.cbc");
  EXPECT_NEAR(sumOf(findTerm(cbc, "        RECHARGE")), GetParam().total, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RechargeOption,
    ::testing::Values(RechargeCase{"LayerGiven",
                                   [](const std::string& d) {
                                     writeFileText(d + "/mound.rch", "# RCH\n2 50\n1 1\nCONSTANT 0.001\nCONSTANT 2\n");
                                   },
                                   0.625, 9.9},
                      RechargeCase{"TopLayerOnly",
                                   [](const std::string& d) {
                                     writeFileText(d + "/mound.rch", "# RCH\n1 50\n1\nCONSTANT 0.001\n");
                                   },
                                   0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// BCF6 layers that read a transmissivity (LAYCON 0 and 2) average it by its
// logarithmic mean under averaging code 3. T = 100, 400, 1600 between heads
// 10 and 0: C12 = 2 x 100 x (400 - 100) / ln 4 / 200 and C23 = 4 C12, so
// h2 = 10 C12 / (C12 + C23) = 2 and the flow is 8 C12, whatever the
// thicknesses of the cells.
struct BcfAveragingCase {
  const char* name;
  void (*edit)(const std::string& dir);
};

class BcfTransmissivityAveraging : public ::testing::TestWithParam<BcfAveragingCase> {};

TEST_P(BcfTransmissivityAveraging, TakesTheLogarithmicMeanOfTransmissivity) {
  const ModelRun run = runModelCopy("bcfaverage", "bcfaverage.nam", GetParam().edit);
  ASSERT_EQ(run.status, 0) << run.console;
  const auto h = readLayerFile(run.dir + "/bcfaverage.hds");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_NEAR(h[0].values[1], 2.0, 1e-4);
  const double c12 = 300.0 / std::log(4.0);
  const auto cbc = readBudgetFile(run.dir + "/bcfaverage.cbc");
  EXPECT_NEAR(findTerm(cbc, "FLOW RIGHT FACE ")->cells[0], 8.0 * c12, 1e-2);
  EXPECT_NEAR(findTerm(cbc, "FLOW RIGHT FACE ")->cells[1], 8.0 * c12, 1e-2);
  EXPECT_NE(readFileText(run.dir + "/bcfaverage.lst").find("logarithmic mean"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, BcfTransmissivityAveraging,
                         ::testing::Values(BcfAveragingCase{"Ltype30", nullptr},
                                           BcfAveragingCase{"Ltype32",
                                                            [](const std::string& d) {
                                                              replaceText(d + "/bcfaverage.bcf", "\n30\n", "\n32\n");
                                                            }}),
                         [](const auto& info) { return std::string(info.param.name); });

// MODFLOW-2005 reads no comment lines in BCF6: such a file runs here with a
// warning on the console and in the listing, and without one otherwise.
TEST(BcfCommentLines, WarnThatMf2005WouldStop) {
  const ModelRun plain = runModelCopy("bcfaverage", "bcfaverage.nam");
  ASSERT_EQ(plain.status, 0) << plain.console;
  EXPECT_EQ(plain.console.find("WARNING"), std::string::npos) << plain.console;
  const ModelRun commented = runModelCopy("bcfaverage", "bcfaverage.nam", [](const std::string& d) {
    writeFileText(d + "/bcfaverage.bcf", "# aquifer\n" + readFileText(d + "/bcfaverage.bcf"));
  });
  ASSERT_EQ(commented.status, 0) << commented.console;
  for (const std::string& text : {commented.console, readFileText(commented.dir + "/bcfaverage.lst")}) {
    EXPECT_NE(text.find("WARNING"), std::string::npos) << text;
    EXPECT_NE(text.find("bcfaverage.bcf, line 1"), std::string::npos) << text;
    EXPECT_NE(text.find("MODFLOW-2005"), std::string::npos) << text;
  }
  EXPECT_NEAR(readLayerFile(commented.dir + "/bcfaverage.hds")[0].values[1], 2.0, 1e-4);
}

}  // namespace
