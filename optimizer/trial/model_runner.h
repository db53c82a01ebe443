#pragma once
// Runs the outside model programs through the system command processor and
// waits for them. Programs found in the working directory are preferred over
// those on PATH, as the original platform's command processor does.
#include <sys/types.h>

#include <string>
#include <vector>

// The two programs every trial runs; tests point these at stand-ins.
struct ModelPrograms {
  std::string flow = "talvemod.exe";     // MODFLOW
  std::string tracking = "mptalve.exe";  // MODPATH
};

// Exit status of a program stopped at the trial timeout, as timeout(1) gives.
inline constexpr int kTimedOutStatus = 124;

// Seconds a stopped program group has to end after SIGTERM before SIGKILL.
inline constexpr double kStopGraceSeconds = 5.0;

// The word as the shell reads it back unchanged: as it is when it holds only
// plain file-name characters, else in single quotes.
std::string shellWord(const std::string& word);

// The command line for one program: "./name" when a file of that name is in
// the working directory, else "name" (found on PATH); names holding a '/' are
// taken as they are. quiet appends " >/dev/null" (the DOS " >nul").
std::string modelCommandLine(const std::string& program, bool quiet);

// Exit status from std::system's result (or a wait status): the program's
// exit code; 128 + signal for a program killed by a signal; -1 when no shell
// could be started.
int decodeCommandStatus(int systemResult);

// The console message for a program stopped at the trial timeout.
std::string timeoutMessage(const std::string& program, double seconds);

// Sends signal (and SIGCONT, for stopped ones) to each process group, waits
// up to kStopGraceSeconds for them to end, then kills what is left. Each
// group's leader is a child of this process and is reaped.
void stopProcessGroups(const std::vector<pid_t>& leaders, int signal);

struct ProgramRun {
  int status = 0;         // as runModelProgram's
  bool timedOut = false;  // stopped at the limit; status is kTimedOutStatus
};

// Flushes every output stream (so the console and the report stay in order
// with the program's own output), runs the program through /bin/sh in a
// process group of its own, waits, returns its status. A program that cannot
// be started shows as a non-zero status (127 from the shell for a name it
// cannot find). A program ended by the user's interrupt (SIGINT or SIGQUIT)
// ends the optimizer by the same signal. While the program runs, SIGINT,
// SIGQUIT, SIGTERM or SIGHUP to the optimizer (unless ignored) stops the
// program's group and then ends the optimizer by that signal. With seconds
// above 0, a program still running after that long is stopped.
ProgramRun runModelProgramWithin(const std::string& program, bool quiet, double seconds);

// runModelProgramWithin without a time limit.
int runModelProgram(const std::string& program, bool quiet);

struct TrialProgramsRun {
  int flowStatus = 0;
  int trackingStatus = 0;
  bool timedOut = false;
};

// The flow program, then the tracker, both within one limit of timeoutSeconds
// (0: none). A stopped program gets kTimedOutStatus and its message on the
// console; a tracker not started because time was up shows as -1.
TrialProgramsRun runTrialPrograms(const ModelPrograms& programs, bool quiet,
                                  double timeoutSeconds);
