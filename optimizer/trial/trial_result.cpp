#include "optimizer/trial/trial_result.h"

#include <climits>
#include <cmath>

#include "optimizer/report/report_output.h"

namespace {

void writeNoWeightNote(TalverinState& state) {
  if (state.totalWeight > 0.0) return;
  reportPrintf(state,
               "\n ** Note: no particle has positive weight; mean travel time shown as 0"
               " and percent removed as %.0f **",
               state.trialResult.capturedPercent);
}

}  // namespace

ResultPass startResultPass(TrialResult& result, double minStart) {
  result.minTravelTime = minStart;
  result.maxTravelTime = 0.0;
  result.meanTravelTime = 0.0;
  result.notCapturedWeight = 0.0;
  result.allCaptured = true;
  result.capturedPercent = 0.0;
  return ResultPass{result, 0.0};
}

void finishResultPass(const TalverinState& state, ResultPass& pass) {
  TrialResult& r = pass.result;
  if (state.totalWeight > 0.0) {
    r.meanTravelTime = pass.weightedTimeSum / state.totalWeight;
    r.capturedPercent = (state.totalWeight - r.notCapturedWeight) / state.totalWeight * 100.0;
  } else {
    r.meanTravelTime = 0.0;
    r.capturedPercent = r.notCapturedWeight == 0.0 ? 100.0 : 0.0;
  }
}

int wholeWeight(double weight) {
  const double whole = std::trunc(weight);
  if (!(whole > static_cast<double>(INT_MIN))) return whole < 0.0 ? INT_MIN : 0;
  if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(whole);
}

void writeCaptureLine(TalverinState& state) {
  const TrialResult& r = state.trialResult;
  if (r.allCaptured) {
    reportPrintf(state, "\n ## All Particles Captured! ##");
  } else if (r.capturedPercent >= state.settings.requiredPercent) {
    reportPrintf(state, "\n ## Greater than %f percent particles removed **", r.capturedPercent);
  } else {
    reportPrintf(state, "\n ## Not All Particles Captured! %.0f out of %.0f Not Captured ##",
                 r.notCapturedWeight, state.totalWeight);
  }
}

void writeTravelTimeLine(TalverinState& state) {
  const TrialResult& r = state.trialResult;
  reportPrintf(state, "\n ## Travel times: min = %f   mean = %f   max = %f", r.minTravelTime,
               r.meanTravelTime, r.maxTravelTime);
  writeNoWeightNote(state);
}

void writeLockOutLines(TalverinState& state) {
  const TrialResult& r = state.trialResult;
  reportPrintf(state, "\n       Min time = %f   Mean = %f   Max = %f", r.minTravelTime,
               r.meanTravelTime, r.maxTravelTime);
  reportPrintf(state, "\n       %.0f out of %.0f Particles Not Captured ##", r.notCapturedWeight,
               state.totalWeight);
  reportPrintf(state, "\n <<<<<<<<<<<<<<<<<<<<<<<>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
  writeNoWeightNote(state);
}

bool meetsTarget(const TalverinState& state) {
  return state.trialResult.allCaptured ||
         state.trialResult.capturedPercent >= state.settings.requiredPercent;
}
