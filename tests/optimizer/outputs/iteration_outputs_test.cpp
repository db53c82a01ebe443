// Iteration outputs of both modes: capture maps, the capture-status file, the
// head and drawdown copies, TVSummary.plt and the TalveSummary.out block, and
// the head-file name rule. Expected texts are written out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "optimizer/outputs/capture_map.h"
#include "optimizer/outputs/iteration_outputs.h"
#include "optimizer/outputs/model_output_copies.h"
#include "optimizer/outputs/output_test_support.h"
#include "optimizer/trial/trial_test_support.h"

using namespace trialtest;
using outputtest::decodeRecords;
using outputtest::DecodedRecord;

namespace {

// Starts from particle(1.0, 1000.0) and overrides only the position, start cell, layer, satisfied
// flag and last travel time. A row and column of 0 give a particle with no start cell, which the
// capture-status tests rely on.
Particle placed(double x, double y, int row, int column, int layer, int satisfied,
                double lastTravelTime) {
  Particle p = particle(1.0, 1000.0);
  p.x = x;
  p.y = y;
  p.row = row;
  p.column = column;
  p.layer = layer;
  p.satisfied = satisfied;
  p.lastTravelTime = lastTravelTime;
  return p;
}

// Grid of 2 rows, 3 columns, 3 layers. Four particles of weight 1, two of
// them counted as not captured: layer 1 holds the 100/200 particle and a
// later one in the same cell; layer 2 none; layer 3 one inside the grid and
// one without a start cell.
TalverinState outputState(int formatLevel) {
  TalverinState s;
  s.settings.formatLevel = formatLevel;
  // The symbol size shows up as the 4.000000 field of every map entry.
  s.settings.mapSymbolSize = 4.0;
  s.settings.drawdownFileName = "model.ddn";
  s.grid.rows = 2;
  s.grid.columns = 3;
  s.grid.layers = 3;
  // Sized 6 = rows x columns, one layer's cells, not rows x columns x layers.
  s.captureStatusGrid.assign(6, 0.0f);
  s.travelTimeGrid.assign(6, 0.0);
  s.particles = {placed(100, 200, 1, 2, 1, 1, 30), placed(50.5, 10.25, 2, 3, 3, 0, 10),
                 placed(7, 8, 1, 2, 1, 0, 20), placed(0, 0, 0, 0, 3, 1, 40)};
  setTotals(s);
  s.percentileIndex = {0, 0, 1, 2, 3, 3, 3};  // 4 particles x q, truncated
  // With four particles of weight 1 this gives the "captured 2 out of 4" of the plot rows and
  // summary lines: 4 - 2 = 2.
  s.trialResult.notCapturedWeight = 2.0;
  // The summary shows these wells as (5,5,1-2) with Q = -100 (-60 and -40 added) and (2,1,3-3)
  // with Q = -50. Iteration index 0 lists only the first, index 1 both, for totals of -100 and
  // -150.
  s.wellSet.entries = {mode1Well(1, 2, 5, 5, {-60, -40}, -100, 1, 3),
                       mode1Well(3, 3, 2, 1, {-50}, -50, 1, 3)};
  s.wellSet.entries[0].capturedCount = 3;
  s.wellSet.entries[1].capturedCount = 0;
  // Kept open so that several iterations append to one summary; closeSummary closes it before
  // reading the text back.
  s.summaryFile = FileHandle("TalveSummary.out", "w");
  return s;
}

// Stands in for the model run's head and drawdown files; model.hds is the name headFileName
// derives from model.ddn.
void writeModelOutputs(const std::string& head, const std::string& drawdown) {
  writeFileText("model.hds", head);
  writeFileText("model.ddn", drawdown);
}

std::string closeSummary(TalverinState& s) {
  s.summaryFile.close();
  return readFileText("TalveSummary.out");
}

// Map layout: a line with 0 and the layer's particle count, then for each particle its x less 1
// and y less 2 (100,200 -> 99,198; 7,8 -> 6,6), 0.0, the symbol size, and a code with its symbol
// line: 2 and # for a satisfied particle, 4 and O otherwise.
const char kLayer1Map[] =
    "  0  2\n"
    "  99.000000  198.000000  0.0  4.000000  2\n#\n"
    "  6.000000  6.000000  0.0  4.000000  4\nO\n";
// Particle order is kept, and the particle without a start cell still appears, at 0 - 1 and 0 - 2.
const char kLayer3Map[] =
    "  0  2\n"
    "  49.500000  8.250000  0.0  4.000000  4\nO\n"
    "  -1.000000  -2.000000  0.0  4.000000  2\n#\n";
const char kMode1Header[] =
    "Number of Wells,Total Q,Particles Captured Out of 4,TimePercentile1,TimePercentile5,"
    "TimePercentile25,TimePercentile50,TimePercentile75,TimePercentile95,TimePercentile99\n";
// Sorted travel times 10, 20, 30, 40 at positions 0, 0, 1, 2, 3, 3, 3.
const char kPercentiles[] =
    "10.000000,10.000000,20.000000,30.000000,40.000000,40.000000,40.000000\n";

TEST(IterationOutputsMode1, FirstIterationFromAnEmptySet) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  writeModelOutputs("heads of iteration 1", "drawdown of iteration 1");
  // A copy left from before must be overwritten by the new head copy.
  writeFileText("Iteration1.hds", "stale copy");
  s.wellSet.entries[0].capturedCount = 3;
  writeIterationOutputsMode1(s, 0);

