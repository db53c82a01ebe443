// The final stage end to end with stand-in model programs: polishing then the
// polished final (form A), the plain final (form B), the pattern final (form
// C), and the polishing endings that still leave the design they reached.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "optimizer/final/final_stage.h"
#include "optimizer/final/final_test_support.h"
#include "optimizer/outputs/output_test_support.h"

using namespace trialtest;
using namespace finaltest;
using outputtest::decodeRecords;
using outputtest::DecodedRecord;

namespace {

// Grid 4 x 5 x 3. Well 1 screens layers 1-2 at (2,2), well 2 layer 3 at
// (3,4); one injection well takes half of zone 1; one other well. Particles:
// 1 and 3 start in (1,1) of layer 1 and reach well 1 (needing 80 and 1, after
// 10 and 20); 2 starts in (4,5) of layer 3 and reaches well 2 (needing 40,
// after 30); 4 (weight 0) in (2,3) of layer 2 and 5 in (3,1) of layer 3 are
// never caught. Required: 75 percent of the weight 4.
TalverinState finalState(int polishFlag) {
  TalverinState s;
  s.settings.formatLevel = 26;
  s.settings.mode = 1;
  s.settings.polishFlag = polishFlag;
  s.settings.maxRateRuns = 5;
  s.settings.rateDecrement = 0.9;
  s.settings.requiredPercent = 75.0;
  s.settings.reinject = 1;
  s.settings.mapSymbolSize = 2.0;
  s.settings.wellFileName = "model.wel";
  s.settings.drawdownFileName = "model.ddn";
  s.grid.rows = 4;
  s.grid.columns = 5;
  s.grid.layers = 3;
  s.grid.dryCellValue = -999.0;
  s.captureStatusGrid.assign(20, 0.0f);
  s.travelTimeGrid.assign(20, 0.0);
  s.wellSet.entries = {mode1Well(1, 2, 2, 2, {-60, -40}, -100, 1, 3),
                       mode1Well(3, 3, 3, 4, {-50}, -50, 1, 3)};
  s.wellSet.entries[0].minRate = -85.0;
  s.wellSet.entries[1].minRate = -45.0;
  s.otherWells = {OtherWell{2, 4, 5, -12.34}};
  s.injectionWells = {InjectionWell{1, 1, 1, 0.0, 0.5, 1}};
  setParticles(s, {{2, 2, 80, 1, 1, 1, 10, 1, 10, 20},
                   {3, 4, 40, 4, 5, 3, 30, 1, 30, 40},
                   {2, 2, 1, 1, 1, 1, 20, 1, 50, 60},
                   {2, 2, 1e9, 2, 3, 2, 0, 0, 70, 80},
                   {3, 4, 1e9, 3, 1, 3, 0, 1, 90, 100}});
  s.percentileIndex = {0, 0, 1, 2, 3, 4, 4};  // 5 particles x q, truncated
  s.iterationTotalRate = -150.0;              // as the search's last iteration left it
  openReport(s);
  return s;
}

int runFinal(TalverinState& s, int wells, std::string& console) {
  int status = -1;
  console = captureStdout([&] { status = runMode1Final(s, wells, ModelPrograms{}); });
  return status;
}

std::string reportTail(const std::string& report, const char* from) {
  const std::size_t at = report.find(from);
  return at == std::string::npos ? std::string("<missing>") : report.substr(at);
}

// Cells (row, column) as 0-based indexes of a 4 x 5 layer.
constexpr std::size_t cell(int row, int column) {
  return static_cast<std::size_t>((row - 1) * 5 + (column - 1));
}

// The travel times the stand-in leaves when both wells catch their particles.
void expectTravelTimes(float fill) {
  const std::string bytes = readFileText("ttime.ddn");
  ASSERT_EQ(bytes.size(), 3u * (44 + 4 * 20));
  const std::vector<DecodedRecord> records = decodeRecords(bytes, 4, 5);
  std::vector<std::vector<float>> expected(3, std::vector<float>(20, fill));
  expected[0][cell(1, 1)] = 20.0f;  // particle 3 started there after particle 1
  expected[1][cell(2, 3)] = 99999.0f;
  expected[2][cell(4, 5)] = 30.0f;
  expected[2][cell(3, 1)] = 99999.0f;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(records[k].label, "TRAVEL TIME     ");
    EXPECT_EQ(records[k].layer, static_cast<int>(k) + 1);
    EXPECT_EQ(records[k].values, expected[k]) << "layer " << k + 1;
  }
}

