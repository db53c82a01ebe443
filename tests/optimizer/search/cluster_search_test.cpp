// Ranking trials as Slurm job arrays (--cluster slurm) on a real Slurm: the
// same design, text and files as a serial run; failed, cancelled and refused
// jobs reported as a serial run reports a failed program. Needs a cluster
// that answers (scripts/slurm-cluster.sh start); without one every test is
// skipped, or fails when TALVE_REQUIRE_SLURM is set (as in CI).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "model_processes.h"
#include "mode2_site.h"
#include "serial_comparison.h"

namespace fs = std::filesystem;

namespace {

// Standard output of a shell command of the test's own.
std::string commandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  return text;
}

bool clusterAnswers() {
  static const bool answers =
      std::system("sbatch --version >/dev/null 2>&1") == 0 &&
      commandOutput("timeout 20 sinfo --noheader --format=%t 2>/dev/null").find_first_not_of(
          " \n") != std::string::npos;
  return answers;
}

class ClusterSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (clusterAnswers()) return;
    if (std::getenv("TALVE_REQUIRE_SLURM") != nullptr) {
      FAIL() << "no Slurm cluster answers (sbatch, sinfo), and TALVE_REQUIRE_SLURM is set";
    }
    GTEST_SKIP() << "no Slurm cluster answers (sbatch, sinfo); start one with "
                    "scripts/slurm-cluster.sh start";
  }
  void TearDown() override { unsetenv("TALVERIN_SBATCH_OPTIONS"); }
};

// A job name of this test process, for finding its arrays in squeue.
std::string jobName(const char* what) {
  return std::string("talvetest-") + std::to_string(getpid()) + "-" + what;
}

fs::path tempPath(const char* what) {
  return fs::temp_directory_path() / ("talverin_" + std::string(what) + "_" +
                                      std::to_string(getpid()));
}

Control withQuiet(Control c, bool quiet) {
  c.settings = quiet ? " 1 3 4 1 1.5 0.5 1 1 100.0 0 1 1 0" : " 1 3 4 1 1.5 0.5 1 1 100.0 0 0 1 0";
  return c;
}

// Lock-out off, so that the search starts with a ranking batch.
Control rankingFirst() {
  Control c = sixCandidates();
  c.settings = " 1 3 4 1 1.5 0.5 1 0 100.0 0 1 1 0";
  return c;
}

struct Mode1Case {
  const char* name;
  std::string arguments;
  std::string sbatchOptions;
  bool quiet;
  bool overlapping;  // trials of a batch ran at the same time (else: one at a time)
};

// Trials of columns 1, 4 and 7 sleep 0.1 s in the tracker, of 2, 5 and 8
// 0.2 s, so later tasks often end first.
TEST_F(ClusterSearch, Mode1SearchSameFilesAsSerial) {
  const std::vector<Mode1Case> cases = {
      {"two_tasks_at_once_quiet", "--cluster slurm --jobs 2",
       "  --partition debug\t--job-name=" + jobName("mode1") + " ", true, true},
      {"one_task_at_a_time_console_kept", "--cluster slurm", "", false, false},
  };
  for (const Mode1Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path times = tempPath("times");
    fs::remove(times);
    const Control control = withQuiet(sixCandidates(), c.quiet);
    const SearchFiles serial = searchWith("--jobs 1", control, sixStandIn(""));
    setenv("TALVERIN_SBATCH_OPTIONS", c.sbatchOptions.c_str(), 1);
    const SearchFiles cluster = searchWith(
        c.arguments, control, sixStandIn("sleepcolumns 0.1\ntimelog " + times.string() + "\n"));
    unsetenv("TALVERIN_SBATCH_OPTIONS");
    ASSERT_NE(serial.run.report.find("** Finished After"), std::string::npos);
    expectSameAsSerial(serial, cluster);
    // The %N of the array holds: the node has room for two tasks.
    if (c.overlapping) {
      EXPECT_GT(overlappingRuns(times), 0);
    } else {
      EXPECT_EQ(overlappingRuns(times), 0);
    }
  }
}

TEST_F(ClusterSearch, Mode2SearchSameFilesAsSerial) {
  const std::string control = Mode2Control{}.text();
  const SearchFiles serial =
      searchWithText("--jobs 1", control, mode2StandIn(kThreeParticles, ""));
  const SearchFiles cluster = searchWithText("--cluster slurm --jobs 2", control,
                                             mode2StandIn(kThreeParticles, "sleepcolumns 0.05\n"));
  ASSERT_NE(serial.run.search.find("***** Well 3 Chosen"), std::string::npos) << serial.run.search;
  expectSameAsSerial(serial, cluster);
}

TEST_F(ClusterSearch, FailedProgramInOneTaskReportedAsSerially) {
  const Control control = sixCandidates();
  const std::string rules = "failcolumn 4\nsleepcolumns 0.05\n";
  const SearchFiles serial = searchWith("--jobs 1", control, sixStandIn(rules));
  const SearchFiles cluster = searchWith("--cluster slurm --jobs 2", control, sixStandIn(rules));
  EXPECT_NE(serial.run.console.find("\n Error Running MODFLOW (3)"), std::string::npos);
  expectSameAsSerial(serial, cluster);
}

