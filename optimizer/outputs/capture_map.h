#pragma once
// Capture maps: one text file per model layer listing the particles that start
// in that layer, each with its map position and a mark for captured (2, #) or
// not captured (4, O), for plotting over the site map.
#include "optimizer/input/talverin_state.h"

enum class MapHeader {
  EndsLine,      // "  0  N\n" (Mode 1 iterations and the final maps)
  RunsOnToFirst  // "  0  N", the first particle follows on the same line (Mode 2)
};

// Creates the map of one layer, whole under a temporary name and then renamed.
// False when the file cannot be created; then nothing is written under its
// name. A failed write ends the program with status 5.
bool writeCaptureMap(const TalverinState& state, const char* fileName, int layer,
                     MapHeader header);

// The capture status of one layer in captureStatusGrid: 0.0 where no particle
// of the layer starts, 5.0 where the last particle starting there (in particle
// order) is satisfied, 10.0 where it is not. Particles whose start cell lies
// outside the grid (as before level 2.6, which gives no row and column) mark
// nothing.
void fillCaptureStatusGrid(TalverinState& state, int layer);
