#pragma once
// ttime.ddn: one save-file record per model layer ("TRAVEL TIME     ") holding,
// in each cell where particles start, the travel time of the last particle (in
// endpoint-file order) that started there, and the fill value elsewhere.
#include <cstdio>

#include "optimizer/input/talverin_state.h"

inline constexpr char kTravelTimeFileName[] = "ttime.ddn";

// Reads the endpoint file once per layer from where it stands, rewinding it
// after each pass; records whose start cell lies outside the grid are
// skipped. Written whole under a temporary name, then renamed. False when
// ttime.ddn cannot be created (nothing is read then when the temporary cannot
// be); a failed write ends the program with status 5.
bool writeTravelTimeFile(TalverinState& state, std::FILE* endpoint, double fillValue);
