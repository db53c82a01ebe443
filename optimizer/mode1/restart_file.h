#pragma once
// tv.rst: the state a search saves after every iteration and resumes from.
#include "optimizer/input/talverin_state.h"

inline constexpr char kRestartFileName[] = "tv.rst";

// Mode 1: writes the set's wellCount wells and the candidates in play.
void writeRestartMode1(TalverinState& state, int wellCount);

// Mode 1: fills the well set, the candidates' scores and removal marks; returns
// the number of wells read. Broken files end the program with status 1.
int readRestartMode1(TalverinState& state);
