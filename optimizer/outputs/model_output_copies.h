#pragma once
// The flow model's head and drawdown files, kept under new names after a
// search iteration (Iteration%d.hds/.ddn) and after the final run
// (FinalTV.hds/.ddn).
#include <string>

#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/trial_check.h"  // headFileName

// Removes each target, then renames the model's head file and drawdown file to
// them. Failures are ignored: a copy is then missing or stale.
void moveModelOutputs(const TalverinState& state, const std::string& headTarget,
                      const std::string& drawdownTarget);
