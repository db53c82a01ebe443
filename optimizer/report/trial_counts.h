#pragma once
// The closing count of trials that did not go as planned: ranking trials
// passed over after failing, runs repeated, trials judged without converging.
// Nothing is written for a run where every trial went right.
#include <cstdio>
#include <string>

#include "optimizer/input/talverin_state.h"
#include "optimizer/report/report_output.h"

inline void writeTrialCounts(TalverinState& state) {
  if (state.failedTrials == 0 && state.retriedTrials == 0 && state.nonconvergedAccepted == 0)
    return;
  const std::string text =
      "\n ** Trials: " + std::to_string(state.failedTrials) +
      " ranking trials failed and were passed over, " + std::to_string(state.retriedTrials) +
      " runs repeated after a failure, " + std::to_string(state.nonconvergedAccepted) +
      " judged although the flow solution did not converge\n";
  std::fputs(text.c_str(), stdout);
  reportAlways(state, text.c_str());
}
