#pragma once
// One ranking trial in a job folder (a private copy of the site), as the
// batch runners that run trials away from the working directory share it: the
// trial's input files written there, its exit statuses and console text read
// back, and the trial replayed to the console as a serial run shows it.
#include <signal.h>

#include <string>

#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/trial_check.h"
#include "optimizer/trial/model_runner.h"
#include "optimizer/trial/trial_kind.h"

// Files the programs' runner leaves in a job folder (never brought back).
inline constexpr char kJobConsoleFile[] = ".talverin_console";
inline constexpr char kJobFlowStatusFile[] = ".talverin_flow";
inline constexpr char kJobTrackingStatusFile[] = ".talverin_tracking";
// Left by a Slurm task whose trial was stopped at the trial timeout.
inline constexpr char kJobTimedOutFile[] = ".talverin_timed_out";

// While a batch runs, Ctrl-C (or quit, terminate, hangup) is noted rather
// than acted on at once: the trials run out of talverin's reach (own process
// groups, or a scheduler), and the runner must stop them itself first. A
// signal ignored when the watch starts (nohup) stays ignored.
struct InterruptWatch {
  struct sigaction previous[4] {};
  static constexpr int kSignals[4] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
};

// The signal noted by the InterruptWatch in force, or 0.
int pendingInterrupt();

// Ends the program by the noted signal, as it would have ended unwatched.
[[noreturn]] void endByPendingInterrupt();

// In a child before exec: the watched signals back to their default, so
// that a stop sent to the child's group before exec is not merely noted.
// Ignored ones stay ignored.
void resetWatchedSignals();

// The whole file, empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// The exit status written to a status file; -1 when there is none (the
// program was never started).
int readStatusFile(const std::string& path);

// Removes what an earlier trial (or attempt) left in the job folder: the
// status and console files, and the endpoint, drawdown and head files.
void clearJobTrialOutputs(const TalverinState& state, const std::string& folder);

// MESSAGE.DAT and the well file of the request, written into the job folder,
// after clearJobTrialOutputs. Ends the program (status 5) when the well file
// cannot be created.
void prepareJobTrial(TalverinState& state, const TrialRequest& request, const std::string& folder);

// The check of the trial that ran in the job folder, from its status files and
// the files it left there.
TrialCheck checkJobTrial(const TalverinState& state, const TrialRequest& request,
                         const std::string& folder);

// The trial in the folder was stopped at the trial timeout: the program then
// running (the first without a status file) gets kTimedOutStatus, and its
// timeout message is added to the trial's console text, as a serial run
// prints it.
void recordTrialTimeout(const std::string& folder, const ModelPrograms& programs,
                        double timeoutSeconds);

// The trial's console text as a serial run prints it: the status line (quiet
// mode), the programs' text kept in the job folder, then the messages for the
// exit statuses the folder's status files hold.
void replayJobTrial(const TrialRequest& request, const std::string& folder, bool quiet);

// A file the trial's programs wrote, beside the endpoint file at endpointPath
// (the working directory, or the job folder the trial ran in). A name given as
// an absolute path stands as it is.
std::string besideEndpoint(const std::string& endpointPath, const std::string& name);

// The endpoint file the trial left in its job folder; empty when it left none.
std::string jobEndpoint(const std::string& folder);
