// Cell geometry, saturated thickness, porosity and cell states.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "simulators/flow/grid_faces.h"
#include "simulators/tracking/tracking_model.h"

namespace {

// Grids larger than this are refused before anything is allocated for them.
constexpr std::int64_t kMaxCells = 50'000'000;

bool isDryHead(double head, double hdry) {
  return std::fabs(head - hdry) <= 1.0e-6 * std::max(1.0, std::fabs(hdry));
}

}  // namespace

bool buildTrackingGrid(const ModelGeometry& geometry, const std::vector<float>& heads,
                       const std::vector<double>& porosity, TrackingModel& model,
                       std::string& error) {
  const int nl = geometry.layers;
  const int nr = geometry.rows;
  const int nc = geometry.columns;
  if (nl < 1 || nr < 1 || nc < 1) {
    error = "the model grid has no cells";
    return false;
  }
  const std::int64_t cells = static_cast<std::int64_t>(nl) * nr * nc;
  const std::int64_t perLayer = static_cast<std::int64_t>(nr) * nc;
  if (cells > kMaxCells) {
    error = "the model grid has " + std::to_string(cells) + " cells, more than the tracker's limit of " +
            std::to_string(kMaxCells);
    return false;
  }
  if (geometry.delr.size() != static_cast<std::size_t>(nc) ||
      geometry.delc.size() != static_cast<std::size_t>(nr) ||
      geometry.top.size() != static_cast<std::size_t>(perLayer) ||
      geometry.bottom.size() != static_cast<std::size_t>(cells) ||
      geometry.ibound.size() != static_cast<std::size_t>(cells) ||
      geometry.layerType.size() != static_cast<std::size_t>(nl)) {
    error = "the model geometry arrays do not match its grid size";
    return false;
  }
  if (!heads.empty() && heads.size() != static_cast<std::size_t>(cells)) {
    error = "the head array does not match the grid size";
    return false;
  }
  if (porosity.size() != 1 && porosity.size() != static_cast<std::size_t>(nl) &&
      porosity.size() != static_cast<std::size_t>(cells)) {
    error = "POROSITY holds " + std::to_string(porosity.size()) +
            " values; give 1, one per layer (" + std::to_string(nl) + ") or one per cell (" +
            std::to_string(cells) + ")";
    return false;
  }
  for (double w : geometry.delr) {
    if (!(w > 0.0)) {
      error = "DELR holds a width that is not positive";
      return false;
    }
  }
  for (double w : geometry.delc) {
    if (!(w > 0.0)) {
      error = "DELC holds a width that is not positive";
      return false;
    }
  }

  model = TrackingModel{};
  model.layers = nl;
  model.rows = nr;
  model.columns = nc;
  model.delr = geometry.delr;
  model.delc = geometry.delc;
  const GridFaces faces = gridFaces(model.delr, model.delc);
  model.xLeft.assign(faces.x.begin(), faces.x.end() - 1);
  model.yFront.assign(faces.y.begin() + 1, faces.y.end());

  const std::size_t n = static_cast<std::size_t>(cells);
  model.cellBottom.resize(n);
  model.cellTop.resize(n);
  model.porosity.resize(n);
  model.zone.resize(n);
  model.flags.assign(n, 0);
  for (int k = 0; k < nl; ++k) {
    const bool convertible = geometry.layerType[k] > 0;
    for (std::int64_t rc = 0; rc < perLayer; ++rc) {
      const std::size_t c = static_cast<std::size_t>(k * perLayer + rc);
      const double bottom = geometry.bottom[c];
      double top = k == 0 ? geometry.top[rc] : geometry.bottom[c - perLayer];
      const int ibound = geometry.ibound[c];
      model.zone[c] = std::abs(ibound);
      if (porosity.size() == 1) {
        model.porosity[c] = porosity[0];
      } else if (porosity.size() == static_cast<std::size_t>(nl)) {
        model.porosity[c] = porosity[k];
      } else {
        model.porosity[c] = porosity[c];
      }
      bool active = ibound != 0;
      if (active && !heads.empty() && std::isfinite(heads[c])) {
        const double head = heads[c];
        // A constant-head cell cannot go dry; its head may equal HDRY by chance.
        if (ibound > 0 && isDryHead(head, geometry.hdry)) active = false;
        if (convertible && head < top) top = head;
      }
      model.cellBottom[c] = bottom;
      model.cellTop[c] = top;
      if (active && !(top > bottom)) active = false;
      if (active) {
        model.flags[c] = kCellActive;
        if (ibound < 0) model.flags[c] |= kCellConstantHead;
      }
    }
  }
  model.flowRight.assign(n, 0.0f);
  model.flowFront.assign(n, 0.0f);
  model.flowLower.assign(n, 0.0f);
  model.topInflow.assign(n, 0.0f);
  model.internalSink.assign(n, 0.0f);
  return true;
}
