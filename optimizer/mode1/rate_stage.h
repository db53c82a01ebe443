#pragma once
// The flow-rate stage of a Mode 1 iteration: the whole set is simulated run by
// run; the newest well's rate is raised while no limit is reached and the
// target is not met, and any rate whose location reaches its limit is lowered.
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"

// What lives across the iterations of one search.
struct RateStageMemory {
  // Captured weight of the last run that reached the drawdown checks; the
  // infeasibility test compares a stage's first run against it.
  double previousCapturedWeight = 0.0;
};

// The set holds count + 1 wells, the current (newest) one last. Returns whether
// a run met the capture target with every limit kept.
bool maximiseFlowRate(TalverinState& state, RateStageMemory& memory, int count,
                      const ModelPrograms& programs);
