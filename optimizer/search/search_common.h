#pragma once
// What the Mode 1 search and the Mode 2 pattern search have in common: how a
// search ends, the headers of an iteration, the score listing and the endings
// without a solution.
#include "optimizer/input/talverin_state.h"

// How a search ended. A finished search hands its well set to the final stage;
// every other ending has already written its message.
struct SearchOutcome {
  bool finished = false;
  int wellCount = 0;  // wells of the final design when finished
  int exitCode = 0;   // when not finished
  int iteration = 0;  // Mode 2, when finished: the 0-based iteration that met the target
};

// The line that opens the search in talverin.out.
void writeSearchStart(TalverinState& state);

// "Starting Well No." to talverin.out and "Iteration" to TalveSummary.out,
// both with number. Mode 1 ends the summary header with a line break, Mode 2
// does not.
enum class SummaryHeaderEnd { LineBreak, None };
void writeIterationHeaders(TalverinState& state, int number, SummaryHeaderEnd end);

// The heading of a lock-out trial in talverin.out.
void writeLockOutHeading(TalverinState& state);

// The score listing before a choice: the heading, then one entry per
// candidate or site, with a line break after every tenth number and after
// lastNumber.
void writeScoreHeading(TalverinState& state);
void writeScoreEntry(TalverinState& state, int number, double score, int lastNumber);
void writeChosenLine(TalverinState& state, int number);

// One line per well of the set (number, row, column, top layer, rate), each
// to the console and then to talverin.out.
void writeWellList(TalverinState& state, int wellCount);

// "** Finished After %d Wells" with number, then the well list.
void writeFinishedReport(TalverinState& state, int number, int wellCount);

// The heading of the rate-raising runs, and of one run (number from 1).
void writeRateStageHeading(TalverinState& state);
void writeSimulationHeading(TalverinState& state, int number);

// Ends a search without a solution: flushes every stream and closes
// talverin.out; exit status 5 instead when a write to it failed.
SearchOutcome stopSearch(TalverinState& state, int exitCode);

// "*** Out of Wells ***" to talverin.out; exit status 3.
SearchOutcome outOfWells(TalverinState& state);

// maxWells reached without meeting the target; exit status 3.
SearchOutcome wellLimit(TalverinState& state);
