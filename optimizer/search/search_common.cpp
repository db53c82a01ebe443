#include "optimizer/search/search_common.h"

#include <cstdio>

#include "optimizer/input/exit_status.h"
#include "optimizer/report/report_output.h"
#include "optimizer/report/write_failure.h"

void writeSearchStart(TalverinState& state) {
  reportPrintf(state, "\n\n=====================================================\n");
}

void writeIterationHeaders(TalverinState& state, int number, SummaryHeaderEnd end) {
  reportPrintf(state, "\n <<<< Starting Well No.: %d >>>>", number);
  if (state.summaryFile) {
    std::fprintf(state.summaryFile.get(), "\n\n<<<< Iteration: %d >>>>%s", number,
                 end == SummaryHeaderEnd::LineBreak ? "\n" : "");
  }
}

void writeLockOutHeading(TalverinState& state) {
  reportPrintf(state, "\n <<<<<<<<<< Finding Particles Not Captured >>>>>>>>>>");
}

void writeScoreHeading(TalverinState& state) {
  reportPrintf(state, "\n     ## Capture Rates for Current Simulation Set ##\n");
}

void writeScoreEntry(TalverinState& state, int number, double score, int lastNumber) {
  reportPrintf(state, "      Well(%d): %.0f ", number, score);
  if (number % 10 == 0 || number == lastNumber) reportPrintf(state, "\n");
}

void writeChosenLine(TalverinState& state, int number) {
  reportPrintf(state, "\n        ***** Well %d Chosen *****\n", number);
}

void writeFinishedReport(TalverinState& state, int number, int wellCount) {
  std::printf("\n\n ** Finished After %d Wells", number);
  reportPrintf(state, "\n\n\n ** Finished After %d Wells", number);
  writeWellList(state, wellCount);
  std::fflush(nullptr);
}

void writeRateStageHeading(TalverinState& state) {
  reportPrintf(state, "\n\n ## Now Trying to Maximize Flow Rate in Current Well ##");
}

void writeSimulationHeading(TalverinState& state, int number) {
  reportPrintf(state, "\n ## Simulation %d ##", number);
}

void writeWellList(TalverinState& state, int wellCount) {
  for (int k = 0; k < wellCount; ++k) {
    const WellSetEntry& w = state.wellSet.entries[static_cast<std::size_t>(k)];
    std::printf("\n   Well %d: (%d,%d,%d)   Q = %f", k + 1, w.row, w.column, w.topLayer, w.rate);
    reportPrintf(state, "\n   Well %d: (%d,%d,%d)   Q = %f", k + 1, w.row, w.column, w.topLayer,
                 w.rate);
  }
}

SearchOutcome stopSearch(TalverinState& state, int exitCode) {
  std::fflush(nullptr);
  if (!closeReportChecked(state)) exitCode = kExitWriteFailed;
  return SearchOutcome{false, 0, exitCode, 0};
}

SearchOutcome outOfWells(TalverinState& state) {
  reportPrintf(state, "\n\n *** Out of Wells ***\n");
  return stopSearch(state, kExitNoDesign);
}

SearchOutcome wellLimit(TalverinState& state) {
  const int maxWells = state.settings.maxWells;
  std::printf("\n Could not get an optimum solution with only %d wells!", maxWells);
  reportPrintf(state, "\n\n\n Could not get an optimum solution with only %d wells!", maxWells);
  return stopSearch(state, kExitNoDesign);
}