const char kPlainListing[] =
    "         4\n         4\n"
    "         1         2         2     -60.0         0\n"
    "         2         2         2     -40.0         0\n"
    "         3         3         4     -50.0         0\n"
    "         1         1         1   75.0000         0\n";

TEST(FinalStage, PlainFinalAfterTheSearch) {
  ScratchDir dir;
  installStandIns();
  TalverinState s = finalState(0);
  s.settings.quietModels = 1;
  std::string console;
  EXPECT_EQ(runFinal(s, 2, console), 0);
  EXPECT_EQ(console, "Final Simulation\n");
  EXPECT_EQ(readFileText("talve.wel"), kPlainListing);  // no other wells
  EXPECT_EQ(readFileText("seen_1.wel"),
            "         5\n         5\n"
            "         1         2         2     -60.0         0\n"
            "         2         2         2     -40.0         0\n"
            "         3         3         4     -50.0         0\n"
            "         1         1         1   75.0000         0\n"
            "         2         4         5  -12.3400         0\n");
  EXPECT_EQ(readFileText("MESSAGE.DAT"), "Final Simulation\n");
  EXPECT_EQ(readFileText("calls.log"), "talvemod\nmptalve\n");
  expectTravelTimes(-999.0f);
  // Nothing of the polished form.
  EXPECT_FALSE(fileExists("Final_layer1.map"));
  EXPECT_FALSE(fileExists("FinalTV.hds"));
  EXPECT_EQ(readFileText("model.hds"), "heads 1");
  EXPECT_FALSE(fileExists("TVSummary.plt"));
  EXPECT_TRUE(static_cast<bool>(s.reportFile));  // the report stays open
  EXPECT_EQ(closeReport(s), "");
}

TEST(FinalStage, PolishedFinal) {
  ScratchDir dir;
  installStandIns();
  writeFileText("TVSummary.plt", "rows of the search\n");
  TalverinState s = finalState(1);
  std::string console;
  EXPECT_EQ(runFinal(s, 2, console), 0);

  // Polishing: well 1 to -90 (kept), well 2 to -45 (equal to its minimum:
  // tried, kept), then both below their minima. Two trials, then the final run.
  EXPECT_EQ(readFileText("calls.log"), "talvemod\nmptalve\ntalvemod\nmptalve\ntalvemod\nmptalve\n");
  EXPECT_FALSE(static_cast<bool>(s.reportFile));  // closed before the final run
  const std::string report = readFileText("report.out");
  EXPECT_NE(report.find("Final Polishing Step (50)"), std::string::npos);
  EXPECT_EQ(reportTail(report, "\n\n ########## Done"),
            "\n\n ########## Done with Polishing Step ##########"
            "\n\n ** Final Pumping Rates for 2 Wells"
            "\n   Well 1: (2,2,1)   Q = -90.000000"
            "\n   Well 2: (3,4,3)   Q = -45.000000"
            "\n ***** Maximum travel time = 99999.000000");
  EXPECT_EQ(console,
            "\n\n ** Final Pumping Rates for 2 Wells"
            "\n   Well 1: (2,2,1)   Q = -90.000000"
            "\n   Well 2: (3,4,3)   Q = -45.000000"
            "\n ***** Maximum travel time = 99999.000000");

  EXPECT_EQ(readFileText("talve.wel"),
            "         4\n         4\n"
            "         1         2         2     -54.0         0\n"
            "         2         2         2     -36.0         0\n"
            "         3         3         4     -45.0         0\n"
            "         1         1         1   67.5000         0\n");
  EXPECT_EQ(readFileText("seen_3.wel"),
            "         5\n         5\n"
            "         1         2         2     -54.0         0\n"
            "         2         2         2     -36.0         0\n"
            "         3         3         4     -45.0         0\n"
            "         1         1         1   67.5000         0\n"
            "         2         4         5  -12.3400         0\n");
  EXPECT_EQ(readFileText("MESSAGE.DAT"), "Final Simulation\n");
  expectTravelTimes(-1.0f);

  EXPECT_EQ(readFileText("Final_layer1.map"),
            "  0  2\n"
            "  9.500000  19.000000  0.0  2.000000  2\n#\n"
            "  49.500000  59.000000  0.0  2.000000  2\n#\n");
  EXPECT_EQ(readFileText("Final_layer2.map"),  // weight 0: never counts as missed
            "  0  1\n  69.500000  79.000000  0.0  2.000000  2\n#\n");
  EXPECT_EQ(readFileText("Final_layer3.map"),
            "  0  2\n"
            "  29.500000  39.000000  0.0  2.000000  2\n#\n"
            "  89.500000  99.000000  0.0  2.000000  4\nO\n");
  EXPECT_FALSE(fileExists("CaptureIteration1.hds"));

  EXPECT_EQ(readFileText("FinalTV.hds"), "heads 3");
  EXPECT_EQ(readFileText("FinalTV.ddn"), "drawdown 3");
  EXPECT_FALSE(fileExists("model.hds"));
  EXPECT_FALSE(fileExists("model.ddn"));

  // The search's total rate, not the polished one; sorted final travel times
  // 10, 20, 30, 99999, 99999 at positions 0, 0, 1, 2, 3, 4, 4.
  EXPECT_EQ(readFileText("TVSummary.plt"),
            "rows of the search\n"
            "2,-150.000000,3,10.000000,10.000000,20.000000,30.000000,99999.000000,"
            "99999.000000,99999.000000\n");
}

