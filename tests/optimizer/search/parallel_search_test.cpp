// Ranking trials run side by side (--jobs N): the same design, text and files
// as one after the other, whatever order the trials finish in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mode1_site.h"

namespace fs = std::filesystem;

namespace {

// Six candidates along row 5, particles scattered, so that ranking batches
// hold more trials than jobs and the choice changes from one iteration to the
// next. Lock-out on, reinjection off.
Control sixCandidates() {
  Control c;
  c.settings = " 1 3 4 1 1.5 0.5 1 1 100.0 0 1 1 0";
  c.candidates =
      " 6 0\n 1 1 5 1 -100 -50 -300 5.0 1.0\n 1 1 5 2 -100 -50 -300 5.0 1.0\n"
      " 1 1 5 4 -100 -50 -300 5.0 1.0\n 1 1 5 6 -100 -50 -300 5.0 1.0\n"
      " 1 1 5 8 -100 -50 -300 5.0 1.0\n 1 1 5 9 -100 -50 -300 5.0 1.0";
  c.captureCells = " 1\n 1 1 10";
  c.particles =
      " 6 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 2.0 100\n 0 0 1 1.0 100\n"
      " 0 0 1 1.0 100\n 0 0 1 1.0 1000000";
  return c;
}

std::string sixStandIn(const std::string& extra) {
  return standIn({"4 1 1", "6 2 1", "5 5 1", "3 8 1", "6 9 1", "1 10 1"}, extra);
}

// Every file of a finished run except the stand-in's own files (its rules may
// differ between the runs compared, and the ranking runs of a parallel search
// log into their job folders).
std::map<std::string, std::string> outputFiles(const SearchSite& site) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(site.dir())) {
    const std::string name = fs::relative(e.path(), site.dir()).string();
    if (name == "standin.log" || name == "standin.dat") continue;
    files[name] = e.is_regular_file() ? site.read(name) : std::string("<folder>");
  }
  return files;
}

struct SearchFiles {
  SearchRun run;
  std::map<std::string, std::string> files;
};

SearchFiles searchWith(const std::string& arguments, const Control& control,
                       const std::string& standInText) {
  SearchSite site;
  site.write("TALVERIN.DAT", control.text());
  site.write("standin.dat", standInText);
  SearchFiles out;
  out.run = site.run(arguments);
  out.files = outputFiles(site);
  return out;
}

void expectSameAsSerial(const SearchFiles& serial, const SearchFiles& parallel) {
  EXPECT_EQ(parallel.run.exitCode, serial.run.exitCode);
  EXPECT_EQ(parallel.run.console, serial.run.console);
  EXPECT_EQ(parallel.run.report, serial.run.report);
  EXPECT_EQ(parallel.run.summary, serial.run.summary);
  std::set<std::string> serialNames;
  std::set<std::string> parallelNames;
  for (const auto& [name, text] : serial.files) serialNames.insert(name);
  for (const auto& [name, text] : parallel.files) parallelNames.insert(name);
  EXPECT_EQ(parallelNames, serialNames);  // no job folder left, nothing extra
  for (const auto& [name, text] : serial.files) {
    const auto it = parallel.files.find(name);
    if (it != parallel.files.end()) {
      EXPECT_TRUE(it->second == text) << name << " differs";
    }
  }
}

TEST(ParallelSearch, SameFilesAsSerialWhenTrialsFinishOutOfOrder) {
  const fs::path times = fs::temp_directory_path() / ("talverin_times_" + std::to_string(getpid()));
  fs::remove(times);
  const Control control = sixCandidates();
  // Trials of columns 1, 4 and 7 sleep 0.1 s, of 2, 5 and 8 0.2 s: later
  // requests often end first.
  const std::string rules = "sleepcolumns 0.1\ntimelog " + times.string() + "\n";
  const SearchFiles serial = searchWith("--jobs 1", control, sixStandIn(""));
  const SearchFiles parallel = searchWith("--jobs 3", control, sixStandIn(rules));
  ASSERT_NE(serial.run.report.find("** Finished After"), std::string::npos) << serial.run.report;
  expectSameAsSerial(serial, parallel);

  // Real overlap: some tracking runs were going at the same time.
  std::ifstream in(times);
  std::vector<std::pair<long long, long long>> spans;
  long long start = 0;
  long long end = 0;
  while (in >> start >> end) spans.emplace_back(start, end);
  fs::remove(times);
  int overlaps = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (std::size_t j = i + 1; j < spans.size(); ++j) {
      if (spans[i].first < spans[j].second && spans[j].first < spans[i].second) ++overlaps;
    }
  }
  EXPECT_GT(overlaps, 0);
}

