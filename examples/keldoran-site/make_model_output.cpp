// Writes the model output that the transient half of the keldoran example
// reads, as MODFLOW-2005 and MT3D would write it: a 10-day pumping test
// (head-save, drawdown-save and compact cell-by-cell budget files) and a
// year of a tracer plume (MT3D UCN file). The values come from textbook
// solutions so that every number can be checked by hand:
//   - drawdown: Theis, Q = 500 m3/d from layer 2 at row 8, column 10,
//     T = 250 m2/d, S = 0.01; layer 1 sees 60 % of it;
//   - heads: the steady ambient heads of the site (20 m at column 1 to 18 m
//     at column 20) minus the drawdown;
//   - storage: S x cell area x rate of drawdown, the water the aquifer gives
//     up around the well;
//   - plume: an instantaneous release of 50 kg at x 200 m, y 375 m in a flow
//     of 0.5 m/d eastward, porosity 0.25, dispersivities 10 m and 1 m, 10 m
//     thick; layer 2 holds 30 % of layer 1's concentration.
// The grid must match keldoran.dat: 15 rows, 20 columns of 50 m, 2 layers.
//
// Usage: keldoran-site-output [all | plume]   (in the folder to write to)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "common/binary_io.h"
#include "common/budget_file.h"
#include "common/file_handle.h"
#include "common/save_record.h"

namespace {

constexpr int kRows = 15;
constexpr int kColumns = 20;
constexpr int kLayers = 2;
constexpr double kCell = 50.0;

constexpr double kRate = 500.0;       // m3/d pumped
constexpr int kWellRow = 8;
constexpr int kWellColumn = 10;
constexpr double kTransmissivity = 250.0;
constexpr double kStorativity = 0.01;
constexpr double kUpperShare = 0.6;   // of the drawdown that reaches layer 1
const double kTestTimes[] = {0.5, 2.0, 5.0, 10.0};

constexpr double kMass = 50000.0;     // g
constexpr double kReleaseX = 200.0;
constexpr double kReleaseY = 375.0;
constexpr double kVelocity = 0.5;     // m/d, eastward
constexpr double kPorosity = 0.25;
constexpr double kThickness = 10.0;
constexpr double kLongitudinal = 10.0 * kVelocity;  // dispersion, m2/d
constexpr double kTransverse = 1.0 * kVelocity;
constexpr double kLowerShare = 0.3;
const double kPlumeTimes[] = {30.0, 90.0, 180.0, 365.0};

double cellX(int column) { return (column - 0.5) * kCell; }
double cellY(int row) { return (kRows - row + 0.5) * kCell; }  // y grows toward row 1

// Theis well function W(u) = E1(u).
double wellFunction(double u) { return -std::expint(-u); }

double drawdown(int layer, int row, int column, double t) {
  // A well-block radius keeps the pumped cell finite.
  const double r = std::max(std::hypot(cellX(column) - cellX(kWellColumn), cellY(row) - cellY(kWellRow)),
                            0.2 * kCell);
  const double u = r * r * kStorativity / (4.0 * kTransmissivity * t);
  const double s = kRate / (4.0 * std::numbers::pi * kTransmissivity) * wellFunction(u);
  return layer == 2 ? s : kUpperShare * s;
}

double drawdownRate(int layer, int row, int column, double t) {
  const double r = std::max(std::hypot(cellX(column) - cellX(kWellColumn), cellY(row) - cellY(kWellRow)),
                            0.2 * kCell);
  const double u = r * r * kStorativity / (4.0 * kTransmissivity * t);
  const double rate = kRate / (4.0 * std::numbers::pi * kTransmissivity) * std::exp(-u) / t;
  return layer == 2 ? rate : kUpperShare * rate;
}

double ambientHead(int column) { return 20.0 - 2.0 * (column - 1) / (kColumns - 1); }

double concentration(int layer, int row, int column, double t) {
  const double dx = cellX(column) - kReleaseX - kVelocity * t;
  const double dy = cellY(row) - kReleaseY;
  const double c = kMass / (4.0 * std::numbers::pi * kPorosity * kThickness * t *
                            std::sqrt(kLongitudinal * kTransverse)) *
                   std::exp(-dx * dx / (4.0 * kLongitudinal * t) - dy * dy / (4.0 * kTransverse * t));
  return layer == 1 ? c : kLowerShare * c;
}

template <typename Value>
std::vector<float> layerValues(int layer, double t, Value value) {
  std::vector<float> values;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) values.push_back(static_cast<float>(value(layer, r, c, t)));
  return values;
}