  EXPECT_EQ(readFileText("Iteration1_layer1.map"), kLayer1Map);
  EXPECT_EQ(readFileText("Iteration1_layer2.map"), "  0  0\n");
  EXPECT_EQ(readFileText("Iteration1_layer3.map"), kLayer3Map);

  EXPECT_EQ(readFileText("Iteration1.hds"), "heads of iteration 1");
  EXPECT_EQ(readFileText("Iteration1.ddn"), "drawdown of iteration 1");
  // The copies replace the model files: neither remains under its own name afterwards.
  EXPECT_FALSE(fileExists("model.hds"));
  EXPECT_FALSE(fileExists("model.ddn"));

  EXPECT_EQ(readFileText("TVSummary.plt"),
            std::string(kMode1Header) + "1,-100.000000,2," + kPercentiles);
  EXPECT_EQ(closeSummary(s),
            "\n 1 Wells with total pumping of -100.000000 captured 2 out of 4 particles"
            "\n   Well 1 (5,5,1-2)   Q = -100.000000   Particles Captured = 3");
  EXPECT_DOUBLE_EQ(s.iterationTotalRate, -100.0);
}

TEST(IterationOutputsMode1, CaptureStatusFileOfLevel26) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  writeIterationOutputsMode1(s, 0);
  const std::string bytes = readFileText("CaptureIteration1.hds");
  // Three layers, each one 44-byte header plus 6 floats: 3 x 68 = 204 bytes.
  ASSERT_EQ(bytes.size(), 3u * (44 + 4 * 6));
  const std::vector<DecodedRecord> records = decodeRecords(bytes, 2, 3);
  ASSERT_EQ(records.size(), 3u);
  // Layer 1: the later particle in cell (1,2) is not satisfied; layer 3: the
  // particle in (2,3) is not satisfied, the one without a start cell marks nothing.
  const std::vector<std::vector<float>> expected = {
      {0, 10, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 10}};
  // Cell index is (row - 1) x columns + (column - 1), so (1,2) -> 1 and (2,3) -> 5. The later,
  // unsatisfied particle in (1,2) overwrites the earlier satisfied one, leaving 10.
  for (int k = 0; k < 3; ++k) {
    const DecodedRecord& r = records[static_cast<std::size_t>(k)];
    EXPECT_EQ(r.timeStep, 1);
    EXPECT_EQ(r.stressPeriod, 1);
    EXPECT_EQ(r.periodTime, 1.0f);
    EXPECT_EQ(r.totalTime, 1.0f);
    EXPECT_EQ(r.label, "CAPTURE STATUS  ");
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.layer, k + 1);
    EXPECT_EQ(r.values, expected[static_cast<std::size_t>(k)]) << "layer " << k + 1;
  }
}

TEST(IterationOutputsMode1, SatisfiedParticleMarksFive) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  s.particles[2].layer = 2;  // the 100/200 particle alone decides cell (1,2) of layer 1
  writeIterationOutputsMode1(s, 0);
  const std::vector<DecodedRecord> records =
      decodeRecords(readFileText("CaptureIteration1.hds"), 2, 3);
  ASSERT_EQ(records.size(), 3u);
  // The satisfied particle alone marks 5 at index 1, and the moved unsatisfied one marks 10 in
  // layer 2.
  EXPECT_EQ(records[0].values, (std::vector<float>{0, 5, 0, 0, 0, 0}));
  EXPECT_EQ(records[1].values, (std::vector<float>{0, 10, 0, 0, 0, 0}));
}

TEST(IterationOutputsMode1, BelowLevel26NoCaptureStatusFile) {
  ScratchDir dir;
  // At level 25 the maps keep their full layout, but no capture-status file is written.
  TalverinState s = outputState(25);
  writeIterationOutputsMode1(s, 0);
  EXPECT_FALSE(fileExists("CaptureIteration1.hds"));
  EXPECT_EQ(readFileText("Iteration1_layer1.map"), kLayer1Map);
  EXPECT_EQ(readFileText("Iteration1_layer2.map"), "  0  0\n");
}

