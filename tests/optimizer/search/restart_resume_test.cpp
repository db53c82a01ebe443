// A search killed (SIGKILL) part-way and started again with `restart` set
// resumes from tv.rst and ends with the design of an uninterrupted run, in
// both modes, wherever the kill lands. The last tests show the state tv.rst
// cannot carry, and how a resumed Mode 1 search can then differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mode1_site.h"
#include "mode2_site.h"

namespace {

// The settings line with its tenth value, `restart`, set to 1.
std::string restartOn(const std::string& settings) {
  std::istringstream in(settings);
  std::string value, out;
  for (int i = 0; in >> value; ++i) out += " " + (i == 9 ? std::string("1") : value);
  return out;
}

// Where the first run is killed: as soon as the stand-in log holds logLine
// (a model program of that trial has started), or as soon as tv.rst holds
// restartCount as its second value (wells in Mode 1, iterations in Mode 2).
// notYet must not be in the log at the kill: it proves where the kill landed.
struct KillPoint {
  std::string logLine;
  int restartCount = -1;
  std::string notYet;
};

bool killPointReached(const SearchSite& site, const KillPoint& at) {
  if (at.restartCount < 0) return site.read("standin.log").find(at.logLine + "\n") != std::string::npos;
  if (!site.exists("tv.rst")) return false;
  std::istringstream in(site.read("tv.rst"));
  int mode = 0, count = -1;
  in >> mode >> count;
  return count == at.restartCount;
}

// Runs talverin in a process group of its own and kills the whole group
// (talverin and the model program it waits for) at the kill point. Returns
// false when the search ended before.
bool runAndKill(const SearchSite& site, const KillPoint& at) {
  const std::string dir = site.dir().string();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    execl(TALVE_BIN_DIR "/talverin", "talverin", static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!killPointReached(site, at)) {
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status);
}

struct Resumed {
  SearchRun run;
  std::string designListing;  // talve.wel
  std::string wellFile;       // the model's well file of the last run
  std::string plot;           // TVSummary.plt
};

Resumed collect(const SearchSite& site, const SearchRun& run) {
  return Resumed{run, site.exists("talve.wel") ? site.read("talve.wel") : "<none>",
                 site.read("model.wel"), site.read("TVSummary.plt")};
}

// The uninterrupted search.
Resumed runThrough(const std::string& control, const std::string& standIn) {
  SearchSite site;
  site.write("TALVERIN.DAT", control);
  site.write("standin.dat", standIn);
  return collect(site, site.run());
}

// The search killed at the kill point (each model program first sleeps 0.1 s,
// so that the kill lands inside the trial), then started again with restart
// set; resumedLog is the stand-in log of the second run alone.
struct KillAndResume {
  Resumed resumed;
  std::string resumedLog;
};

KillAndResume killAndResume(const std::string& control, const std::string& restartControl,
                            const std::string& standIn, const KillPoint& at) {
  SearchSite site;
  site.write("TALVERIN.DAT", control);
  site.write("standin.dat", standIn + "sleep 0.1\n");
  EXPECT_TRUE(runAndKill(site, at)) << "the search ended before the kill point";
  const std::string killedLog = site.read("standin.log");
  EXPECT_NE(killedLog.find(at.logLine), std::string::npos) << killedLog;
  EXPECT_EQ(killedLog.find(at.notYet), std::string::npos) << "killed too late:\n" << killedLog;

  site.write("TALVERIN.DAT", restartControl);
  site.write("standin.dat", standIn);
  std::filesystem::remove(site.dir() / "standin.log");
  KillAndResume out;
  out.resumed = collect(site, site.run());
  out.resumedLog = site.read("standin.log");
  return out;
}

// The report from the closing report ("** Finished After") to its end.
std::string closing(const std::string& report) {
  const std::size_t at = report.find("** Finished After");
  return at == std::string::npos ? "<no closing report>\n" + report : report.substr(at);
}

struct ResumeCase {
  const char* name;
  std::string control;
  std::string restartControl;
  std::string standIn;
  KillPoint at;
  std::string notRepeated;  // a trial of an iteration finished before the kill
  bool samePlot = true;
};

class KillAndResumeSearch : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(KillAndResumeSearch, EndsWithTheUninterruptedDesign) {
  const ResumeCase& c = GetParam();
  const Resumed reference = runThrough(c.control, c.standIn);
  ASSERT_EQ(reference.run.exitCode, 0);
  ASSERT_NE(reference.run.report.find("** Finished After"), std::string::npos);