bool writeSaveFile(const char* path, const char* label, bool heads) {
  FileHandle out(path, "wb");
  if (!out) return false;
  int step = 0;
  for (const double t : kTestTimes) {
    ++step;
    for (int layer = 1; layer <= kLayers; ++layer) {
      SaveRecord header;
      header.timeStep = step;
      header.stressPeriod = 1;
      header.periodTime = static_cast<float>(t);
      header.totalTime = static_cast<float>(t);
      std::memset(header.label, ' ', sizeof header.label);
      std::memcpy(header.label + sizeof header.label - std::strlen(label), label, std::strlen(label));
      header.columns = kColumns;
      header.rows = kRows;
      header.layer = layer;
      const std::vector<float> values = layerValues(layer, t, [heads](int l, int r, int c, double time) {
        return heads ? ambientHead(c) - drawdown(l, r, c, time) : drawdown(l, r, c, time);
      });
      if (!writeSaveRecord(out.get(), header, values.data())) return false;
    }
  }
  return true;
}

// Compact form, as MODFLOW-2005 writes it with COMPACT BUDGET: the well as a
// list, storage as an array.
bool writeBudgetFile(const char* path) {
  FileHandle out(path, "wb");
  if (!out) return false;
  int step = 0;
  double previous = 0.0;
  for (const double t : kTestTimes) {
    ++step;
    BudgetWriteInfo info;
    info.timeStep = step;
    info.stressPeriod = 1;
    info.columns = kColumns;
    info.rows = kRows;
    info.layers = kLayers;
    info.compact = true;
    info.timeStepLength = static_cast<float>(t - previous);
    info.periodTime = static_cast<float>(t);
    info.totalTime = static_cast<float>(t);
    previous = t;
    std::vector<float> storage;
    for (int layer = 1; layer <= kLayers; ++layer) {
      const std::vector<float> values = layerValues(layer, t, [](int l, int r, int c, double time) {
        return kStorativity * kCell * kCell * drawdownRate(l, r, c, time);
      });
      storage.insert(storage.end(), values.begin(), values.end());
    }
    info.text = kStorageTerm;
    if (!writeBudgetArray(out.get(), info, storage.data())) return false;
    info.text = kWellsTerm;
    const int node = (2 - 1) * kRows * kColumns + (kWellRow - 1) * kColumns + kWellColumn;
    if (!writeBudgetList(out.get(), info, 2, {{node, static_cast<float>(-kRate)}})) return false;
  }
  return true;
}

bool writeUcnFile(const char* path) {
  FileHandle out(path, "wb");
  if (!out) return false;
  int transportStep = 0;
  for (const double t : kPlumeTimes) {
    ++transportStep;
    for (int layer = 1; layer <= kLayers; ++layer) {
      const std::vector<float> values = layerValues(layer, t, concentration);
      if (!writeInt32(out.get(), transportStep) || !writeInt32(out.get(), 1) || !writeInt32(out.get(), 1) ||
          !writeFloat32(out.get(), static_cast<float>(t)) || !writeText(out.get(), "CONCENTRATION   ", 16) ||
          !writeInt32(out.get(), kColumns) || !writeInt32(out.get(), kRows) || !writeInt32(out.get(), layer) ||
          !writeFloat32Array(out.get(), values.data(), values.size()))
        return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  if (argc > 2 || (what != "all" && what != "plume")) {
    std::fprintf(stderr, "usage: keldoran-site-output [all | plume]\n");
    return 2;
  }
  bool ok = writeUcnFile("plume.ucn");
  if (what == "all") {
    ok = ok && writeSaveFile("heads.hds", "HEAD", true) && writeSaveFile("drawdown.ddn", "DRAWDOWN", false) &&
         writeBudgetFile("budget.cbc");
  }
  if (!ok) {
    std::fprintf(stderr, "keldoran-site-output: cannot write the model output files here\n");
    return 1;
  }
  std::printf(" keldoran-site-output: %s written\n",
              what == "all" ? "heads.hds, drawdown.ddn, budget.cbc and plume.ucn" : "plume.ucn");
  return 0;
}