TEST(IterationOutputsMode1, LaterIterationsAppendTheirRow) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  writeIterationOutputsMode1(s, 0);
  writeModelOutputs("heads 2", "drawdown 2");
  // One less uncaptured weight: the second row reads 3 captured, while the summary's first block
  // keeps its earlier 2.
  s.trialResult.notCapturedWeight = 1.0;
  writeIterationOutputsMode1(s, 1);
  // The first column is iteration index + 1, and the second row's total adds the second well: -100
  // + -50 = -150.
  EXPECT_EQ(readFileText("TVSummary.plt"), std::string(kMode1Header) + "1,-100.000000,2," +
                                               kPercentiles + "2,-150.000000,3," + kPercentiles);
  EXPECT_EQ(readFileText("Iteration2.hds"), "heads 2");
  EXPECT_TRUE(fileExists("CaptureIteration2.hds"));
  EXPECT_TRUE(fileExists("Iteration2_layer3.map"));
  EXPECT_DOUBLE_EQ(s.iterationTotalRate, -150.0);
  EXPECT_EQ(closeSummary(s),
            "\n 1 Wells with total pumping of -100.000000 captured 2 out of 4 particles"
            "\n   Well 1 (5,5,1-2)   Q = -100.000000   Particles Captured = 3"
            "\n 2 Wells with total pumping of -150.000000 captured 3 out of 4 particles"
            "\n   Well 1 (5,5,1-2)   Q = -100.000000   Particles Captured = 3"
            "\n   Well 2 (2,1,3-3)   Q = -50.000000   Particles Captured = 0");
}

TEST(IterationOutputsMode1, SearchStartingFromGivenWellsAppendsWithoutHeader) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  writeFileText("TVSummary.plt", "an earlier run\n");
  // Index 1 with a plot file already present appends just its row, keeping the earlier content and
  // adding no header.
  writeIterationOutputsMode1(s, 1);
  EXPECT_EQ(readFileText("TVSummary.plt"),
            std::string("an earlier run\n") + "2,-150.000000,2," + kPercentiles);
}

TEST(IterationOutputsMode1, MapThatCannotBeCreatedSkipsItsLayer) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  ::mkdir("Iteration1_layer2.map", 0755);
  // A directory under the map's name makes its open fail. The failure is reported, the layer gets
  // no capture-status record, and layer 3 is still written.
  const std::string console = captureStdout([&] { writeIterationOutputsMode1(s, 0); });
  EXPECT_EQ(console, "\n Unable to open map file : Iteration1_layer2.map\n");
  const std::vector<DecodedRecord> records =
      decodeRecords(readFileText("CaptureIteration1.hds"), 2, 3);
  ASSERT_EQ(records.size(), 2u);  // the skipped layer has no capture-status record
  EXPECT_EQ(records[0].layer, 1);
  EXPECT_EQ(records[1].layer, 3);
  EXPECT_EQ(readFileText("Iteration1_layer3.map"), kLayer3Map);
}

TEST(IterationOutputsMode1, SummaryPlotThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  ::mkdir("TVSummary.plt", 0755);
  // The plot's open failure is reported, yet the summary block is still written in full.
  const std::string console = captureStdout([&] { writeIterationOutputsMode1(s, 1); });
  EXPECT_EQ(console, "\n Unable to open summary plot file : TVSummary.plt\n");
  EXPECT_EQ(closeSummary(s),
            "\n 2 Wells with total pumping of -150.000000 captured 2 out of 4 particles"
            "\n   Well 1 (5,5,1-2)   Q = -100.000000   Particles Captured = 3"
            "\n   Well 2 (2,1,3-3)   Q = -50.000000   Particles Captured = 0");
}

TEST(IterationOutputsMode1, MissingModelFilesLeaveNoCopy) {
  ScratchDir dir;
  TalverinState s = outputState(26);
  // No model files exist here, so no copies appear and no error is raised; the plot is still
  // written.
  writeIterationOutputsMode1(s, 0);
  EXPECT_FALSE(fileExists("Iteration1.hds"));
  EXPECT_FALSE(fileExists("Iteration1.ddn"));
  EXPECT_TRUE(fileExists("TVSummary.plt"));
}

TalverinState mode2State() {
  TalverinState s = outputState(26);
  WellSetEntry a;
  a.topLayer = 2;
  a.row = 3;
  a.column = 4;
  a.rate = -200.0;
  a.capturedCount = 1;
  WellSetEntry b = a;
  b.column = 6;
  b.rate = -100.0;
  b.capturedCount = 0;
  // The summary lists two wells as (row,column,top layer), matching the count of 2 passed below;
  // the default third entry does not appear.
  s.wellSet.entries = {a, b, WellSetEntry{}};
  return s;
}