TEST(FinalStage, OneWellDesignStillGetsItsPolishedFinal) {
  ScratchDir dir;
  installStandIns();
  TalverinState s = finalState(1);
  s.trialResult.maxTravelTime = 123.0;  // the search's last run
  s.iterationTotalRate = -100.0;
  std::string console;
  EXPECT_EQ(runFinal(s, 1, console), 0);
  EXPECT_EQ(readFileText("calls.log"), "talvemod\nmptalve\n");  // the final run only
  EXPECT_EQ(readFileText("report.out"),
            "\n\n ########## Final Polishing Step (0)##########\n"
            "\n\n ########## Done with Polishing Step ##########"
            "\n\n ** Final Pumping Rates for 1 Wells"
            "\n   Well 1: (2,2,1)   Q = -100.000000"
            "\n ***** Maximum travel time = 123.000000");
  EXPECT_EQ(readFileText("talve.wel"),
            "         3\n         3\n"
            "         1         2         2     -60.0         0\n"
            "         2         2         2     -40.0         0\n"
            "         1         1         1   50.0000         0\n");
  EXPECT_EQ(readFileText("ttime.ddn").size(), 3u * (44 + 4 * 20));
  EXPECT_TRUE(fileExists("Final_layer3.map"));
  EXPECT_EQ(readFileText("FinalTV.hds"), "heads 1");
  // Particles 1 and 3 caught; 2 and 5 missed: 2 of 4.
  EXPECT_EQ(readFileText("TVSummary.plt").substr(0, 17), "1,-100.000000,2,1");
}

TEST(FinalStage, PolishingOutOfRunsStillGetsItsPolishedFinal) {
  ScratchDir dir;
  installStandIns();
  TalverinState s = finalState(1);
  s.settings.maxRateRuns = 1;  // limit 10
  s.settings.rateDecrement = 0.99;
  s.wellSet.entries[0].minRate = 0.0;
  s.wellSet.entries[1].minRate = 0.0;
  std::string console;
  EXPECT_EQ(runFinal(s, 2, console), 0);
  EXPECT_EQ(linesOf(readFileText("calls.log"), "talvemod"), 11);  // 10 polishing runs, the final
  const std::string report = readFileText("report.out");
  EXPECT_NE(report.find("Polishing Simulation 10\n"),
            std::string::npos);
  EXPECT_NE(report.find("\n\n Ran out of polishing iterations"
                        "\n\n ########## Done with Polishing Step ##########"),
            std::string::npos);
  // Five lowerings each: -100 x 0.99^5 = -95.099005 (layers -57.0594 and
  // -38.0396) and -50 x 0.99^5 = -47.549502; injection half of 142.648507.
  EXPECT_EQ(readFileText("talve.wel"),
            "         4\n         4\n"
            "         1         2         2     -57.1         0\n"
            "         2         2         2     -38.0         0\n"
            "         3         3         4     -47.5         0\n"
            "         1         1         1   71.3243         0\n");
  expectTravelTimes(-1.0f);
  EXPECT_TRUE(fileExists("FinalTV.ddn"));
}

