#pragma once
// Judgement of a trial from the endpoint file "endpoint". Each evaluation
// opens the file, reads one record per particle (stopping early at the end of
// the file, with a console and report warning naming how many records were
// read), and closes it again, except the final form of evaluateFull.
// A missing endpoint file ends the program with
// "\n ** ERROR ** Unable to Open Endpoint file" and exit status 4; a trial whose
// endpoint file is missing or damaged has already failed its check before.
//
// wellCount is the number of WellSet entries (0..wellCount-1) in the trial.
// Mode 1 statistics (min, mean, max travel time) take the particles of
// positive weight; the Mode 2 ones every particle.
#include <array>

#include "common/file_handle.h"
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/endpoint_reader.h"
#include "optimizer/trial/trial_result.h"

// After a Mode 1 lock-out trial: clears every `captured`, then sets it for the
// particles caught in time by a capture cell (any weight) or by a set well
// (weight above 0, layer range, zone rule). Fills trialResult and writes the
// three lock-out lines to the report.
void evaluateLockOut(TalverinState& state, int wellCount);

// After a Mode 1 candidate trial: the weight of the particles not yet
// `captured` that end in the candidate's screen in time (zone rule applies),
// times the candidate's weight. Stored as its captureScore and returned.
// endpointPath: where the trial left its endpoint file.
double evaluateCandidate(TalverinState& state, int candidate,
                         const char* endpointPath = kEndpointFileName);

enum class FullEvaluation {
  RateTrial,        // clears and sets `captured`, adds to capturedCount
  FinalSimulation,  // neither; prints nothing; the file is left open
};

// After a rate trial or the final simulation. Fills trialResult, `satisfied`
// and `lastTravelTime` of every particle read. A capture cell catches a
// particle without setting `captured`; the first set well that catches it gets
// its weight (truncated) in capturedCount and sets `captured`.
// RateTrial: writes the capture line to the report; the search writes the
// travel-time line afterwards (writeTravelTimeLine) unless it sets the rate
// back. Returns an empty handle.
// FinalSimulation: returns the endpoint file open and rewound to its start.
FileHandle evaluateFull(TalverinState& state, int wellCount, FullEvaluation form);

// After a polishing trial: as the rate trial but `captured`, capturedCount and
// lastTravelTime are left alone and the minimum starts at 100000. Writes the
// travel-time line and then the "Greater than" or "Not All" line.
void evaluatePolish(TalverinState& state, int wellCount);

// Mode 2 lock-out pass: as evaluateLockOut with single-layer wells, no zone
// rule and no weight condition on wells. Writes the three lock-out lines.
void evaluateLockOutMode2(TalverinState& state, int wellCount);

// Mode 2 Stage 1 score of the pattern placed at the anchor: for each particle
// not yet `captured`, its weight once per pattern well whose cell and layer it
// ended in, in time. No weight factor. Returned, not stored.
double evaluateCandidateMode2(TalverinState& state, int anchorRow, int anchorColumn,
                              const char* endpointPath = kEndpointFileName);

// Mode 2 Stage 2 run: clears `captured`; a set well that catches a particle
// sets it and adds the truncated weight to its capturedCount; a capture cell
// counts as caught for the weights only. Sets `satisfied`; lastTravelTime is
// not stored. Writes the capture line; the travel-time line is the caller's
// (writeTravelTimeLine).
void evaluateFullMode2(TalverinState& state, int wellCount);

// The 1, 5, 25, 50, 75, 95 and 99 percent travel times: the particles'
// lastTravelTime values sorted ascending (heap sort of a copy, so each
// particle keeps its own value), taken at percentileIndex. Zeros without
// particles.
std::array<double, 7> travelTimePercentiles(const TalverinState& state);
