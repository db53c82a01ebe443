// PLACEHOLDER until the iteration outputs are built.
#include "optimizer/mode1/iteration_outputs.h"

void writeIterationOutputsMode1(TalverinState&, int) {}