TEST_F(ClusterSearch, TrackerLeavingNoEndpointStopsLikeSerial) {
  const std::string rules = "trackstatus 4\n";
  const SearchFiles serial = searchWith("", rankingFirst(), sixStandIn(rules));
  const SearchFiles cluster = searchWith("--cluster slurm --jobs 2", rankingFirst(),
                                         sixStandIn(rules));
  // Every ranking trial fails in all its attempts (each retry a new array):
  // no candidate is judged, and the run stops.
  EXPECT_NE(serial.run.console.find("\n Error Running MODPATH (4)"), std::string::npos);
  EXPECT_NE(serial.run.console.find("\n ** ERROR ** No candidate scored above 0, and the "
                                    "ranking trial of candidate 1 failed"),
            std::string::npos)
      << serial.run.console;
  EXPECT_EQ(serial.run.exitCode, 4);
  expectSameAsSerial(serial, cluster);
}

// talverin started in the site with its console in console.txt.
pid_t startTalverin(const SearchSite& site, const std::string& sbatchOptions) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(site.dir().c_str()) != 0) _exit(99);
    if (!freopen("console.txt", "w", stdout)) _exit(99);
    if (!freopen("/dev/null", "w", stderr)) _exit(99);
    setenv("TALVERIN_SBATCH_OPTIONS", sbatchOptions.c_str(), 1);
    execl(TALVE_BIN_DIR "/talverin", "talverin", "--cluster", "slurm", "--jobs", "2",
          static_cast<char*>(nullptr));
    _exit(99);
  }
  return child;
}

