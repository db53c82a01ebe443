#include "simulators/tracking/tracking_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "simulators/flow/model_geometry.h"
#include "simulators/tracking/endpoint_file.h"
#include "simulators/tracking/tracking_control.h"
#include "simulators/tracking/tracking_model.h"

namespace {

bool checkParticles(const TrackingControl& control, const ModelGeometry& geometry,
                    std::string& error) {
  for (std::size_t p = 0; p < control.particles.size(); ++p) {
    const ParticleStart& s = control.particles[p];
    if (s.layer > geometry.layers || s.row > geometry.rows || s.column > geometry.columns) {
      error = "particle " + std::to_string(p + 1) + " starts in layer " + std::to_string(s.layer) +
              ", row " + std::to_string(s.row) + ", column " + std::to_string(s.column) +
              ", outside the grid of " + std::to_string(geometry.layers) + " layers, " +
              std::to_string(geometry.rows) + " rows, " + std::to_string(geometry.columns) +
              " columns";
      return false;
    }
  }
  return true;
}

// Geometry and heads live only until the grid is built, not while the budget is read.
bool loadGrid(const TrackingControl& control, const std::string& controlPath, TrackingModel& model,
              std::string& error) {
  ModelGeometry geometry;
  if (!loadModelGeometry(control.nameFile, geometry, error)) return false;
  if (!checkParticles(control, geometry, error)) return false;

  const bool anyConvertible =
      std::any_of(geometry.layerType.begin(), geometry.layerType.end(), [](int t) { return t > 0; });
  std::vector<float> heads;
  if (!control.headFile.empty()) {
    if (!readLastHeads(control.headFile, geometry.layers, geometry.rows, geometry.columns, heads,
                       error)) {
      return false;
    }
    const std::size_t perLayer = static_cast<std::size_t>(geometry.rows) * geometry.columns;
    for (int k = 0; k < geometry.layers; ++k) {
      if (geometry.layerType[k] > 0 && std::isnan(heads[static_cast<std::size_t>(k) * perLayer])) {
        error = "head file " + control.headFile + " holds no heads for convertible layer " +
                std::to_string(k + 1);
        return false;
      }
    }
  } else if (anyConvertible) {
    error = controlPath + ": the model has convertible layers; name the head file with HEADS";
    return false;
  }

  if (!buildTrackingGrid(geometry, heads, control.porosity, model, error)) {
    error = controlPath + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

bool loadTrackingModel(const TrackingControl& control, const std::string& controlPath,
                       TrackingModel& model, std::string& error) {
  return loadGrid(control, controlPath, model, error) &&
         readBudgetIntoModel(control.budgetFile, control.sinkTolerance, control.topFaceTerms, model,
                             error);
}

namespace {

bool track(const std::string& controlPath, const std::string& endpointPath,
           TrackingRunReport& report, std::string& error) {
  TrackingControl control;
  if (!readTrackingControl(controlPath, control, error)) return false;
  TrackingModel model;
  if (!loadTrackingModel(control, controlPath, model, error)) return false;
  report.derivedSinkCells = model.derivedSinkCells;

  TrackOptions options;
  options.weakSinks = control.weakSinks;
  options.maxTime = control.maxTime;
  EndpointWriter writer;
  if (!openEndpointWriter(writer, endpointPath, error)) return false;
  // Each record is written as its particle ends: no per-particle storage.
  const auto started = std::chrono::steady_clock::now();
  for (const ParticleStart& start : control.particles) {
    const ParticleEnd end = trackParticle(model, options, start);
    ++report.reasonCounts[static_cast<std::size_t>(end.reason)];
    report.maxTravelTime = std::max(report.maxTravelTime, end.time);
    writeEndpointRecord(writer, end);
  }
  report.trackingSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  report.particles = static_cast<std::int64_t>(control.particles.size());
  return finishEndpointFile(writer, error);
}

}  // namespace

bool runTracking(const std::string& controlPath, const std::string& endpointPath,
                 TrackingRunReport& report, std::string& error) {
  report = TrackingRunReport{};
  if (track(controlPath, endpointPath, report, error)) return true;
  std::remove(endpointPath.c_str());
  return false;
}
