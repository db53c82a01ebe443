#pragma once
// Polishing of a finished Mode 1 design: the wells are visited in turn and each
// one's rate is lowered by rateDecrement for as long as a trial with the lower
// rate still meets the target and the rate stays at or above the well's
// minimum. Lowering only, so no drawdown check is made.
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"

enum class PolishEnding {
  Complete,   // every well is done
  NoRuns,     // the limit of polishing iterations is 0 or less (one well, or maxRateRuns 0)
  OutOfRuns,  // the limit was reached with wells still in the rotation
};

// 10 x maxRateRuns x (wells - 1), held within int.
int polishingLimit(int maxRateRuns, int wellCount);

// The rate of a well whose lowering is taken back: the lowered rate times the
// reciprocal of the decrement (so it may differ from the rate before in its
// last bits); the rate before when the decrement is 0 and has no reciprocal.
double restoredRate(double lowered, double before, double decrement);

// Lowers the rates of the set's wellCount wells in place, writing its lines to
// the report. Every ending leaves the set at rates that met the target (or
// the rates it was given).
PolishEnding polishRates(TalverinState& state, int wellCount, const ModelPrograms& programs);
