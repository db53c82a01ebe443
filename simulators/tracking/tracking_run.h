#pragma once
// One run of the tracker: control file, flow model, heads, budget, particles,
// endpoint file.
#include <array>
#include <cstdint>
#include <string>

#include "simulators/tracking/pollock.h"

struct TrackingRunReport {
  std::int64_t particles = 0;
  std::array<std::int64_t, kEndReasonCount> reasonCounts{};
  double maxTravelTime = 0.0;
  double trackingSeconds = 0.0;  // particle loop only
};

// Runs the tracker with the control file at controlPath and writes the
// endpoint file at endpointPath. On any failure returns false with a message
// and removes an endpoint file left by an earlier run, so that it cannot be
// taken for this run's result.
bool runTracking(const std::string& controlPath, const std::string& endpointPath,
                 TrackingRunReport& report, std::string& error);
