#include "optimizer/outputs/iteration_outputs.h"

#include <cstdio>
#include <optional>

#include "common/atomic_file.h"
#include "common/save_record.h"
#include "optimizer/outputs/capture_map.h"
#include "optimizer/outputs/model_output_copies.h"
#include "optimizer/outputs/summary_plot.h"
#include "optimizer/report/write_failure.h"
#include "optimizer/trial/trial_result.h"

namespace {

constexpr char kCaptureStatusLabel[] = "CAPTURE STATUS  ";

SaveRecord captureStatusHeader(const TalverinState& state, int layer) {
  return singleTimeHeader(kCaptureStatusLabel, state.grid.columns, state.grid.rows, layer);
}

const WellSetEntry& wellAt(const TalverinState& state, int k) {
  return state.wellSet.entries[static_cast<std::size_t>(k)];
}

void moveIterationOutputs(const TalverinState& state, int iterationNumber) {
  moveModelOutputs(state, numberedName("Iteration%d.hds", iterationNumber),
                   numberedName("Iteration%d.ddn", iterationNumber));
}

}  // namespace

std::string numberedName(const char* format, int number) {
  char name[64];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

std::string numberedName(const char* format, int first, int second) {
  char name[64];
  std::snprintf(name, sizeof name, format, first, second);
  return name;
}

void writeIterationOutputsMode1(TalverinState& state, int count) {
  const int wells = wellsInSet(state.wellSet, count + 1);
  const int iterationNumber = count + 1;

  std::optional<AtomicFile> status;
  if (state.settings.formatLevel >= 26) {
    status.emplace(numberedName("CaptureIteration%d.hds", iterationNumber), "wb");
    if (!*status) status.reset();
  }
  for (int layer = 1; layer <= state.grid.layers; ++layer) {
    const std::string mapName = numberedName("Iteration%d_layer%d.map", iterationNumber, layer);
    if (!writeCaptureMap(state, mapName.c_str(), layer, MapHeader::EndsLine)) {
      std::printf("\n Unable to open map file : %s\n", mapName.c_str());
      continue;
    }
    if (status) {
      fillCaptureStatusGrid(state, layer);
      writeSaveRecord(status->get(), captureStatusHeader(state, layer),
                      state.captureStatusGrid.data());
    }
  }
  if (status) commitOutput(state, *status);

  moveIterationOutputs(state, iterationNumber);

  double totalRate = 0.0;
  for (int k = 0; k < wells; ++k) totalRate += wellAt(state, k).rate;
  state.iterationTotalRate = totalRate;

  writeSummaryPlotMode1(state, count == 0 ? PlotOpening::Create : PlotOpening::Append,
                        iterationNumber, totalRate);

  std::FILE* summary = state.summaryFile.get();
  if (summary == nullptr) return;
  std::fprintf(summary, "\n %d Wells with total pumping of %f captured %.0f out of %.0f particles",
               iterationNumber, totalRate, capturedWeight(state), state.totalWeight);
  for (int k = 0; k < wells; ++k) {
    const WellSetEntry& w = wellAt(state, k);
    std::fprintf(summary, "\n   Well %d (%d,%d,%d-%d)   Q = %f   Particles Captured = %d", k + 1,
                 w.row, w.column, w.topLayer, w.bottomLayer, w.rate, w.capturedCount);
  }
}

void writeIterationOutputsMode2(TalverinState& state, int iteration, int wellCount,
                                double extractionTotal, double injectionTotal) {
  const int iterationNumber = iteration + 1;
  const int wells = wellsInSet(state.wellSet, wellCount);

  for (int layer = 1; layer <= state.grid.layers; ++layer) {
    const std::string mapName = numberedName("Iteration%d_layer%d.map", iterationNumber, layer);
    writeCaptureMap(state, mapName.c_str(), layer, MapHeader::RunsOnToFirst);
  }

  moveIterationOutputs(state, iterationNumber);

  writeSummaryPlotMode2(state, iteration == 0 ? PlotOpening::Create : PlotOpening::Append,
                        iterationNumber, extractionTotal, injectionTotal);

  std::FILE* summary = state.summaryFile.get();
  if (summary == nullptr) return;
  std::fprintf(summary, "\n %d Wells with total pumping of %f captured %.0f out of %.0f particles",
               wells, extractionTotal, capturedWeight(state), state.totalWeight);
  for (int k = 0; k < wells; ++k) {
    const WellSetEntry& w = wellAt(state, k);
    std::fprintf(summary, "\n   Well %d (%d,%d,%d)   Q = %f   Particles Captured = %d", k + 1,
                 w.row, w.column, w.topLayer, w.rate, w.capturedCount);
  }
}
