// Trials stopped from outside a whole search: at the trial timeout
// (--trial-timeout), and when talverin itself is told to stop (SIGTERM,
// SIGHUP, Ctrl-C) while a model program runs; serially, side by side, and
// (timeouts) through Slurm's commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "model_processes.h"
#include "serial_comparison.h"

namespace fs = std::filesystem;

namespace {

// Lock-out off, so that the search starts with a ranking batch of the six
// candidates (columns 1, 2, 4, 6, 8, 9); quiet, so that each trial shows its
// status line.
Control rankingFirst() {
  Control c = sixCandidates();
  c.settings = " 1 3 4 1 1.5 0.5 1 0 100.0 0 1 1 0";
  return c;
}

fs::path tempPath(const std::string& what) {
  return fs::temp_directory_path() / ("talverin_" + what + "_" + std::to_string(getpid()));
}

// talverin started in the site, its console in console.txt; `path` (when
// given) as its PATH; hangupIgnored as under nohup.
pid_t startTalverin(const SearchSite& site, const std::vector<std::string>& arguments,
                    const std::string& path = "", bool hangupIgnored = false) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(site.dir().c_str()) != 0) _exit(99);
    if (!freopen("console.txt", "w", stdout)) _exit(99);
    if (!freopen("/dev/null", "w", stderr)) _exit(99);
    if (!path.empty()) setenv("PATH", path.c_str(), 1);
    if (hangupIgnored) signal(SIGHUP, SIG_IGN);
    std::vector<char*> argv = {const_cast<char*>("talverin")};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TALVE_BIN_DIR "/talverin", argv.data());
    _exit(99);
  }
  return child;
}

