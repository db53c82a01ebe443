// Polishing: the rotation over the wells, the lowering and its reset, the
// limit of polishing iterations, judged with stand-in model programs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "optimizer/final/final_test_support.h"
#include "optimizer/final/polishing.h"

using namespace trialtest;
using namespace finaltest;

namespace {

struct WellSpec {
  int row;
  int column;
  double rate;
  double minRate;
};

// Single-layer wells in layer 1, no other or injection wells.
TalverinState polishState(const std::vector<WellSpec>& wells, double decrement, int maxRateRuns,
                          double requiredPercent) {
  TalverinState s;
  s.settings.wellFileName = "model.wel";
  s.settings.drawdownFileName = "model.ddn";
  s.settings.rateDecrement = decrement;
  s.settings.maxRateRuns = maxRateRuns;
  s.settings.requiredPercent = requiredPercent;
  s.settings.polishFlag = 1;
  s.grid.rows = 5;
  s.grid.columns = 5;
  s.grid.layers = 1;
  for (const WellSpec& w : wells) {
    WellSetEntry e = mode1Well(1, 1, w.row, w.column, {w.rate}, w.rate, 1, 1);
    e.minRate = w.minRate;
    s.wellSet.entries.push_back(e);
  }
  openReport(s);
  return s;
}

TEST(Polishing, Limit) {
  struct Case {
    int maxRateRuns;
    int wells;
    int limit;
  };
  const Case cases[] = {
      {5, 3, 100},  // ten times the runs times one less than the wells
      {5, 1, 0},    // one well: nothing to polish
      {0, 3, 0},
      {1, 2, 10},
      {INT_MAX, 1000, INT_MAX},  // held within int
  };
  for (const Case& c : cases) {
    EXPECT_EQ(polishingLimit(c.maxRateRuns, c.wells), c.limit) << c.maxRateRuns << " " << c.wells;
  }
}

TEST(Polishing, RestoredRate) {
  EXPECT_NEAR(restoredRate(-90.0, -100.0, 0.9), -100.0, 1e-12);
  EXPECT_EQ(restoredRate(-45.0, -50.0, 0.9), -45.0 * (1.0 / 0.9));  // the reciprocal, not a division
  // A decrement of 0 has no reciprocal: the rate before the lowering comes back
  // instead of a rate that is not a number.
  EXPECT_EQ(restoredRate(0.0, -100.0, 0.0), -100.0);
  EXPECT_EQ(restoredRate(-0.0, -100.0, 0.0), -100.0);
}

// Two wells: well 1 catches particle 1 (needs `need1`, after 10), well 2
// particle 2 (needs 40, after 30).
struct TableCase {
  const char* name;
  double need1;
  double requiredPercent;
  const char* report;
  double rate1;
  double rate2;
  int trials;
  // Of the design kept: the search's own (77, as set below) until a trial
  // meets the target; never a rejected trial's.
  double keptMaxTravelTime;
};

TEST(Polishing, Table) {
  const TableCase cases[] = {
      {"lowered, kept, then below the minimum", 80, 100,
       "\n\n ########## Final Polishing Step (50)##########\n"
       "\n Total Wells: 2  -  Polishing Simulation 1\n"
       "\n           ** Well 1 reduced to -90.000000 **"
       "\n ## Travel times: min = 10.000000   mean = 20.000000   max = 30.000000"
       "\n ## Greater than 100.000000 percent particles removed **"
       " ## All Particles Captured! tmax=30.000000 ##"
       "\n Total Wells: 2  -  Polishing Simulation 2\n"
       "\n           ** Well 2 reduced below minimum of -50.000000**"
       "\n Total Wells: 2  -  Polishing Simulation 3\n"
       "\n           ** Well 1 reduced below minimum of -85.000000**",
       -90.0, -50.0, 1, 30.0},
      {"a trial that misses the target resets the rate", 95, 100,
       "\n\n ########## Final Polishing Step (50)##########\n"
       "\n Total Wells: 2  -  Polishing Simulation 1\n"
       "\n           ** Well 1 reduced to -90.000000 **"
       "\n ## Travel times: min = 30.000000   mean = 50014.500000   max = 99999.000000"
       "\n ## Not All Particles Captured! 1 out of 2 Not Captured ##"
       " ## Not All Particles Captured! Rate reset tmax=99999.000000 ##"
       "\n Total Wells: 2  -  Polishing Simulation 2\n"
       "\n           ** Well 2 reduced below minimum of -50.000000**",
       -100.0, -50.0, 1, 77.0},
      {"all captured keeps the rate below a required percentage above 100", 80, 150,
       "\n\n ########## Final Polishing Step (50)##########\n"
       "\n Total Wells: 2  -  Polishing Simulation 1\n"
       "\n           ** Well 1 reduced to -90.000000 **"
       "\n ## Travel times: min = 10.000000   mean = 20.000000   max = 30.000000"
       "\n ## Not All Particles Captured! 0 out of 2 Not Captured ##"
       " ## All Particles Captured! tmax=30.000000 ##"
       "\n Total Wells: 2  -  Polishing Simulation 2\n"
       "\n           ** Well 2 reduced below minimum of -50.000000**"
       "\n Total Wells: 2  -  Polishing Simulation 3\n"
       "\n           ** Well 1 reduced below minimum of -85.000000**",
       -90.0, -50.0, 1, 30.0},
  };
  for (const TableCase& c : cases) {
    ScratchDir dir;
    installStandIns();
    TalverinState s =
        polishState({{2, 2, -100, -85}, {3, 4, -50, -50}}, 0.9, 5, c.requiredPercent);
    setParticles(s, {{2, 2, c.need1, 1, 1, 1, 10}, {3, 4, 40, 5, 5, 1, 30}});
    s.trialResult.maxTravelTime = 77.0;
    PolishEnding ending = PolishEnding::NoRuns;
    const std::string console = captureStdout([&] { ending = polishRates(s, 2, ModelPrograms{}); });
    EXPECT_EQ(ending, PolishEnding::Complete) << c.name;
    EXPECT_EQ(closeReport(s), c.report) << c.name;
    EXPECT_NEAR(s.wellSet.entries[0].rate, c.rate1, 1e-9) << c.name;
    EXPECT_NEAR(s.wellSet.entries[1].rate, c.rate2, 1e-9) << c.name;
    EXPECT_EQ(linesOf(readFileText("calls.log"), "talvemod"), c.trials) << c.name;
    EXPECT_EQ(console, "") << c.name;
    EXPECT_EQ(s.trialResult.maxTravelTime, c.keptMaxTravelTime) << c.name;
  }
}

TEST(Polishing, StatusFileAndQuietConsole) {
  ScratchDir dir;
  installStandIns();
  TalverinState s = polishState({{2, 2, -100, -85}, {3, 4, -50, -50}}, 0.9, 5, 100);
  s.settings.quietModels = 1;
  setParticles(s, {{2, 2, 80, 1, 1, 1, 10}, {3, 4, 40, 5, 5, 1, 30}});
  const std::string console = captureStdout([&] { polishRates(s, 2, ModelPrograms{}); });
  EXPECT_EQ(console,
            "Total Wells: 2 - Polishing Simulation 1\n"
            "Total Wells: 2 - Polishing Simulation 2\n"
            "Total Wells: 2 - Polishing Simulation 3\n");
  EXPECT_EQ(readFileText("MESSAGE.DAT"), "Total Wells: 2  -  Polishing Simulation 3\n");
  // The trial of iteration 1 held both wells, well 1 lowered.
  EXPECT_EQ(readFileText("seen_1.wel"),
            "         2\n         2\n"
            "         1         2         2     -90.0         0\n"
            "         1         3         4     -50.0         0\n");
  // The last iteration stopped at a minimum: its well file stays empty.
  EXPECT_EQ(readFileText("model.wel"), "");
}

TEST(Polishing, RotationSkipsADoneWellForTheLowestNotDone) {
  ScratchDir dir;
  installStandIns();
  // Decrement 0.5. Well 2 falls below its minimum at its first turn; wells 1
  // and 3 need nothing to keep their particle, so only their minima stop them.
  TalverinState s =
      polishState({{1, 1, -100, -20}, {2, 2, -100, -80}, {3, 3, -100, -30}}, 0.5, 5, 100);
  setParticles(s, {{1, 1, 1, 5, 5, 1, 10}});
  PolishEnding ending = PolishEnding::NoRuns;
  captureStdout([&] { ending = polishRates(s, 3, ModelPrograms{}); });
  EXPECT_EQ(ending, PolishEnding::Complete);
  const std::string report = closeReport(s);
  // Turns: 1 (-50), 2 (below), 3 (-50), 1 (-25), then 2 is done so 1 again
  // (below), and only then 3 (below).
  std::vector<std::string> turns;
  std::size_t begin = 0;
  while (begin < report.size()) {
    std::size_t end = report.find('\n', begin);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(begin, end - begin);
    if (line.find("** Well ") != std::string::npos) turns.push_back(line);
    begin = end + 1;
  }
  const std::vector<std::string> expected = {
      "           ** Well 1 reduced to -50.000000 **",
      "           ** Well 2 reduced below minimum of -80.000000**",
      "           ** Well 3 reduced to -50.000000 **",
      "           ** Well 1 reduced to -25.000000 **",
      "           ** Well 1 reduced below minimum of -20.000000**",
      "           ** Well 3 reduced below minimum of -30.000000**"};
  EXPECT_EQ(turns, expected);
  EXPECT_NE(report.find("Final Polishing Step (100)"), std::string::npos);
  EXPECT_NE(report.find("Polishing Simulation 6\n"), std::string::npos);
  EXPECT_EQ(report.find("Polishing Simulation 7"), std::string::npos);
  EXPECT_EQ(s.wellSet.entries[0].rate, -25.0);
  EXPECT_EQ(s.wellSet.entries[1].rate, -100.0);
  EXPECT_EQ(s.wellSet.entries[2].rate, -50.0);
  EXPECT_EQ(linesOf(readFileText("calls.log"), "talvemod"), 3);
}

TEST(Polishing, NoRunsWithOneWell) {
  ScratchDir dir;
  installStandIns();
  TalverinState s = polishState({{2, 2, -100, 0}}, 0.9, 5, 100);
  setParticles(s, {{2, 2, 1, 1, 1, 1, 10}});
  EXPECT_EQ(polishRates(s, 1, ModelPrograms{}), PolishEnding::NoRuns);
  EXPECT_EQ(closeReport(s), "\n\n ########## Final Polishing Step (0)##########\n");
  EXPECT_EQ(s.wellSet.entries[0].rate, -100.0);
  EXPECT_FALSE(fileExists("calls.log"));
  EXPECT_FALSE(fileExists("MESSAGE.DAT"));
}

TEST(Polishing, OutOfRunsAfterATrial) {
  ScratchDir dir;
  installStandIns();
  // Limit 10; decrement 0.99 never reaches the minima of 0.
  TalverinState s = polishState({{2, 2, -100, 0}, {3, 4, -50, 0}}, 0.99, 1, 100);
  setParticles(s, {{2, 2, 1, 1, 1, 1, 10}});
  EXPECT_EQ(polishRates(s, 2, ModelPrograms{}), PolishEnding::OutOfRuns);
  const std::string report = closeReport(s);
  const std::string last = "\n\n Ran out of polishing iterations";
  EXPECT_EQ(report.substr(report.size() - last.size()), last);
  EXPECT_EQ(linesOf(report, "Ran out"), 1);
  EXPECT_NE(report.find("Polishing Simulation 10\n"), std::string::npos);
  EXPECT_EQ(linesOf(readFileText("calls.log"), "talvemod"), 10);
  EXPECT_NEAR(s.wellSet.entries[0].rate, -100.0 * 0.99 * 0.99 * 0.99 * 0.99 * 0.99, 1e-9);
  EXPECT_NEAR(s.wellSet.entries[1].rate, -50.0 * 0.99 * 0.99 * 0.99 * 0.99 * 0.99, 1e-9);
}

TEST(Polishing, OutOfRunsAtAMinimumWritesNoRanOutLine) {
  ScratchDir dir;
  installStandIns();
  // Limit 10, turns alternate; well 2 halves 512, 256, 128, 64 and at its fifth
  // turn (iteration 10) 32 falls below its minimum of 40.
  TalverinState s = polishState({{2, 2, -1024, -1}, {3, 4, -1024, -40}}, 0.5, 1, 100);
  setParticles(s, {{2, 2, 1, 1, 1, 1, 10}});
  EXPECT_EQ(polishRates(s, 2, ModelPrograms{}), PolishEnding::OutOfRuns);
  const std::string report = closeReport(s);
  EXPECT_EQ(linesOf(report, "Ran out"), 0);
  const std::string tail = "\n Total Wells: 2  -  Polishing Simulation 10\n"
                           "\n           ** Well 2 reduced below minimum of -40.000000**";
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  EXPECT_EQ(readFileText("model.wel"), "");
  EXPECT_EQ(linesOf(readFileText("calls.log"), "talvemod"), 9);
  EXPECT_EQ(s.wellSet.entries[0].rate, -32.0);
  EXPECT_EQ(s.wellSet.entries[1].rate, -64.0);
}

}  // namespace
