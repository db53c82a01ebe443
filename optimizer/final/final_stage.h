#pragma once
// The end of a successful Mode 1 search: polishing when polishFlag is set, then
// the final simulation. Returns the program's exit status.
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"

int runMode1Final(TalverinState& state, int wellCount, const ModelPrograms& programs);
