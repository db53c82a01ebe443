#pragma once
// What every search iteration leaves behind: capture maps per layer, the
// capture-status file, per-iteration copies of the model's head and drawdown
// files, a TVSummary.plt row and a TalveSummary.out block.
#include <string>

#include "optimizer/input/talverin_state.h"

// Mode 1, after the restart file; count is the number of wells before the
// iteration (the set now holds count + 1).
void writeIterationOutputsMode1(TalverinState& state, int count);
