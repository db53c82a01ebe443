#pragma once
// The running totals of one pass over the endpoint file and the report lines
// built from the TrialResult.
#include "optimizer/input/talverin_state.h"

struct ResultPass {
  TrialResult& result;
  double weightedTimeSum = 0.0;
};

// Resets the result: min starts at minStart, max 0, nothing not captured.
ResultPass startResultPass(TrialResult& result, double minStart);

// Travel-time statistics of one particle.
inline void addTravelTime(ResultPass& pass, double t, double weight) {
  TrialResult& r = pass.result;
  if (t > r.maxTravelTime) r.maxTravelTime = t;
  if (t < r.minTravelTime) r.minTravelTime = t;
  pass.weightedTimeSum += t * weight;
}

// Weight accounting: a captured particle of negative weight and an uncaptured
// particle of positive weight count against the target.
inline void accountWeight(ResultPass& pass, bool captured, double weight) {
  TrialResult& r = pass.result;
  if (captured && weight < 0.0) {
    r.notCapturedWeight += -weight;
    r.allCaptured = false;
  } else if (!captured && weight > 0.0) {
    r.notCapturedWeight += weight;
    r.allCaptured = false;
  }
}

// Mean travel time and percent removed. With no positive weight at all
// (totalWeight 0) the mean is 0 and the percent is 100 when nothing counts
// against the target, else 0.
void finishResultPass(const TalverinState& state, ResultPass& pass);

// The weight the latest evaluated trial captured.
inline double capturedWeight(const TalverinState& state) {
  return state.totalWeight - state.trialResult.notCapturedWeight;
}

// A particle's weight as whole particles for capturedCount (toward zero).
int wholeWeight(double weight);

// "\n ## All Particles Captured! ##", the "Greater than" line or the "Not All"
// line, to the report.
void writeCaptureLine(TalverinState& state);

// "\n ## Travel times: min = ...", to the report; with no positive particle
// weight a note that explains the 0 mean follows.
void writeTravelTimeLine(TalverinState& state);

// The three lines of a lock-out pass, to the report.
void writeLockOutLines(TalverinState& state);

// The target test of the searches: all captured or the required percentage.
bool meetsTarget(const TalverinState& state);
