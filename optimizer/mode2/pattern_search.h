#pragma once
// The Mode 2 search: one copy of the well pattern per iteration, placed at the
// best free site of the lattice, then the new pattern's rates raised run by
// run until the target is met or the runs are spent.
#include "optimizer/input/talverin_state.h"
#include "optimizer/mode1/search_common.h"
#include "optimizer/trial/model_runner.h"
#include "optimizer/trial/trial_batch.h"

// Runs the search over the state that set-up filled. Stage 1 trials go through
// the batch runner; lock-out and Stage 2 trials run one at a time in the
// working directory. A finished outcome carries the iteration that met the
// target for the final simulation (form C). File errors and a broken restart
// file end the program inside.
SearchOutcome runMode2Search(TalverinState& state, const ModelPrograms& programs,
                             TrialBatchRunner& ranking);
