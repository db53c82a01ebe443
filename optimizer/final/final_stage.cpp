#include "optimizer/final/final_stage.h"

#include "optimizer/final/final_simulation.h"
#include "optimizer/final/polishing.h"

int runMode1Final(TalverinState& state, int wellCount, const ModelPrograms& programs) {
  if (state.settings.polishFlag == 0) return runFinalPlain(state, wellCount, programs);
  // A polishing step that has no runs, or runs out of them, still leaves the
  // design it reached: its rates all met the target, and a search reported as
  // finished must leave talve.wel and ttime.ddn behind.
  polishRates(state, wellCount, programs);
  return runFinalPolished(state, wellCount, programs);
}

int runMode2Final(TalverinState& state, int wellCount, int iteration,
                  const ModelPrograms& programs) {
  return runFinalPattern(state, wellCount, iteration + 1, programs);
}
