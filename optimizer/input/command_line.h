#pragma once
// talverin's command line: how many ranking trials may run at once, and
// whether they run on a Slurm cluster.
#include <string>

struct CommandLine {
  int jobs = 1;
  bool slurm = false;  // --cluster slurm
  bool help = false;
  std::string error;  // set when the arguments cannot be used
};

// --jobs N / -j N; without them the environment variable TALVERIN_JOBS
// (envJobs, may be null); --cluster slurm; --help / -h.
CommandLine parseCommandLine(int argc, const char* const* argv, const char* envJobs);

// The lines --help prints.
const char* commandLineHelp();
