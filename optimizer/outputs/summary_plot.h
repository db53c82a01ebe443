#pragma once
// TVSummary.plt: comma-separated text for plotting the search, a header when
// the file is created and then one row per iteration (and, after polishing,
// one for the final run). Each row rewrites the file whole under a temporary
// name, after the rows before it, and renames it; a failed write ends the
// program with status 5.
#include "optimizer/input/talverin_state.h"

inline constexpr char kSummaryPlotName[] = "TVSummary.plt";

enum class PlotOpening {
  Create,  // new file with its header
  Append
};

// Mode 1 row: wells, total rate, captured weight and the seven percentile
// travel times of the particles' lastTravelTime values.
void writeSummaryPlotMode1(const TalverinState& state, PlotOpening opening, int wellCount,
                           double totalRate);

// Mode 2 row: iteration number, extraction total, injection total, captured
// weight.
void writeSummaryPlotMode2(const TalverinState& state, PlotOpening opening, int iterationNumber,
                           double extractionTotal, double injectionTotal);