// A final run whose endpoint file stays short in every attempt is a failed
// trial: no outputs of the final design, talve.wel removed, status 4.
TEST(FinalStage, PolishedFinalWithAShortEndpointFile) {
  ScratchDir dir;
  installStandIns();
  writeFileText("limit", "4\n");  // the record of particle 5 is missing
  writeFileText("TVSummary.plt", "rows of the search\n");
  writeFileText("talverin.out", "report of the search\n");  // closed before the final run
  TalverinState s = finalState(1);
  const ChildResult child = runInChild([&] { std::exit(runMode1Final(s, 1, ModelPrograms{})); });
  EXPECT_EQ(child.exitCode, 4);
  const std::string message =
      "\n ** ERROR ** The final run failed in all 3 attempts: the endpoint file holds 4 of 5 "
      "particles\n";
  EXPECT_NE(child.console.find(message), std::string::npos) << child.console;
  // The report was closed: the retries and the stop are added at its end.
  const std::string retry =
      "\n ** The final run failed: the endpoint file holds 4 of 5 particles; running it again "
      "(retry ";
  EXPECT_EQ(readFileText("talverin.out"),
            "report of the search\n" + retry + "1 of 2)" + retry + "2 of 2)" +
                message.substr(0, message.size() - 1) +
                "\n ** The run stops; tv.rst holds the search as it stood after its last "
                "completed iteration\n");
  EXPECT_EQ(child.console.find("only 4 of 5 particle records"), std::string::npos);
  EXPECT_FALSE(fileExists("Final_layer3.map"));
  EXPECT_FALSE(fileExists("ttime.ddn"));
  EXPECT_FALSE(fileExists("talve.wel"));
  EXPECT_EQ(readFileText("TVSummary.plt"), "rows of the search\n");
}

TEST(FinalStage, TravelTimeFileThatCannotBeOpenedEndsThePolishedFinal) {
  ScratchDir dir;
  installStandIns();
  writeFileText("TVSummary.plt", "rows of the search\n");
  ::mkdir("ttime.ddn", 0755);
  TalverinState s = finalState(1);
  std::string console;
  EXPECT_EQ(runFinal(s, 2, console), 5);
  const std::string message = "\n ** ERROR ** Unable to Open Travel Time file";
  ASSERT_GE(console.size(), message.size());
  EXPECT_EQ(console.substr(console.size() - message.size()), message);
  EXPECT_FALSE(fileExists("Final_layer1.map"));
  EXPECT_FALSE(fileExists("FinalTV.hds"));
  EXPECT_TRUE(fileExists("model.hds"));
  EXPECT_EQ(readFileText("TVSummary.plt"), "rows of the search\n");
  EXPECT_TRUE(fileExists("talve.wel"));
}

TEST(FinalStage, PatternFinal) {
  ScratchDir dir;
  installStandIns();
  TalverinState s = finalState(0);
  s.settings.mode = 2;
  s.settings.reinject = 0;
  s.injectionWells.clear();
  WellSetEntry e;
  e.topLayer = 1;
  e.row = 2;
  e.column = 2;
  e.rate = -100.0;
  WellSetEntry f = e;
  f.topLayer = 3;
  f.row = 3;
  f.column = 4;
  f.rate = -50.0;
  WellSetEntry g = e;
  g.row = 4;
  g.column = 1;
  g.rate = -30.0;
  s.wellSet.entries = {e, f, g, WellSetEntry{}};
  int status = -1;
  const std::string console =
      captureStdout([&] { status = runMode2Final(s, 3, 1, ModelPrograms{}); });
  EXPECT_EQ(status, 0);
  const char* closing =
      " ** Finished After 2 Wells"
      "\n   Well 1: (2,2,1)   Q = -100.000000"
      "\n   Well 2: (3,4,3)   Q = -50.000000"
      "\n   Well 3: (4,1,1)   Q = -30.000000";
  EXPECT_EQ(console, std::string("\n\n") + closing);
  EXPECT_EQ(closeReport(s), std::string("\n\n\n") + closing);
  EXPECT_EQ(readFileText("talve.wel"),
            "         3\n         3\n"
            "         1         2         2    -100.0         0\n"
            "         3         3         4     -50.0         0\n"
            "         1         4         1     -30.0         0\n");
  EXPECT_EQ(readFileText("model.wel"),
            "         4\n         4\n"
            "         1         2         2    -100.0         0\n"
            "         3         3         4     -50.0         0\n"
            "         1         4         1     -30.0         0\n"
            "         2         4         5  -12.3400         0\n");
  EXPECT_EQ(readFileText("MESSAGE.DAT"), "Final Simulation\n");
  expectTravelTimes(-999.0f);
  EXPECT_FALSE(fileExists("Final_layer1.map"));
  EXPECT_FALSE(fileExists("TVSummary.plt"));
}

}  // namespace
