#include "optimizer/mode1/rate_stage.h"

#include <cmath>
#include <cstdio>

#include "common/file_handle.h"
#include "common/save_record.h"
#include "optimizer/report/console_stop.h"
#include "optimizer/report/report_output.h"
#include "optimizer/search/search_common.h"
#include "optimizer/trial/evaluations.h"
#include "optimizer/trial/trial_result.h"
#include "optimizer/trial/trial_run.h"

namespace {

WellSetEntry& wellAt(TalverinState& state, int index) {
  return state.wellSet.entries[static_cast<std::size_t>(index)];
}

// Lowers a rate by the decrement, never below the well's minimum in magnitude.
void lowerRate(TalverinState& state, WellSetEntry& well) {
  well.rate *= state.settings.rateDecrement;
  if (std::fabs(well.rate) < std::fabs(well.minRate)) well.rate = well.minRate;
  reportPrintf(state, "\n           Flow rate reset to: %f", well.rate);
}

void raiseRate(TalverinState& state, WellSetEntry& well) {
  well.rate *= state.settings.rateIncrement;
  if (std::fabs(well.rate) > std::fabs(well.maxRate)) well.rate = well.maxRate;
  reportPrintf(state, "\n          Flow rate increased to: %f", well.rate);
}

// The drawdown file of one run. When the model left none, every location of
// the run counts as within its limit, and the user is told so once.
struct DrawdownLookup {
  TalverinState& state;
  FileHandle file;

  bool reachesLimit(int row, int column, int layer, double limit) {
    if (!file) return false;
    std::rewind(file.get());
    std::FILE* report = state.reportFile.get();
    std::FILE* sink = report != nullptr ? report : stdout;
    return drawdownReachesLimit(file.get(), state.grid.rows, state.grid.columns, state.grid.layers,
                                row, column, layer, sink, limit) != 0;
  }
};

DrawdownLookup openDrawdownFile(TalverinState& state) {
  DrawdownLookup lookup{state, FileHandle(state.settings.drawdownFileName.c_str(), "rb")};
  if (!lookup.file) {
    const std::string& name = state.settings.drawdownFileName;
    std::printf("\n ** WARNING ** Unable to open drawdown file %s: no drawdown limit was checked "
                "in this run",
                name.c_str());
    reportPrintf(state,
                 "\n ** WARNING ** Unable to open drawdown file %s: no drawdown limit was "
                 "checked in this run",
                 name.c_str());
  }
  return lookup;
}

struct RunChecks {
  bool targetMet = false;
  bool drawdownReached = false;  // current well, an injection well or a constraint
};

// The checks after a run that did not set the rate back. Ends the program when
// the first run of a stage captured less than the previous set did.
void checkDrawdowns(TalverinState& state, RateStageMemory& memory, int count, int run,
                    RunChecks& checks) {
  DrawdownLookup lookup = openDrawdownFile(state);

  for (int k = 1; k <= count; ++k) {
    WellSetEntry& well = wellAt(state, k - 1);
    reportPrintf(state, "\n        Checking Selected Well %d (%d,%d,%d)", k, well.row,
                 well.column, well.topLayer);
    if (lookup.reachesLimit(well.row, well.column, well.topLayer, well.maxDrawdown)) {
      lowerRate(state, well);
      checks.targetMet = false;
    }
  }

  WellSetEntry& current = wellAt(state, count);
  reportPrintf(state, "\n        Checking Current Well    (%d,%d,%d)", current.row,
               current.column, current.topLayer);
  if (lookup.reachesLimit(current.row, current.column, current.topLayer, current.maxDrawdown))
    checks.drawdownReached = true;

  const double captured = capturedWeight(state);
  if (run == 0 && state.settings.stopOnCaptureDrop != 0 &&
      captured < memory.previousCapturedWeight) {
    constexpr char kInfeasible[] =
        "\n Problem infeasible.  Added new well but captured fewer particles.\n";
    reportPrintf(state, "%s", kInfeasible);
    stopWithMessage(kInfeasible, 1);
  }
  memory.previousCapturedWeight = captured;

  int i = 0;
  for (const InjectionWell& well : state.injectionWells) {
    reportPrintf(state, "\n        Checking Injection Well %d (%d,%d,%d)", ++i, well.row,
                 well.column, well.layer);
    if (lookup.reachesLimit(well.row, well.column, well.layer, well.maxDrawup))
      checks.drawdownReached = true;
  }
  int j = 0;
  for (const DrawdownConstraint& c : state.constraints) {
    reportPrintf(state, "\n        Checking Drawdown Constraint %d (%d,%d,%d)", ++j, c.row,
                 c.column, c.layer);
    if (lookup.reachesLimit(c.row, c.column, c.layer, c.maxDrawdown))
      checks.drawdownReached = true;
  }

  if (checks.drawdownReached) {
    lowerRate(state, current);
    checks.targetMet = false;
  }
}

}  // namespace

bool maximiseFlowRate(TalverinState& state, RateStageMemory& memory, int count,
                      const ModelPrograms& programs) {
  const ControlSettings& s = state.settings;
  writeRateStageHeading(state);
  double previousPercent = 0.0;

  for (int run = 0; run < s.maxRateRuns; ++run) {
    writeSimulationHeading(state, run + 1);
    TrialRequest request;
    request.kind = TrialKind::Rate;
    request.wellCount = count + 1;
    request.shownWell = count + 1;
    request.shownRun = run + 1;
    request.shownRunCount = s.maxRateRuns;
    runTrial(state, request, programs);
    evaluateFull(state, count + 1, FullEvaluation::RateTrial);

    const TrialResult& result = state.trialResult;
    if (!result.allCaptured && result.capturedPercent < s.requiredPercent) {
      if (result.capturedPercent < previousPercent) {
        reportPrintf(state,
                     "\n    Number of Particles Captured decreased!  Rate set back to last "
                     "value.  Moving to next well.\n");
        wellAt(state, count).rate /= s.rateDecrement;
        return false;
      }
      previousPercent = result.capturedPercent;
    }

    RunChecks checks;
    checks.targetMet = meetsTarget(state);
    writeTravelTimeLine(state);
    checkDrawdowns(state, memory, count, run, checks);

    if (checks.targetMet) return true;
    if (s.polishFlag == 0) return false;
    if (checks.drawdownReached || run == s.maxRateRuns - 1) {
      if (checks.drawdownReached)
        reportPrintf(state, "\n           Next simulation will use this lower rate");
      if (run == s.maxRateRuns - 1) return false;
      continue;
    }
    raiseRate(state, wellAt(state, count));
  }
  return false;
}
