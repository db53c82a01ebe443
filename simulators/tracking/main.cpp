// mptalve.exe: steady-state forward particle tracking on the flow program's
// output. Usage: mptalve.exe [control file], default mptalve.dat.
#include <cstdio>
#include <string>

#include "simulators/tracking/tracking_run.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: mptalve.exe [control file]\n");
    return 2;
  }
  const std::string control = argc == 2 ? argv[1] : "mptalve.dat";
  std::printf(" mptalve: particle tracking (Pollock's method), control file %s\n", control.c_str());
  TrackingRunReport report;
  std::string error;
  if (!runTracking(control, "endpoint", report, error)) {
    std::printf("\n ** ERROR ** %s\n", error.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "mptalve: %s\n", error.c_str());
    return 1;
  }
  if (report.derivedSinkCells > 0) {
    // Wells saved to no budget unit are found this way; thousands of such cells
    // rather mean a loosely converged flow solution.
    std::printf(" %lld cells hold a sink found from their water balance (SINKTOLERANCE)\n",
                static_cast<long long>(report.derivedSinkCells));
  }
  std::printf(" %lld particles tracked in %.3f s; endpoint written\n",
              static_cast<long long>(report.particles), report.trackingSeconds);
  for (int r = 0; r < kEndReasonCount; ++r) {
    if (report.reasonCounts[static_cast<std::size_t>(r)] == 0) continue;
    std::printf("   %8lld %s\n", static_cast<long long>(report.reasonCounts[static_cast<std::size_t>(r)]),
                endReasonName(static_cast<EndReason>(r)));
  }
  std::printf(" longest travel time %.6g\n", report.maxTravelTime);
  return 0;
}
