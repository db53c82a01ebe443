// talverin: pump-and-treat well-field optimizer.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "optimizer/final/final_stage.h"
#include "optimizer/input/command_line.h"
#include "optimizer/input/setup.h"
#include "optimizer/mode1/search.h"
#include "optimizer/mode2/pattern_search.h"
#include "optimizer/trial/trial_batch.h"

int main(int argc, char** argv) {
  const CommandLine line = parseCommandLine(argc, argv, std::getenv("TALVERIN_JOBS"));
  if (line.help) {
    std::fputs(commandLineHelp(), stdout);
    return 0;
  }
  if (!line.error.empty()) {
    std::printf("%s\n", line.error.c_str());
    return 1;
  }

  TalverinState state;
  try {
    const SetupResult setup = runSetup(state);
    if (!setup.proceed) return setup.exitCode;
  } catch (const std::bad_alloc&) {
    std::printf("\n ** ERROR ** Not enough memory for the lists of the control file");
    return 1;
  }
  const ModelPrograms programs;
  // Job folders are made (and checked) before the first trial.
  const std::unique_ptr<TrialBatchRunner> ranking =
      line.slurm      ? makeSlurmRunner(programs, line.jobs)
      : line.jobs > 1 ? makeLocalParallelRunner(programs, line.jobs)
                      : makeSerialRunner(programs);
  if (state.settings.mode == 2) {
    const SearchOutcome outcome = runMode2Search(state, programs, *ranking);
    if (!outcome.finished) return outcome.exitCode;
    return runMode2Final(state, outcome.wellCount, outcome.iteration, programs);
  }
  const SearchOutcome outcome = runMode1Search(state, programs, *ranking);
  if (!outcome.finished) return outcome.exitCode;
  return runMode1Final(state, outcome.wellCount, programs);
}
