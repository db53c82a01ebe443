// talverin: pump-and-treat well-field optimizer.
#include <cstdio>
#include <new>

#include "optimizer/final/final_stage.h"
#include "optimizer/input/setup.h"
#include "optimizer/mode1/search.h"

int main() {
  TalverinState state;
  try {
    const SetupResult setup = runSetup(state);
    if (!setup.proceed) return setup.exitCode;
  } catch (const std::bad_alloc&) {
    std::printf("\n ** ERROR ** Not enough memory for the lists of the control file");
    return 1;
  }
  const ModelPrograms programs;
  if (state.settings.mode != 1) return 0;  // the pattern search hands over here once built
  const SearchOutcome outcome = runMode1Search(state, programs);
  if (!outcome.finished) return outcome.exitCode;
  return runMode1Final(state, outcome.wellCount, programs);
}