TEST(ParallelSearch, EnvironmentVariableSetsTheJobs) {
  const Control control = sixCandidates();
  const SearchFiles serial = searchWith("", control, sixStandIn(""));
  setenv("TALVERIN_JOBS", "2", 1);
  const SearchFiles fromEnvironment = searchWith("", control, sixStandIn("sleepcolumns 0.05\n"));
  unsetenv("TALVERIN_JOBS");
  expectSameAsSerial(serial, fromEnvironment);
}

TEST(ParallelSearch, FailedProgramInOneJobReportedAsSerially) {
  const Control control = sixCandidates();
  const std::string rules = "failcolumn 4\nsleepcolumns 0.05\n";
  const SearchFiles serial = searchWith("--jobs 1", control, sixStandIn(rules));
  const SearchFiles parallel = searchWith("-j 2", control, sixStandIn(rules));
  EXPECT_NE(serial.run.console.find("\n Error Running MODFLOW (3)"), std::string::npos);
  expectSameAsSerial(serial, parallel);
}

TEST(ParallelSearch, MissingEndpointStopsLikeSerial) {
  // The tracker fails in every trial: the first ranking trial's judgement ends
  // the run, and the other jobs are stopped and their folders removed.
  const Control control = sixCandidates();
  Control noLockOut = control;
  noLockOut.settings = " 1 3 4 1 1.5 0.5 1 0 100.0 0 1 1 0";
  const std::string rules = "trackstatus 4\n";
  const SearchFiles serial = searchWith("", noLockOut, sixStandIn(rules));
  const SearchFiles parallel = searchWith("--jobs 3", noLockOut, sixStandIn(rules));
  EXPECT_NE(serial.run.console.find("\n ** ERROR ** Unable to Open Endpoint file"),
            std::string::npos)
      << serial.run.console;
  expectSameAsSerial(serial, parallel);
}

TEST(ParallelSearch, CommandLineRefusals) {
  struct Case {
    std::string arguments;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"--jobs 0", "\n ** ERROR ** The number of jobs must be a whole number from 1 to 256, not '0'\n"},
      {"-j x", "\n ** ERROR ** The number of jobs must be a whole number from 1 to 256, not 'x'\n"},
      {"--jobs", "\n ** ERROR ** The number of jobs must be a whole number from 1 to 256, not ''\n"},
      {"--fast", "\n ** ERROR ** Unknown argument '--fast'; talverin --help lists the arguments\n"},
  };
  for (const Case& c : cases) {
    SearchSite site;
    const SearchRun run = site.run(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments;
    EXPECT_EQ(run.console, c.console) << c.arguments;
    EXPECT_FALSE(site.exists("talverin.out")) << c.arguments;
  }
  SearchSite site;
  const SearchRun help = site.run("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.console.find("--jobs N"), std::string::npos);
}

// Alive and not merely a zombie waiting for a parent that does not reap.
bool isRunning(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

TEST(ParallelSearch, InterruptDuringBatchLeavesNoProcessAndNoJobFolder) {
  SearchSite site;
  const fs::path pids = site.dir().parent_path() /
                        ("talverin_pids_" + std::to_string(getpid()));
  fs::remove(pids);
  Control control = sixCandidates();
  control.settings = " 1 3 4 1 1.5 0.5 1 0 100.0 0 1 1 0";  // no lock-out: ranking first
  site.write("TALVERIN.DAT", control.text());
  site.write("standin.dat", sixStandIn("sleep 5\npidlog " + pids.string() + "\n"));
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(site.dir().c_str()) != 0) _exit(99);
    if (!freopen("console.txt", "w", stdout)) _exit(99);
    execl(TALVE_BIN_DIR "/talverin", "talverin", "--jobs", "3", static_cast<char*>(nullptr));
    _exit(99);
  }
  // Wait until three model runs are going in their job folders.
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(pids);
    int lines = 0;
    std::string line;
    while (std::getline(in, line)) ++lines;
    if (lines >= 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(site.exists("talverin_jobs"));
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_FALSE(site.exists("talverin_jobs"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream in(pids);
  pid_t pid = 0;
  int checked = 0;
  while (in >> pid) {
    ++checked;
    EXPECT_FALSE(isRunning(pid)) << "model run " << pid << " still alive";
  }
  EXPECT_GE(checked, 3);
  fs::remove(pids);
}

}  // namespace
