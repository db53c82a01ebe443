#pragma once
// The one seam between a search and the way its independent trials are run:
// a batch of requests goes in, and each trial is judged in request order, so
// the search's files and text are the same however the batch ran.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"
#include "optimizer/trial/trial_check.h"
#include "optimizer/trial/trial_kind.h"

// Judges trial `index` of the batch from the endpoint file at endpointPath.
// A trial that failed its last attempt (retries are the runner's) comes with
// check.failed set and its cause: the judge passes it over. The trial's other
// output files lie beside its endpoint file until the judgement returns
// (besideEndpoint, job_trial.h).
using TrialJudge =
    std::function<void(std::size_t index, const char* endpointPath, const TrialCheck& check)>;

class TrialBatchRunner {
 public:
  virtual ~TrialBatchRunner() = default;
  // Runs every request (independent trials that only read the state) and
  // calls judge for each in request order. Console output of the trials (status
  // lines, the programs' own text, exit-status messages) comes in that order
  // too, each trial's right before its judgement.
  virtual void runBatch(TalverinState& state, const std::vector<TrialRequest>& requests,
                        const TrialJudge& judge) = 0;
};

// One trial after the other in the working directory.
std::unique_ptr<TrialBatchRunner> makeSerialRunner(const ModelPrograms& programs);

// Up to `jobs` trials at once, each in its own copy of the site under
// talverin_jobs/ in the working directory. Ends the program with a message
// when the job folders cannot be made.
std::unique_ptr<TrialBatchRunner> makeLocalParallelRunner(const ModelPrograms& programs, int jobs);

// Each batch as one Slurm job array (sbatch), up to `jobs` tasks at once, each
// trial in its own copy of the site under talverin_jobs/; extra sbatch options
// from TALVERIN_SBATCH_OPTIONS. Ends the program with a message, before any
// trial, when sbatch is missing or Slurm would refuse the array.
std::unique_ptr<TrialBatchRunner> makeSlurmRunner(const ModelPrograms& programs, int jobs);
