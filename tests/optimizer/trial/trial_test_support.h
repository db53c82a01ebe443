#pragma once
// Helpers for the trial tests: a fresh working directory per test, console
// capture, a child process for paths that end the program, and small states.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "optimizer/input/talverin_state.h"
#include "support/file_text.h"

namespace trialtest {

inline bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A fresh temporary directory that is the working directory for its lifetime.
struct ScratchDir {
  std::string path;
  std::string previous;
  ScratchDir() {
    char cwd[4096];
    previous = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    char pattern[] = "/tmp/talve_trial_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path = made != nullptr ? made : "/tmp";
    if (::chdir(path.c_str()) != 0) std::abort();
  }
  ~ScratchDir() {
    if (::chdir(previous.c_str()) != 0) std::abort();
    const std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) {
      // leaving a temporary folder behind is harmless
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// Runs body with standard output sent to a file; returns what it printed.
inline std::string captureStdout(const std::function<void()>& body) {
  std::fflush(stdout);
  char name[] = "/tmp/talve_stdout_XXXXXX";
  const int fd = ::mkstemp(name);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(fd, STDOUT_FILENO);
  body();
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fd);
  const std::string text = readFileText(name);
  ::unlink(name);
  return text;
}

struct ChildResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string console;
};

// Runs body in a child process (for paths that end the program) and returns
// its exit code and standard output.
inline ChildResult runInChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  char name[] = "/tmp/talve_child_XXXXXX";
  const int fd = ::mkstemp(name);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, STDOUT_FILENO);
    body();
    std::fflush(nullptr);
    ::_exit(99);  // body was expected to end the program
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  ChildResult result;
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.console = readFileText(name);
  ::unlink(name);
  return result;
}

// A Mode 1 state on a 10 x 10 grid of 4 layers, report sent to report.out in
// the working directory.
inline void openReport(TalverinState& state) {
  state.reportFile = FileHandle("report.out", "w");
}

inline std::string closeReport(TalverinState& state) {
  state.reportFile.close();
  return readFileText("report.out");
}

inline WellSetEntry mode1Well(int top, int bottom, int row, int column,
                              std::initializer_list<double> layerRates, double rate, int zone = 1,
                              int layers = 4) {
  WellSetEntry e;
  e.topLayer = top;
  e.bottomLayer = bottom;
  e.row = row;
  e.column = column;
  e.layerRates.assign(static_cast<std::size_t>(layers), 0.0);
  double sum = 0.0;
  std::size_t k = 0;
  for (double q : layerRates) {
    e.layerRates[k++] = q;
    sum += q;
  }
  e.baseRate = sum;
  e.rate = rate;
  e.zone = zone;
  e.weight = 1.0;
  return e;
}

inline Particle particle(double weight, double travelTime, int zone = 1) {
  Particle p;
  p.weight = weight;
  p.travelTime = travelTime;
  p.zone = zone;
  return p;
}

inline void setTotals(TalverinState& state) {
  state.totalWeight = 0.0;
  for (const Particle& p : state.particles) {
    if (p.weight > 0.0) state.totalWeight += p.weight;
  }
}

// One endpoint line as MODPATH writes it (19 fields; the extra ones ignored).
inline std::string endpointLine(int column, int row, int layer, double travelTime) {
  char line[256];
  std::snprintf(line, sizeof line,
                "  1 %4d %4d %4d  1.00000E+02  2.00000E+02  3.00000E+00  5.00000E-01 %.9g"
                "  1.00000E+01  2.00000E+01  5.00000E-01    1    1    1   1    1  \n",
                column, row, layer, travelTime);
  return line;
}

}  // namespace trialtest
