#include "optimizer/outputs/summary_plot.h"

#include <array>
#include <cstdio>

#include "common/atomic_file.h"
#include "optimizer/report/write_failure.h"
#include "optimizer/trial/evaluations.h"
#include "optimizer/trial/trial_result.h"

namespace {

void reportUnopenedPlot() {
  std::printf("\n Unable to open summary plot file : %s\n", kSummaryPlotName);
}

// The new file under its temporary name, holding the rows so far when
// appending: TVSummary.plt itself only ever holds whole rows. The row is lost
// when the file cannot be opened; the run goes on, but the user is told, as a
// plot with missing rows would otherwise mislead.
bool openPlot(AtomicFile& plot, PlotOpening opening) {
  if (plot && (opening == PlotOpening::Create || appendFileTo(kSummaryPlotName, plot.get())))
    return true;
  reportUnopenedPlot();
  return false;
}

void finishPlot(const TalverinState& state, AtomicFile& plot) {
  if (!commitOutput(state, plot)) reportUnopenedPlot();
}

}  // namespace

void writeSummaryPlotMode1(const TalverinState& state, PlotOpening opening, int wellCount,
                           double totalRate) {
  AtomicFile plot(kSummaryPlotName, "w");
  if (!openPlot(plot, opening)) return;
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
  finishPlot(state, plot);
}

void writeSummaryPlotMode2(const TalverinState& state, PlotOpening opening, int iterationNumber,
                           double extractionTotal, double injectionTotal) {
  AtomicFile plot(kSummaryPlotName, "w");
  if (!openPlot(plot, opening)) return;
  if (opening == PlotOpening::Create) {
    std::fprintf(plot.get(),
                 "Number of Wells,Total Q,Total Injection,Particles Captured Out of %.0f\n",
                 state.totalWeight);
  }
  std::fprintf(plot.get(), "%d,%f,%f,%.0f\n", iterationNumber, extractionTotal, injectionTotal,
               capturedWeight(state));
  finishPlot(state, plot);
}
