#pragma once
// What every search iteration leaves behind: capture maps per layer, the
// capture-status file, per-iteration copies of the model's head and drawdown
// files, a TVSummary.plt row and a TalveSummary.out block. All describe the
// last evaluated trial of the iteration. The files are written whole under a
// temporary name and then renamed (TalveSummary.out grows in place); a failed
// write ends the program with status 5.
#include <string>

#include "optimizer/input/talverin_state.h"

// Mode 1, after the restart file; count is the number of wells before the
// iteration (the set now holds count + 1). Stores the set's total rate in
// iterationTotalRate.
void writeIterationOutputsMode1(TalverinState& state, int count);

// Mode 2, at the end of an iteration, before the restart file. iteration is
// the 0-based counter; wellCount the WellSet entries in use; the totals are
// the sums of the negative and positive set-well rates of the last Stage 2
// well file (TrialOutcome::extractionTotal, injectionTotal).
void writeIterationOutputsMode2(TalverinState& state, int iteration, int wellCount,
                                double extractionTotal, double injectionTotal);

// "Iteration%d_layer%d.map" and the like, formatted into a string.
std::string numberedName(const char* format, int number);
std::string numberedName(const char* format, int first, int second);
