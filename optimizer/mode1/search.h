#pragma once
// The Mode 1 search: one well per iteration from the candidate list, ranked by
// trial runs, then its rate raised under the drawdown limits.
#include "optimizer/input/talverin_state.h"
#include "optimizer/mode1/search_common.h"
#include "optimizer/trial/model_runner.h"
#include "optimizer/trial/trial_batch.h"

// Runs the search over the state that set-up filled; ranking trials go through
// the batch runner, all others run one at a time in the working directory.
// Immediate endings (infeasible, file errors) end the program inside.
SearchOutcome runMode1Search(TalverinState& state, const ModelPrograms& programs,
                             TrialBatchRunner& ranking);
