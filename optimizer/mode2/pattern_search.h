#pragma once
// The Mode 2 search: one copy of the well pattern per iteration, placed at the
// best free site of the lattice, then the new pattern's rates raised run by
// run until the target is met or the runs are spent.
//
// Of the iteration that both searches share (search/), Mode 2 has its own:
//   starting set  the lattice of legal sites (mode2/pattern_sites), and the
//                 restart file's patterns, read at every iteration;
//   lock-out      the set and other wells, no injection (LockOutMode2);
//   ranking       one trial per free site with the pattern placed there;
//   choice        the best free site, else the lowest-numbered free one; no
//                 site is deleted;
//   rate raising  the newest pattern's wells together, by the rate increment,
//                 run by run with no drawdown check;
//   outputs       iteration outputs carry the pattern totals, and the final
//                 simulation is told which iteration met the target.
// Headers, score listing, restart layout and the other endings are shared.
#include "optimizer/batch/trial_batch.h"
#include "optimizer/input/talverin_state.h"
#include "optimizer/search/finished_search.h"
#include "optimizer/search/search_common.h"
#include "optimizer/trial/model_runner.h"

// Runs the search over the state that set-up filled. Stage 1 trials go through
// the batch runner; lock-out and Stage 2 trials run one at a time in the
// working directory. A finished outcome carries the iteration that met the
// target for the final simulation (form C). File errors and a broken restart
// file end the program inside.
SearchOutcome runMode2Search(TalverinState& state, const ModelPrograms& programs,
                             TrialBatchRunner& ranking);

// A run resumed after its search had finished: the sites prepared again, the
// patterns of tv.rst, checked against the mark of the finished search, go to
// the final simulation of the iteration that met the target.
SearchOutcome resumeMode2AfterSearch(TalverinState& state, const FinishedSearch& stage);
