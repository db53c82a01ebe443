#pragma once
// The end of a successful search. Mode 1: polishing when polishFlag is set,
// then the final simulation in its polished form; else the plain form. Mode 2:
// the pattern form. Each returns the program's exit status.
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"

// After the search's closing report ("** Finished After ..." and its list).
int runMode1Final(TalverinState& state, int wellCount, const ModelPrograms& programs);

// When a Mode 2 iteration met the target, after its iteration outputs.
// iteration is the 0-based counter of that iteration; wellCount the WellSet
// entries in use.
int runMode2Final(TalverinState& state, int wellCount, int iteration,
                  const ModelPrograms& programs);
