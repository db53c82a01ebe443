#include "optimizer/outputs/summary_plot.h"

#include <array>
#include <cstdio>

#include "common/file_handle.h"
#include "optimizer/trial/evaluations.h"
#include "optimizer/trial/trial_result.h"

namespace {

// The row is lost when the file cannot be opened; the run goes on, but the
// user is told, as a plot with missing rows would otherwise mislead.
FileHandle openPlot(PlotOpening opening) {
  FileHandle plot(kSummaryPlotName, opening == PlotOpening::Create ? "w" : "a");
  if (!plot) std::printf("\n Unable to open summary plot file : %s\n", kSummaryPlotName);
  return plot;
}

}  // namespace

void writeSummaryPlotMode1(const TalverinState& state, PlotOpening opening, int wellCount,
                           double totalRate) {
  FileHandle plot = openPlot(opening);
  if (!plot) return;
  if (opening == PlotOpening::Create) {
    std::fprintf(plot.get(),
                 "Number of Wells,Total Q,Particles Captured Out of %.0f,TimePercentile1,"
                 "TimePercentile5,TimePercentile25,TimePercentile50,TimePercentile75,"
                 "TimePercentile95,TimePercentile99\n",
                 state.totalWeight);
  }
  const std::array<double, 7> t = travelTimePercentiles(state);
  std::fprintf(plot.get(), "%d,%f,%.0f,%f,%f,%f,%f,%f,%f,%f\n", wellCount, totalRate,
               capturedWeight(state), t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
}

void writeSummaryPlotMode2(const TalverinState& state, PlotOpening opening, int iterationNumber,
                           double extractionTotal, double injectionTotal) {
  FileHandle plot = openPlot(opening);
  if (!plot) return;
  if (opening == PlotOpening::Create) {
    std::fprintf(plot.get(),
                 "Number of Wells,Total Q,Total Injection,Particles Captured Out of %.0f\n",
                 state.totalWeight);
  }
  std::fprintf(plot.get(), "%d,%f,%f,%.0f\n", iterationNumber, extractionTotal, injectionTotal,
               capturedWeight(state));
}
