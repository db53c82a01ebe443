#include "optimizer/input/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxJobs = 256;

// A whole positive number within the limit, or 0.
int jobCount(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > kMaxJobs) return 0;
  return static_cast<int>(value);
}

std::string badJobs(const char* where, const char* text) {
  return std::string("\n ** ERROR ** ") + where + " must be a whole number from 1 to " +
         std::to_string(kMaxJobs) + ", not '" + (text != nullptr ? text : "") + "'";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, const char* envJobs) {
  CommandLine line;
  bool jobsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      line.help = true;
    } else if (std::strcmp(arg, "--jobs") == 0 || std::strcmp(arg, "-j") == 0) {
      const char* value = i + 1 < argc ? argv[++i] : nullptr;
      line.jobs = jobCount(value);
      if (line.jobs == 0) {
        line.error = badJobs("The number of jobs", value);
        return line;
      }
      jobsGiven = true;
    } else if (std::strcmp(arg, "--cluster") == 0) {
      const char* value = i + 1 < argc ? argv[++i] : nullptr;
      if (value == nullptr || std::strcmp(value, "slurm") != 0) {
        line.error = std::string("\n ** ERROR ** The cluster scheduler must be slurm, not '") +
                     (value != nullptr ? value : "") + "'";
        return line;
      }
      line.slurm = true;
    } else {
      line.error = std::string("\n ** ERROR ** Unknown argument '") + arg +
                   "'; talverin --help lists the arguments";
      return line;
    }
  }
  if (!jobsGiven && envJobs != nullptr && *envJobs != '\0') {
    line.jobs = jobCount(envJobs);
    if (line.jobs == 0) line.error = badJobs("TALVERIN_JOBS", envJobs);
  }
  return line;
}

const char* commandLineHelp() {
  return "talverin: pump-and-treat well-field optimizer.\n"
         "Reads TALVERIN.DAT (or talverin.dat) in the working directory and runs\n"
         "talvemod.exe (MODFLOW) and mptalve.exe (MODPATH) for every trial.\n"
         "\n"
         "  -j N, --jobs N   run up to N ranking trials at once, each in its own copy of\n"
         "                   the site under talverin_jobs/ (default 1; also TALVERIN_JOBS).\n"
         "                   The design and every output file are those of a serial run.\n"
         "  --cluster slurm  run each batch of ranking trials as a Slurm job array, up to N\n"
         "                   tasks at once (-j N), each trial in its own copy of the site\n"
         "                   under talverin_jobs/; the working directory must be on a\n"
         "                   filesystem the compute nodes share. Extra sbatch options\n"
         "                   (partition, account, time limit) from TALVERIN_SBATCH_OPTIONS.\n"
         "  -h, --help       this text\n";
}