  const KillAndResume k = killAndResume(c.control, c.restartControl, c.standIn, c.at);
  EXPECT_EQ(k.resumed.run.exitCode, 0) << k.resumed.run.console;
  EXPECT_EQ(closing(k.resumed.run.report), closing(reference.run.report));
  EXPECT_EQ(closing(k.resumed.run.console), closing(reference.run.console));
  EXPECT_EQ(k.resumed.designListing, reference.designListing);
  EXPECT_EQ(k.resumed.wellFile, reference.wellFile);
  if (c.samePlot) {
    EXPECT_EQ(k.resumed.plot, reference.plot);
  }
  EXPECT_EQ(k.resumedLog.find(c.notRepeated), std::string::npos) << k.resumedLog;
}

// Mode 1: six candidates along row 5, lock-out on, ranking in every
// iteration; three wells, each raised over three rate runs, then polishing.
Control sixCandidates(const std::string& settings) {
  Control c;
  c.settings = settings;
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

ResumeCase mode1Case(const char* name, const KillPoint& at, bool samePlot = true) {
  const std::string settings = " 1 3 4 1 1.5 0.5 1 1 100.0 0 0 0 0";
  return ResumeCase{name,
                    sixCandidates(settings).text(),
                    sixCandidates(restartOn(settings)).text(),
                    standIn({"4 1 1", "6 2 1", "5 5 1", "3 8 1", "6 9 1", "1 10 1"}),
                    at,
                    "Well: 1 - Stage 1",
                    samePlot};
}

// Mode 2: eight sites, lock-out on, ranking in every iteration; three
// patterns, the first two raised twice, the last once.
Mode2Control eightSites(const std::string& settings) {
  Mode2Control c;
  c.settings = settings;
  c.legal = legalRows(2, 8);
  c.particles = " 6 1.0";
  for (int i = 0; i < 6; ++i) c.particles += "\n 0 0 1 1.0 100";
  return c;
}

ResumeCase mode2Case(const char* name, const std::string& settings, const KillPoint& at) {
  return ResumeCase{name,
                    eightSites(settings).text(),
                    eightSites(restartOn(settings)).text(),
                    mode2StandIn({"1 9 1", "1 10 1", "6 4 1", "9 8 1", "3 1 1", "7 10 1"}),
                    at,
                    "Well: 1 - Stage 1",
                    true};
}

const std::string kMode2Settings = " 2 3 4 1 1.5 0.5 1 1 100.0 0 0 0 0";

INSTANTIATE_TEST_SUITE_P(
    Table, KillAndResumeSearch,
    ::testing::Values(
        mode1Case("mode1_during_ranking_trial",
                  {"talvemod: Well: 2 - Stage 1 - Run 4 of 6", -1,
                   "talvemod: Well: 2 - Stage 1 - Run 5 of 6"}),
        mode1Case("mode1_during_rate_trial",
                  {"talvemod: Well: 2 - Stage 2 - Run 2 of 3", -1,
                   "talvemod: Well: 2 - Stage 2 - Run 3 of 3"}),
        // The Mode 1 iteration outputs follow tv.rst, so the kill may cut them.
        mode1Case("mode1_right_after_restart_file", {"", 2, "talvemod: Well: 3"}, false),
        mode2Case("mode2_during_ranking_trial", kMode2Settings,
                  {"talvemod: Well: 2 - Stage 1 - Run 5 of 8", -1,
                   "talvemod: Well: 2 - Stage 1 - Run 6 of 8"}),
        mode2Case("mode2_during_rate_trial", kMode2Settings,
                  {"talvemod: Well: 2 - Stage 2 - Run 2 of 3", -1,
                   "talvemod: Well: 2 - Stage 2 - Run 3 of 3"}),
        mode2Case("mode2_right_after_restart_file", kMode2Settings, {"", 2, "talvemod: Well: 3"}),
        // Ranked once: the second iteration chooses from the scores in tv.rst.
        mode2Case("mode2_ranked_once_during_rate_trial", " 2 3 4 1 1.5 0.5 0 0 100.0 0 0 0 0",
                  {"talvemod: Well: 2 - Stage 2 - Run 2 of 3", -1,
                   "talvemod: Well: 2 - Stage 2 - Run 3 of 3"})),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// What tv.rst does not carry. Each test kills a Mode 1 search where the lost
// state matters and shows how the resumed search then differs.

// Wells A (5,5) at -200 with a drawdown limit of 1.5, and (1,1) at -100. A's
// first run captures 3 particles but reaches its limit, so A is lowered to
// -100; with the second well the set captures only 2.
Control capturedFewerSite(const std::string& settings, const std::string& secondWells) {
  Control c;
  c.settings = settings;
  c.candidates = secondWells;
  c.particles = " 4 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return c;
}

// The captured weight of the previous iteration, which the infeasibility test
// compares against, is not in tv.rst: the resumed search does not see the drop.
TEST(RestartCannotCarry, PreviousCapturedWeightOfTheInfeasibilityTest) {
  const std::string settings = " 1 1 3 1 2.0 0.5 1 0 100.0 0 0 0 1";
  const std::string wells = " 2 0\n 1 1 5 5 -200 -50 -400 1.5 1.0\n 1 1 1 1 -100 -50 -400 5.0 1.0";
  const std::string rules = standIn({"5 5 1", "5 7 1", "7 5 1", "1 1 1"});
  const Resumed reference = runThrough(capturedFewerSite(settings, wells).text(), rules);
  EXPECT_EQ(reference.run.exitCode, 1);
  EXPECT_NE(reference.run.report.find(
                "\n Problem infeasible.  Added new well but captured fewer particles.\n"),
            std::string::npos);

  const KillAndResume k = killAndResume(
      capturedFewerSite(settings, wells).text(),
      capturedFewerSite(restartOn(settings), wells).text(), rules,
      {"talvemod: Well: 2 - Stage 1 - Run 2 of 2", -1, "talvemod: Well: 2 - Stage 2"});
  EXPECT_EQ(k.resumed.run.exitCode, 3);  // out of wells instead of infeasible
  EXPECT_EQ(k.resumed.run.report.find("Problem infeasible"), std::string::npos);
  expectInOrder(k.resumed.run.search,
                {"\n        ***** Well 2 Chosen *****\n",
                 "\n ## Not All Particles Captured! 2 out of 4 Not Captured ##",
                 "\n\n *** Out of Wells ***\n"});
}

// Which particles the last rate run captured is not in tv.rst. With lock-out
// off the ranking skips them; after a restart it counts them again. Here A,
// lowered after its last run, no longer reaches (5,7); the candidate at (5,8)
// does. Uninterrupted it scores 1 and loses to (1,1) with 2; resumed it scores
// 2 and wins the tie as the earlier candidate.
TEST(RestartCannotCarry, ParticlesCapturedInTheLastRateRun) {
  const std::string settings = " 1 1 3 1 2.0 0.5 1 0 100.0 0 0 0 0";
  const std::string wells =
      " 3 0\n 1 1 5 5 -200 -50 -400 1.5 1.0\n 1 1 5 8 -100 -50 -400 5.0 1.0\n"
      " 1 1 1 1 -100 -50 -400 5.0 1.0";
  const std::string rules = standIn({"5 5 1", "5 7 1", "7 5 1", "4 9 1", "1 1 1", "1 2 1"});
  Control control = capturedFewerSite(settings, wells);
  control.particles = " 6 1.0";
  for (int i = 0; i < 6; ++i) control.particles += "\n 0 0 1 1.0 100";
  Control restart = control;
  restart.settings = restartOn(settings);

  const Resumed reference = runThrough(control.text(), rules);
  expectInOrder(reference.run.search, {"\n <<<< Starting Well No.: 2 >>>>",
                                       "      Well(2): 1       Well(3): 2 \n"
                                       "\n        ***** Well 3 Chosen *****\n"});
  const KillAndResume k = killAndResume(
      control.text(), restart.text(), rules,
      {"talvemod: Well: 2 - Stage 1 - Run 2 of 3", -1, "talvemod: Well: 2 - Stage 1 - Run 3 of 3"});
  expectInOrder(k.resumed.run.search, {"      Well(2): 2       Well(3): 2 \n"
                                       "\n        ***** Well 2 Chosen *****\n"});
}

// Scores are stored as whole numbers. Ranked only once, the second iteration
// chooses from the stored scores: 1.4 beats 1.2 uninterrupted, but both come
// back as 1 and the earlier candidate wins the tie. The same three wells end
// in another order.
TEST(RestartCannotCarry, FractionsOfStoredScores) {
  const std::string settings = " 1 1 3 0 2.0 0.5 0 0 100.0 0 0 0 0";
  Control control;
  control.settings = settings;
  control.candidates =
      " 3 0\n 1 1 5 5 -100 -50 -400 5.0 1.0\n 1 1 2 2 -100 -50 -400 5.0 0.6\n"
      " 1 1 8 8 -100 -50 -400 5.0 1.4";
  control.particles = " 4 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 2.0 100\n 0 0 1 1.0 100";
  Control restart = control;
  restart.settings = restartOn(settings);
  const std::string rules = standIn({"5 5 1", "5 6 1", "2 2 1", "8 8 1"});

  const Resumed reference = runThrough(control.text(), rules);
  expectInOrder(reference.run.search,
                {"      Well(1): 2       Well(2): 1       Well(3): 1 \n",
                 "\n        ***** Well 1 Chosen *****\n", "\n <<<< Starting Well No.: 2 >>>>",
                 "\n        ***** Well 3 Chosen *****\n",
                 "\n\n\n ** Finished After 3 Wells\n   Well 1: (5,5,1)   Q = -100.000000"
                 "\n   Well 2: (8,8,1)   Q = -100.000000\n   Well 3: (2,2,1)   Q = -100.000000"});
  const KillAndResume k =
      killAndResume(control.text(), restart.text(), rules,
                    {"talvemod: Well: 2 - Stage 2 - Run 1 of 1", -1, "talvemod: Well: 3"});
  expectInOrder(k.resumed.run.search,
                {"\n        ***** Well 2 Chosen *****\n",
                 "\n\n\n ** Finished After 3 Wells\n   Well 1: (5,5,1)   Q = -100.000000"
                 "\n   Well 2: (2,2,1)   Q = -100.000000\n   Well 3: (8,8,1)   Q = -100.000000"});
  EXPECT_NE(k.resumed.run.search.find("      Well(2): 1       Well(3): 1 \n"), std::string::npos)
      << k.resumed.run.search;
}

// Whether the second-priority candidates were brought in is not in tv.rst.
// Resumed, they are brought in again when the first-priority ones are used
// up, and with all of them used the search ends as out of wells instead of
// out of second-priority wells.
TEST(RestartCannotCarry, SecondPriorityCandidatesBroughtIn) {
  const std::string settings = " 1 1 3 1 2.0 0.5 1 1 100.0 0 0 0 0";
  Control control;
  control.settings = settings;
  control.candidates = " 2 1\n 1 1 2 2 -100 -50 -100 5.0 1.0\n 1 1 8 8 -100 -50 -100 5.0 1.0";
  Control restart = control;
  restart.settings = restartOn(settings);
  const std::string rules = standIn({"2 2 1", "8 8 1", "5 5 1"});

  const Resumed reference = runThrough(control.text(), rules);
  expectInOrder(reference.run.search,
                {"\n\n *** Adding Priority 2 Wells ***\n\n", "\n        ***** Well 2 Chosen *****\n",
                 "\n <<<< Starting Well No.: 3 >>>>",
                 "\n\n *** Out of Priority 2 Wells - Stopping ***\n"});
  const KillAndResume k =
      killAndResume(control.text(), restart.text(), rules,
                    {"talvemod: Well: 3 - Locking Out Particles", -1, "mptalve: Well: 3"});
  EXPECT_EQ(k.resumed.run.exitCode, 3);
  expectInOrder(k.resumed.run.search,
                {"\n\n *** Adding Priority 2 Wells ***\n\n", "\n\n *** Out of Wells ***\n"});
  EXPECT_EQ(k.resumed.run.search.find("Out of Priority 2 Wells"), std::string::npos);
}

}  // namespace