// Waits up to three minutes for the child; kills it after that.
int waitForChild(pid_t child) {
  int status = 0;
  for (int i = 0; i < 1800; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  ADD_FAILURE() << "talverin did not end within three minutes";
  return status;
}

// Waits (up to 30 s) until a logged model run of `program` is going in job
// folder `folder`.
bool waitForRunIn(const fs::path& log, const std::string& folder, const std::string& program) {
  for (int i = 0; i < 600; ++i) {
    for (pid_t pid : loggedPids(log)) {
      std::error_code error;
      const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
      std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
      std::string argv0;
      std::getline(cmdline, argv0, '\0');
      if (!error && cwd.filename() == folder && argv0.find(program) != std::string::npos) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string arrayJobOf(const std::string& name) {
  const std::string text = commandOutput("squeue --noheader --name=" + name + " --format=%F");
  return text.substr(0, text.find('\n'));
}

TEST_F(ClusterSearch, CancelledTaskReportedAsAFailedTrial) {
  // Both programs sleep 1 s in ranking trials. Task 2 is cancelled while its
  // flow program sleeps: that program ends by SIGTERM (143) and the tracker
  // never runs (-1). When the array has ended, trial 1 is judged; trial 2 has
  // failed and runs again as an array of its own, and the search goes on to
  // the serial run's design.
  const fs::path pids = tempPath("cancel_pids");
  fs::remove(pids);
  const std::string name = jobName("cancel");
  SearchSite site;
  site.write("TALVERIN.DAT", rankingFirst().text());
  site.write("standin.dat", sixStandIn("sleepwhen Stage_1 1\npidlog " + pids.string() + "\n"));
  const pid_t child = startTalverin(site, "--job-name=" + name);
  ASSERT_TRUE(waitForRunIn(pids, "job2", "talvemod")) << "task 2 did not start";
  const std::string job = arrayJobOf(name);
  ASSERT_FALSE(job.empty());
  ASSERT_EQ(std::system(("scancel " + job + "_2").c_str()), 0);
  const int status = waitForChild(child);
  fs::remove(pids);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The serial run's console, with trial 2's failure and retry after its
  // status line, and the closing count of the repeated run.
  const SearchFiles serial = searchWith("", rankingFirst(), sixStandIn(""));
  const std::string trial2 = "Well: 1 - Stage 1 - Run 2 of 6\n";
  const std::size_t at = serial.run.console.find(trial2);
  ASSERT_NE(at, std::string::npos) << serial.run.console;
  EXPECT_EQ(site.read("console.txt"),
            serial.run.console.substr(0, at + trial2.size()) +
                "\n Error Running MODFLOW (143)\n Error Running MODPATH (-1)"
                "\n ** The ranking trial of candidate 2 failed: talvemod.exe ended with exit "
                "status 143; running it again (retry 1 of 2)" +
                serial.run.console.substr(at + trial2.size()) +
                "\n ** Trials: 0 ranking trials failed and were passed over, 1 runs repeated "
                "after a failure, 0 judged although the flow solution did not converge\n");
  for (const char* name : {"talve.wel", "ttime.ddn", "TVSummary.plt", "Final_layer1.map"}) {
    EXPECT_EQ(site.read(name), serial.files.at(name)) << name;
  }
  EXPECT_FALSE(site.exists("talverin_jobs"));
}

TEST_F(ClusterSearch, InterruptCancelsTheArrayAndRemovesTheJobFolders) {
  const fs::path pids = tempPath("interrupt_pids");
  fs::remove(pids);
  const std::string name = jobName("interrupt");
  SearchSite site;
  site.write("TALVERIN.DAT", rankingFirst().text());
  site.write("standin.dat", sixStandIn("sleep 20\npidlog " + pids.string() + "\n"));
  const pid_t child = startTalverin(site, "--job-name=" + name);
  ASSERT_TRUE(waitForRuns(pids, 2)) << "the first two tasks did not start";
  ASSERT_TRUE(site.exists("talverin_jobs"));
  ASSERT_FALSE(arrayJobOf(name).empty());
  kill(child, SIGINT);
  const int status = waitForChild(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_FALSE(site.exists("talverin_jobs"));
  EXPECT_EQ(arrayJobOf(name), "") << "array still in the queue";
  // The model runs end by Slurm's signal.
  bool anyAlive = true;
  for (int i = 0; i < 50 && anyAlive; ++i) {
    anyAlive = false;
    for (pid_t pid : loggedPids(pids)) anyAlive = anyAlive || isRunning(pid);
    if (anyAlive) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(anyAlive) << "a model run is still alive";
  EXPECT_EQ(loggedPids(pids).size(), 2u) << "tasks went on after the interrupt";
  fs::remove(pids);
}

TEST_F(ClusterSearch, RefusedSubmissionStopsBeforeTheFirstTrial) {
  // Lock-out on: trials would run before the first batch.
  SearchSite site;
  site.write("TALVERIN.DAT", sixCandidates().text());
  site.write("standin.dat", sixStandIn(""));
  setenv("TALVERIN_SBATCH_OPTIONS", "--partition=nosuchpartition", 1);
  const SearchRun run = site.run("--cluster slurm --jobs 2");
  unsetenv("TALVERIN_SBATCH_OPTIONS");
  const std::string head =
      "\n ** ERROR ** Slurm refused the job array of the ranking trials (sbatch exit status 1):"
      "\n   ";
  const std::size_t at = run.console.find(head);
  ASSERT_NE(at, std::string::npos) << run.console;
  const std::string said = run.console.substr(at + head.size());
  EXPECT_NE(said.find("Invalid partition name specified"), std::string::npos) << run.console;
  const std::string tail = "\n Options from TALVERIN_SBATCH_OPTIONS: --partition=nosuchpartition";
  ASSERT_GE(said.size(), tail.size());
  EXPECT_EQ(said.substr(said.size() - tail.size()), tail) << run.console;
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_FALSE(site.exists("standin.log")) << "a trial ran";
  EXPECT_FALSE(site.exists("talverin_jobs"));
}

TEST_F(ClusterSearch, SiteFolderWithShellCharacters) {
  // The folder's name reaches sbatch and the tasks as data, never as code.
  SearchSite outer;
  const fs::path marker = outer.dir() / "touched";
  const fs::path dir =
      outer.dir() / "it's a \"site\" $(touch $TALVE_MARKER) `touch $TALVE_MARKER` ;&";
  fs::create_directory(dir);
  for (const char* name : {"talvemod.exe", "mptalve.exe"}) {
    fs::copy_file(outer.dir() / name, dir / name);
  }
  std::ofstream(dir / "TALVERIN.DAT") << sixCandidates().text();
  std::ofstream(dir / "standin.dat") << sixStandIn("");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    if (!freopen("console.txt", "w", stdout)) _exit(99);
    setenv("TALVE_MARKER", marker.c_str(), 1);
    execl(TALVE_BIN_DIR "/talverin", "talverin", "--cluster", "slurm", "--jobs", "2",
          static_cast<char*>(nullptr));
    _exit(99);
  }
  const int status = waitForChild(child);
  const SearchFiles serial = searchWith("", sixCandidates(), sixStandIn(""));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), serial.run.exitCode);
  EXPECT_EQ(readFileText(dir / "console.txt"), serial.run.console);
  EXPECT_EQ(readFileText(dir / "talverin.out"), serial.run.report);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(dir / "talverin_jobs"));
}

TEST_F(ClusterSearch, ImprovementStageSameFilesAsSerial) {
  // The stage's batches go through Slurm as the ranking batches do.
  const Control control = withQuiet(sixCandidates(), true);
  const std::string stage = "--improve --improve-moves none --improve-budget 25";
  const SearchFiles serial = searchWith(stage, control, sixStandIn(""));
  setenv("TALVERIN_SBATCH_OPTIONS", ("--job-name=" + jobName("improve")).c_str(), 1);
  const SearchFiles cluster =
      searchWith(stage + " --cluster slurm --jobs 2", control, sixStandIn("sleepcolumns 0.05\n"));
  unsetenv("TALVERIN_SBATCH_OPTIONS");
  ASSERT_EQ(serial.files.count("improve.out"), 1u);
  EXPECT_NE(serial.files.at("improve.out").find("Trials: 25 run"), std::string::npos)
      << serial.files.at("improve.out");
  expectSameAsSerial(serial, cluster);
}

}  // namespace
