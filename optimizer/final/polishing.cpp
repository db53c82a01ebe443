#include "optimizer/final/polishing.h"

#include <climits>
#include <cmath>
#include <vector>

#include "optimizer/report/report_output.h"
#include "optimizer/trial/evaluations.h"
#include "optimizer/trial/trial_result.h"
#include "optimizer/trial/trial_run.h"

namespace {

// The next well in turn; a done well gives way to the lowest-numbered one not
// done. -1 when every well is done.
int nextWell(const std::vector<int>& polishDone, int current) {
  const int n = static_cast<int>(polishDone.size());
  int well = current + 1;
  if (well >= n) well = 0;
  if (polishDone[static_cast<std::size_t>(well)] == 0) return well;
  for (int k = 0; k < n; ++k) {
    if (polishDone[static_cast<std::size_t>(k)] == 0) return k;
  }
  return -1;
}

}  // namespace

int polishingLimit(int maxRateRuns, int wellCount) {
  const long long limit = 10LL * maxRateRuns * (static_cast<long long>(wellCount) - 1);
  if (limit > INT_MAX) return INT_MAX;
  if (limit < INT_MIN) return INT_MIN;
  return static_cast<int>(limit);
}

double restoredRate(double lowered, double before, double decrement) {
  const double restored = lowered * (1.0 / decrement);
  return std::isfinite(restored) ? restored : before;
}

PolishEnding polishRates(TalverinState& state, int wellCount, const ModelPrograms& programs) {
  const int n = wellsInSet(state.wellSet, wellCount);
  const double decrement = state.settings.rateDecrement;
  const int polishLimit = polishingLimit(state.settings.maxRateRuns, n);
  std::vector<int> polishDone(static_cast<std::size_t>(n), 0);
  int current = -1;
  int polishCount = 0;

  reportPrintf(state, "\n\n ########## Final Polishing Step (%d)##########\n", polishLimit);
  if (polishLimit <= 0) return PolishEnding::NoRuns;

  // The design kept is that of the last trial that met the target (or the
  // search's own): its maximum travel time is the one the report gives, not a
  // rejected trial's.
  double keptMaxTravelTime = state.trialResult.maxTravelTime;
  const auto ending = [&](PolishEnding e) {
    state.trialResult.maxTravelTime = keptMaxTravelTime;
    return e;
  };
  for (;;) {
    current = nextWell(polishDone, current);
    if (current < 0) return ending(PolishEnding::Complete);
    ++polishCount;

    TrialRequest request;
    request.kind = TrialKind::Polish;
    request.wellCount = n;
    request.shownWell = n;
    request.shownRun = polishCount;
    OpenTrial trial = beginTrial(state, request);

    WellSetEntry& well = state.wellSet.entries[static_cast<std::size_t>(current)];
    const double before = well.rate;
    well.rate *= decrement;
    if (std::fabs(well.rate) < std::fabs(well.minRate)) {
      // Below the minimum: no trial; the well file opened above stays empty.
      polishDone[static_cast<std::size_t>(current)] = 1;
      well.rate = restoredRate(well.rate, before, decrement);
      reportPrintf(state, "\n           ** Well %d reduced below minimum of %f**", current + 1,
                   well.minRate);
    } else {
      reportPrintf(state, "\n           ** Well %d reduced to %f **", current + 1, well.rate);
      finishTrial(state, trial, programs);
      evaluatePolish(state, n);
      const double tmax = state.trialResult.maxTravelTime;
      if (meetsTarget(state)) {
        keptMaxTravelTime = tmax;
        reportPrintf(state, " ## All Particles Captured! tmax=%f ##", tmax);
      } else {
        reportPrintf(state, " ## Not All Particles Captured! Rate reset tmax=%f ##", tmax);
        polishDone[static_cast<std::size_t>(current)] = 1;
        well.rate = restoredRate(well.rate, before, decrement);
      }
      if (polishCount == polishLimit) reportPrintf(state, "\n\n Ran out of polishing iterations");
    }
    if (polishCount >= polishLimit) return ending(PolishEnding::OutOfRuns);
  }
}
