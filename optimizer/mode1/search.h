#pragma once
// The Mode 1 search: one well per iteration from the candidate list, ranked by
// trial runs, then its rate raised under the drawdown limits.
//
// Of the iteration that both searches share (search/), Mode 1 has its own:
//   starting set  the restart file's wells, or the given wells, which push
//                 their too-close candidates out of the search;
//   lock-out      the set, injection and other wells (TrialKind::LockOut);
//   ranking       one trial per candidate still in the search, bringing in the
//                 second-priority candidates once the first are used up;
//   choice        the best score, deleting zero-capture and too-close
//                 candidates;
//   rate raising  the chosen well alone, under the drawdown limits
//                 (mode1/rate_stage);
//   endings       out of second-priority wells, the count reset too high.
// Headers, score listing, outputs, restart and the other endings are shared.
#include "optimizer/batch/trial_batch.h"
#include "optimizer/input/talverin_state.h"
#include "optimizer/search/finished_search.h"
#include "optimizer/search/search_common.h"
#include "optimizer/trial/model_runner.h"

// Runs the search over the state that set-up filled; ranking trials go through
// the batch runner, all others run one at a time in the working directory.
// Immediate endings (infeasible, file errors) end the program inside.
SearchOutcome runMode1Search(TalverinState& state, const ModelPrograms& programs,
                             TrialBatchRunner& ranking);

// A run resumed after its search had finished: the design of tv.rst, checked
// against the mark of the finished search, goes to the final stage as the
// search left it.
SearchOutcome resumeMode1AfterSearch(TalverinState& state, const FinishedSearch& stage);
