#pragma once
// The Mode 1 search: one well per iteration from the candidate list, ranked by
// trial runs, then its rate raised under the drawdown limits.
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"

// How a search ended. A finished search hands its well set to the final stage;
// every other ending has already written its message.
struct SearchOutcome {
  bool finished = false;
  int wellCount = 0;  // wells of the final design when finished
  int exitCode = 0;   // when not finished
};

// Runs the search over the state that set-up filled. Endings that the tables
// give as immediate (infeasible, file errors) end the program inside.
SearchOutcome runMode1Search(TalverinState& state, const ModelPrograms& programs);