// The wait status of talverin; after two minutes it is killed, with the
// model runs it logged, and the test fails: the run hung.
int waitBounded(pid_t child, const fs::path& pids) {
  int status = 0;
  for (int i = 0; i < 1200; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  for (pid_t pid : loggedPids(pids)) kill(pid, SIGKILL);
  ADD_FAILURE() << "talverin did not end within two minutes";
  return status;
}

// Every logged model run has ended; any left is killed.
void expectNoRunLeft(const fs::path& pids) {
  const std::vector<pid_t> logged = loggedPids(pids);
  EXPECT_FALSE(logged.empty());
  for (pid_t pid : logged) {
    EXPECT_FALSE(isRunning(pid)) << "model run " << pid << " still alive";
    if (isRunning(pid)) kill(pid, SIGKILL);
  }
}

// sbatch, squeue and scancel for a machine without Slurm: sbatch runs the
// array's tasks one after the other in the background, from the job root as
// Slurm would, and answers with job id 4242.
void writeLocalSlurm(const fs::path& bin, const fs::path& state) {
  fs::create_directories(bin);
  const std::string sbatch =
      "#!/bin/sh\n"
      "array=; dir=\n"
      "while [ $# -gt 0 ]; do\n"
      "  case $1 in\n"
      "    --test-only) exit 0 ;;\n"
      "    --array=*) array=${1#--array=} ;;\n"
      "    --chdir=*) dir=${1#--chdir=} ;;\n"
      "    -*) ;;\n"
      "    *) break ;;\n"
      "  esac\n"
      "  shift\n"
      "done\n"
      "script=$1\n"
      "shift\n"
      "last=${array#1-}\n"
      "last=${last%%[%]*}\n"
      "rm -f '" + state.string() + "'\n"
      "cd \"$dir\" || exit 1\n"
      "(\n"
      "  k=1\n"
      "  while [ $k -le $last ]; do\n"
      "    SLURM_ARRAY_TASK_ID=$k sh \"$script\" \"$@\"\n"
      "    k=$((k + 1))\n"
      "  done\n"
      "  : > '" + state.string() + "'\n"
      ") </dev/null >/dev/null 2>&1 &\n"
      "echo 4242\n";
  const std::string squeue =
      "#!/bin/sh\n"
      "[ -f '" + state.string() + "' ] || echo 4242\n";
  writeFileText(bin / "sbatch", sbatch);
  writeFileText(bin / "squeue", squeue);
  writeFileText(bin / "scancel", "#!/bin/sh\nexit 0\n");
  for (const char* name : {"sbatch", "squeue", "scancel"}) {
    fs::permissions(bin / name, fs::perms::owner_all);
  }
}

TEST(TrialTimeout, ProgramPastTheTimeoutIsStoppedAndItsTrialFails) {
  // The ranking trial of column 4 (the third) hangs in one program for five
  // minutes; the timeout is 1 s. Whatever the run then does with the failed
  // trial, it ends soon, the trial shows the stopped program, and no model
  // run is left.
  const std::string flowStopped =
      "Well: 1 - Stage 1 - Run 3 of 6\n"
      "\n ** talvemod.exe ran longer than the trial timeout (1 s) and was stopped"
      "\n Error Running MODFLOW (124)\n Error Running MODPATH (-1)";
  const std::string trackerStopped =
      "Well: 1 - Stage 1 - Run 3 of 6\n"
      "\n ** mptalve.exe ran longer than the trial timeout (1 s) and was stopped"
      "\n Error Running MODPATH (124)";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string rule;
    std::string console;
    bool slurm;
  };
  const std::vector<Case> cases = {
      {"serial_flow", {}, "flowsleepfor 4 300", flowStopped, false},
      {"serial_tracker", {}, "sleepfor 4 300", trackerStopped, false},
      {"side_by_side_flow", {"--jobs", "2"}, "flowsleepfor 4 300", flowStopped, false},
      {"side_by_side_tracker", {"--jobs", "2"}, "sleepfor 4 300", trackerStopped, false},
      {"slurm_flow", {"--cluster", "slurm", "--jobs", "2"}, "flowsleepfor 4 300", flowStopped,
       true},
      {"slurm_tracker", {"--cluster", "slurm", "--jobs", "2"}, "sleepfor 4 300", trackerStopped,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pids = tempPath("timeout_pids");
    fs::remove(pids);
    SearchSite site;
    site.write("TALVERIN.DAT", rankingFirst().text());
    site.write("standin.dat", sixStandIn(c.rule + "\npidlog " + pids.string() + "\n"));
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--trial-timeout", "1"});
    std::string path;
    const fs::path slurmBin = tempPath("slurm_bin");
    if (c.slurm) {
      writeLocalSlurm(slurmBin, tempPath("slurm_state"));
      path = slurmBin.string() + ":" + std::getenv("PATH");
    }
    const pid_t child = startTalverin(site, arguments, path);
    const int status = waitBounded(child, pids);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    const std::string console = site.read("console.txt");
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    expectNoRunLeft(pids);
    EXPECT_FALSE(site.exists("talverin_jobs"));
    fs::remove(pids);
    fs::remove_all(slurmBin);
    fs::remove(tempPath("slurm_state"));
  }
}

TEST(StopSignal, TalverinEndsByTheSignalAndLeavesNoModelRun) {
  // Every program sleeps five minutes; the signal comes once the first (or,
  // side by side, the first two) started.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int signal;
    std::size_t runs;
  };
  const std::vector<Case> cases = {
      {"serial_terminate", {}, SIGTERM, 1},
      {"serial_hangup", {}, SIGHUP, 1},
      {"serial_interrupt", {}, SIGINT, 1},
      {"side_by_side_terminate", {"--jobs", "2"}, SIGTERM, 2},
      {"side_by_side_hangup", {"--jobs", "2"}, SIGHUP, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pids = tempPath("signal_pids");
    fs::remove(pids);
    SearchSite site;
    site.write("TALVERIN.DAT", rankingFirst().text());
    site.write("standin.dat", sixStandIn("sleep 300\npidlog " + pids.string() + "\n"));
    const pid_t child = startTalverin(site, c.arguments);
    ASSERT_TRUE(waitForRuns(pids, c.runs)) << "the model runs did not start";
    kill(child, c.signal);
    const int status = waitBounded(child, pids);
    // As the shell sees it: 128 + the signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    expectNoRunLeft(pids);
    EXPECT_EQ(loggedPids(pids).size(), c.runs) << "runs started after the signal";
    EXPECT_FALSE(site.exists("talverin_jobs"));
    if (c.arguments.empty()) {
      // What was printed before the stop is all there, nothing after it.
      const std::string console = site.read("console.txt");
      const std::string last = "Well: 1 - Stage 1 - Run 1 of 6\n";
      ASSERT_GE(console.size(), last.size()) << console;
      EXPECT_EQ(console.substr(console.size() - last.size()), last) << console;
    }
    fs::remove(pids);
  }
}

TEST(StopSignal, IgnoredHangupChangesNothing) {
  // Started as under nohup: a hangup while the first program runs (trials
  // of column 1 sleep half a second) leaves the run to end as an undisturbed
  // one.
  const SearchFiles undisturbed = searchWith("", rankingFirst(), sixStandIn(""));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "2"}}) {
    SCOPED_TRACE(arguments.size());
    const fs::path pids = tempPath("nohup_pids");
    fs::remove(pids);
    SearchSite site;
    site.write("TALVERIN.DAT", rankingFirst().text());
    site.write("standin.dat", sixStandIn("flowsleepfor 1 0.5\npidlog " + pids.string() + "\n"));
    const pid_t child = startTalverin(site, arguments, "", true);
    ASSERT_TRUE(waitForRuns(pids, 1)) << "the first model run did not start";
    kill(child, SIGHUP);
    const int status = waitBounded(child, pids);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), undisturbed.run.exitCode);
    EXPECT_EQ(site.read("console.txt"), undisturbed.run.console);
    EXPECT_EQ(site.read("talverin.out"), undisturbed.run.report);
    fs::remove(pids);
  }
}

}  // namespace