TEST(IterationOutputsMode2, MapsRowsAndSummaryBlock) {
  ScratchDir dir;
  TalverinState s = mode2State();
  writeModelOutputs("mode 2 heads", "mode 2 drawdown");
  // After the iteration index come the summary's well count (2), the total pumping (-300) and the
  // plot's injection column (50). The plot's first column is still index + 1, not the well count.
  writeIterationOutputsMode2(s, 0, 2, -300.0, 50.0);

  // The first line has no line break: the first particle runs on after it.
  EXPECT_EQ(readFileText("Iteration1_layer1.map"),
            "  0  2"
            "  99.000000  198.000000  0.0  4.000000  2\n#\n"
            "  6.000000  6.000000  0.0  4.000000  4\nO\n");
  EXPECT_EQ(readFileText("Iteration1_layer2.map"), "  0  0");
  // Mode 2 writes no capture-status file, even at level 26.
  EXPECT_FALSE(fileExists("CaptureIteration1.hds"));
  EXPECT_EQ(readFileText("Iteration1.hds"), "mode 2 heads");
  EXPECT_EQ(readFileText("Iteration1.ddn"), "mode 2 drawdown");

  // With nothing left uncaptured, the second row and the second block read 4 out of 4.
  s.trialResult.notCapturedWeight = 0.0;
  writeIterationOutputsMode2(s, 1, 2, -450.0, 0.0);
  EXPECT_EQ(readFileText("TVSummary.plt"),
            "Number of Wells,Total Q,Total Injection,Particles Captured Out of 4\n"
            "1,-300.000000,50.000000,2\n"
            "2,-450.000000,0.000000,4\n");
  EXPECT_EQ(closeSummary(s),
            "\n 2 Wells with total pumping of -300.000000 captured 2 out of 4 particles"
            "\n   Well 1 (3,4,2)   Q = -200.000000   Particles Captured = 1"
            "\n   Well 2 (3,6,2)   Q = -100.000000   Particles Captured = 0"
            "\n 2 Wells with total pumping of -450.000000 captured 4 out of 4 particles"
            "\n   Well 1 (3,4,2)   Q = -200.000000   Particles Captured = 1"
            "\n   Well 2 (3,6,2)   Q = -100.000000   Particles Captured = 0");
  EXPECT_TRUE(fileExists("Iteration2_layer3.map"));
}

TEST(IterationOutputsMode2, MapThatCannotBeCreatedIsSkippedSilently) {
  ScratchDir dir;
  TalverinState s = mode2State();
  ::mkdir("Iteration1_layer1.map", 0755);
  const std::string console = captureStdout([&] { writeIterationOutputsMode2(s, 0, 2, -1, 0); });
  // Unlike mode 1, a map that cannot be opened prints nothing, and the remaining layers are still
  // written.
  EXPECT_EQ(console, "");
  EXPECT_EQ(readFileText("Iteration1_layer2.map"), "  0  0");
}

TEST(CaptureMap, FinalMapsHaveTheMode1Layout) {
  ScratchDir dir;
  TalverinState s = outputState(21);
  // EndsLine gives the mode 1 layout at format level 21 as well. A directory at the target path
  // makes the call return false.
  ASSERT_TRUE(writeCaptureMap(s, "Final_layer1.map", 1, MapHeader::EndsLine));
  EXPECT_EQ(readFileText("Final_layer1.map"), kLayer1Map);
  ::mkdir("blocked.map", 0755);
  EXPECT_FALSE(writeCaptureMap(s, "blocked.map", 1, MapHeader::EndsLine));
}

TEST(HeadFileName, Rule) {
  struct Case {
    const char* drawdown;
    const char* head;
  };
  const Case cases[] = {
      {"model.ddn", "model.hds"},
      {"run.dd", "run.hds"},          // fewer than three characters after the dot
      {"run.d", "run.hds"},
      {"model", "modelhds"},          // no ".d": appended
      {"model.out", "model.outhds"},  // a dot not followed by d does not count
      {"site.v2.ddn", "site.v2.hds"},
      {"a.dat.ddn", "a.hds.ddn"},     // the first ".d" only; the rest stays
      {"model.ddnx", "model.hdsx"},
      {"MODEL.DDN", "MODEL.DDNhds"},  // the letter d in lower case only
  };
  // Together the cases show the rule: after the first lower-case ".d", up to three characters
  // following the dot become hds and the rest is kept; with no ".d", hds is appended.
  for (const Case& c : cases) EXPECT_EQ(headFileName(c.drawdown), c.head) << c.drawdown;
}

}  // namespace
