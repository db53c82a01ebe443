#pragma once
// One trial: MESSAGE.DAT, the well file of the request (and talve.wel for the
// final kinds), then MODFLOW and MODPATH in turn, each waited for. The caller
// judges the result with the matching evaluation (evaluations.h).
//
// Console and report output of a trial:
//   - the status line on the console when quietModels is set (polishing: its
//     own console text, and its heading always goes to the report);
//   - non-zero exit statuses on the console: Candidate reports both programs
//     ("\n Error Running MODFLOW (%d)", "\n Error Running MODPATH (%d)");
//     Rate, Polish, Final and LockOutMode2 report MODPATH only
//     ("Error running MODPATH (%d)"); the other kinds report nothing;
//   - before those, for a program stopped at the trial timeout, its message
//     ("\n ** talvemod.exe ran longer than the trial timeout (N s) and was
//     stopped", model_runner.h), whatever the kind.
// Headings such as "Finding Particles Not Captured" or "Simulation %d" are the
// search's own and are not written here.
//
// A well file (or talve.wel) that cannot be created ends the program with
// "\n ** ERROR ** Unable to Open Well File" and exit status 0.
#include <string>

#include "common/file_handle.h"
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/model_runner.h"
#include "optimizer/trial/trial_kind.h"

struct TrialOutcome {
  int flowStatus = 0;      // exit status of MODFLOW
  int trackingStatus = 0;  // exit status of MODPATH
  bool timedOut = false;   // a program was stopped at the trial timeout
  int wellLines = 0;       // well lines in the well file
  // Sums of the set wells' rates in the well file: below 0 and above 0.
  double extractionTotal = 0.0;
  double injectionTotal = 0.0;
};

// A trial whose status file is written and whose well file is open and still
// empty. Dropping it without finishTrial leaves the well file empty and runs
// nothing (the polishing step does this when a lowered rate falls below the
// well's minimum).
struct OpenTrial {
  TrialRequest request;
  FileHandle wellFile;
};

// Final kinds: writes talve.wel first. Then MESSAGE.DAT and opens the well file.
OpenTrial beginTrial(TalverinState& state, const TrialRequest& request);

// Writes the well lines with the rates as they are now, closes the file and
// runs both programs, within the trial timeout of state.trialPolicy (see
// runTrialPrograms). Rate kinds set capturedCount of every set well written
// to 0.
TrialOutcome finishTrial(TalverinState& state, OpenTrial& trial,
                         const ModelPrograms& programs = ModelPrograms{});

// The console messages for non-zero exit statuses of the trial's kind.
void reportExitStatuses(TrialKind kind, int flowStatus, int trackingStatus);

// Improve trials start without the endpoint and drawdown files of an earlier
// trial in the folder they run in, so that a failed run is never judged by
// another design's results. A drawdown file named by an absolute path is left.
void removeStaleOutputs(const TalverinState& state, const std::string& folder);

// beginTrial and finishTrial in one.
TrialOutcome runTrial(TalverinState& state, const TrialRequest& request,
                      const ModelPrograms& programs = ModelPrograms{});
