// Evaluations of an endpoint file: results, per-particle and per-well fields
// and the report lines, with expected values worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimizer/trial/endpoint_reader.h"
#include "optimizer/trial/evaluations.h"
#include "trial_test_support.h"

using namespace trialtest;

namespace {

struct End {
  int column, row, layer;
  double t;
};

void writeEndpoint(const std::vector<End>& ends) {
  std::string text;
  for (const End& e : ends) text += endpointLine(e.column, e.row, e.layer, e.t);
  writeFileText("endpoint", text);
}

// Well 0 at row 5, column 5, layers 1-2; capture cell at layer 1, row 9, column 9.
TalverinState lockOutState() {
  TalverinState s;
  s.wellSet.entries = {mode1Well(1, 2, 5, 5, {-1, -1}, -2)};
  s.captureCells = {CaptureCell{1, 9, 9}};
  s.particles = {particle(1, 100), particle(-1, 100), particle(0, 100), particle(2, 100),
                 particle(1, 20)};
  setTotals(s);
  for (Particle& p : s.particles) p.captured = 1;  // must be cleared
  openReport(s);
  return s;
}

TEST(Evaluations, LockOut) {
  ScratchDir dir;
  TalverinState s = lockOutState();
  writeEndpoint({{5, 5, 1, 10}, {5, 5, 2, 20}, {9, 9, 1, 5}, {1, 1, 1, 40}, {5, 5, 1, 30}});
  evaluateLockOut(s, 1);
  // Caught by the well; negative weight is not locked out by a well; zero weight in a
  // capture cell is; uncaptured; late.
  const int expectedCaptured[] = {1, 0, 1, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.particles[static_cast<std::size_t>(i)].captured, expectedCaptured[i]) << i;
  EXPECT_DOUBLE_EQ(s.trialResult.notCapturedWeight, 3.0);
  EXPECT_FALSE(s.trialResult.allCaptured);
  EXPECT_EQ(closeReport(s),
            "\n       Min time = 10.000000   Mean = 30.000000   Max = 40.000000"
            "\n       3 out of 4 Particles Not Captured ##"
            "\n <<<<<<<<<<<<<<<<<<<<<<<>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
}

TEST(Evaluations, CandidateScoreWithZonesWeightsAndLockOut) {
  ScratchDir dir;
  TalverinState s;
  s.settings.sameZoneCapture = 1;
  s.zoneCandidateCount = {0, 1, 1, 0, 1};
  CandidateWell c;
  c.topLayer = 2;
  c.bottomLayer = 3;
  c.row = 5;
  c.column = 5;
  c.zone = 2;
  c.weight = 3.0;
  c.captureScore = 77.0;
  s.candidates = {CandidateWell{}, c};
  s.particles = {particle(1, 10, 2),    particle(-1, 10, 2), particle(0.5, 10, 3),
                 particle(4, 10, 4),    particle(8, 10, 2),  particle(16, 10, 2),
                 particle(32, 10, 2)};
  s.particles[4].captured = 1;
  writeEndpoint({{5, 5, 2, 10},     // +1 (at the limit)
                 {5, 5, 3, 1},      // -1
                 {5, 5, 2, 1},      // +0.5, zone 3 has no candidates
                 {5, 5, 2, 1},      // zone 4: too far
                 {5, 5, 2, 1},      // locked out
                 {5, 5, 4, 1},      // below the screen
                 {5, 5, 2, 10.5}});  // late
  const double score = evaluateCandidate(s, 1);
  EXPECT_DOUBLE_EQ(score, 1.5);
  EXPECT_DOUBLE_EQ(s.candidates[1].captureScore, 1.5);
  EXPECT_EQ(s.candidates[0].captureScore, 0.0);
}

// Wells: 0 at (5,5) layer 1, 1 at (6,6) layers 1-2; capture cell (1,9,9).
TalverinState fullState(std::vector<Particle> particles, double required) {
  TalverinState s;
  s.wellSet.entries = {mode1Well(1, 1, 5, 5, {-1}, -1), mode1Well(1, 2, 6, 6, {-1, -1}, -2)};
  s.captureCells = {CaptureCell{1, 9, 9}};
  s.particles = std::move(particles);
  s.settings.requiredPercent = required;
  setTotals(s);
  openReport(s);
  return s;
}

TEST(Evaluations, RateTrialThreeOfFourCaptured) {
  struct Case {
    double required;
    const char* captureLine;
  };
  const Case cases[] = {
      {75.0, "\n ## Greater than 75.000000 percent particles removed **"},
      {80.0, "\n ## Not All Particles Captured! 1 out of 4 Not Captured ##"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TalverinState s = fullState({particle(1, 9), particle(1, 9), particle(1, 9), particle(1, 9)},
                                c.required);
    s.particles[3].captured = 1;  // cleared by the evaluation
    writeEndpoint({{5, 5, 1, 1}, {6, 6, 2, 2}, {9, 9, 1, 3}, {2, 2, 1, 4}});
    const FileHandle left = evaluateFull(s, 2, FullEvaluation::RateTrial);
    EXPECT_FALSE(left);
    const int captured[] = {1, 1, 0, 0};  // a capture cell does not set the flag
    const int satisfied[] = {1, 1, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(s.particles[i].captured, captured[i]) << i;
      EXPECT_EQ(s.particles[i].satisfied, satisfied[i]) << i;
      EXPECT_EQ(s.particles[i].lastTravelTime, static_cast<double>(i + 1));
    }
    EXPECT_EQ(s.wellSet.entries[0].capturedCount, 1);
    EXPECT_EQ(s.wellSet.entries[1].capturedCount, 1);
    EXPECT_DOUBLE_EQ(s.trialResult.capturedPercent, 75.0);
    EXPECT_EQ(meetsTarget(s), c.required <= 75.0);
    writeTravelTimeLine(s);
    EXPECT_EQ(closeReport(s), std::string(c.captureLine) +
                                  "\n ## Travel times: min = 1.000000   mean = 2.500000"
                                  "   max = 4.000000");
  }
}

TEST(Evaluations, RateTrialNegativeAndFractionalWeights) {
  ScratchDir dir;
  TalverinState s =
      fullState({particle(-1, 9), particle(0.5, 9), particle(2.7, 9), particle(1, 9)}, 90.0);
  writeEndpoint({{5, 5, 1, 1}, {5, 5, 1, 2}, {5, 5, 1, 3}, {6, 6, 1, 4}});
  evaluateFull(s, 2, FullEvaluation::RateTrial);
  // -1 + 0 + 2 for well 0: weights truncate toward zero.
  EXPECT_EQ(s.wellSet.entries[0].capturedCount, 1);
  EXPECT_EQ(s.wellSet.entries[1].capturedCount, 1);
  EXPECT_DOUBLE_EQ(s.trialResult.notCapturedWeight, 1.0);
  EXPECT_FALSE(s.trialResult.allCaptured);
  EXPECT_NEAR(s.trialResult.capturedPercent, 3.2 / 4.2 * 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.trialResult.minTravelTime, 2.0);  // the negative weight is left out
  writeTravelTimeLine(s);
  EXPECT_EQ(closeReport(s),
            "\n ## Not All Particles Captured! 1 out of 4 Not Captured ##"
            "\n ## Travel times: min = 2.000000   mean = 3.119048   max = 4.000000");
}

TEST(Evaluations, RateTrialAllCaptured) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 9), particle(0, 9)}, 100.0);
  writeEndpoint({{6, 6, 1, 1}, {1, 1, 1, 2}});
  evaluateFull(s, 2, FullEvaluation::RateTrial);
  EXPECT_TRUE(s.trialResult.allCaptured);
  EXPECT_EQ(closeReport(s), "\n ## All Particles Captured! ##");
}

TEST(Evaluations, FinalFormLeavesTheFileRewoundAndKeepsCapturedFlags) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 9), particle(1, 9)}, 100.0);
  s.particles[0].captured = 1;
  s.wellSet.entries[0].capturedCount = 7;
  writeEndpoint({{2, 2, 1, 6}, {5, 5, 1, 8}});
  FileHandle endpoint = evaluateFull(s, 2, FullEvaluation::FinalSimulation);
  ASSERT_TRUE(endpoint);
  EndpointRecord first;
  ASSERT_TRUE(readEndpointRecord(endpoint.get(), first));
  EXPECT_EQ(first.column, 2);
  EXPECT_EQ(first.travelTime, 6.0);
  EXPECT_EQ(s.particles[0].captured, 1);
  EXPECT_EQ(s.particles[1].captured, 0);
  EXPECT_EQ(s.wellSet.entries[0].capturedCount, 7);
  EXPECT_EQ(s.particles[0].satisfied, 0);
  EXPECT_EQ(s.particles[1].satisfied, 1);
  EXPECT_EQ(s.particles[1].lastTravelTime, 8.0);
  EXPECT_DOUBLE_EQ(s.trialResult.capturedPercent, 50.0);
  EXPECT_EQ(closeReport(s), "");
}

// A MODPATH 5 endpoint file starts with '@' lines that are not particle records.
TEST(Evaluations, HeaderLinesOfModpathAreSkipped) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 9), particle(1, 9)}, 100.0);
  writeFileText("endpoint",
            "@ [ MODPATH 5.0 (TREF=   0.000000E+00 ) ]\n@ a further comment\n" +
                endpointLine(2, 2, 1, 6) + endpointLine(5, 5, 1, 8));
  evaluateFull(s, 2, FullEvaluation::RateTrial);
  EXPECT_EQ(s.particles[0].lastTravelTime, 6.0);
  EXPECT_EQ(s.particles[1].lastTravelTime, 8.0);
  EXPECT_EQ(s.particles[0].captured, 0);
  EXPECT_EQ(s.particles[1].captured, 1);
  EXPECT_DOUBLE_EQ(s.trialResult.capturedPercent, 50.0);

  // The final form rewinds to the first record, not to the header.
  FileHandle endpoint = evaluateFull(s, 2, FullEvaluation::FinalSimulation);
  EndpointRecord first;
  ASSERT_TRUE(readEndpointRecord(endpoint.get(), first));
  EXPECT_EQ(first.column, 2);
  EXPECT_EQ(first.travelTime, 6.0);
}

TEST(Evaluations, PolishLeavesRunFieldsAndStartsMinimumAt100000) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 1e9), particle(1, 1e9)}, 101.0);
  s.particles[0].captured = 1;
  s.particles[0].lastTravelTime = 3.0;
  s.wellSet.entries[0].capturedCount = 4;
  writeEndpoint({{5, 5, 1, 200000}, {6, 6, 2, 300000}});
  evaluatePolish(s, 2);
  EXPECT_EQ(s.particles[0].lastTravelTime, 3.0);
  EXPECT_EQ(s.particles[1].lastTravelTime, 0.0);
  EXPECT_EQ(s.particles[0].captured, 1);
  EXPECT_EQ(s.particles[1].captured, 0);
  EXPECT_EQ(s.wellSet.entries[0].capturedCount, 4);
  EXPECT_TRUE(s.trialResult.allCaptured);
  EXPECT_TRUE(meetsTarget(s));
  // Every time is above the starting minimum, which therefore stays.
  EXPECT_EQ(closeReport(s),
            "\n ## Travel times: min = 100000.000000   mean = 250000.000000   max = 300000.000000"
            "\n ## Not All Particles Captured! 0 out of 2 Not Captured ##");
}

TEST(Evaluations, ShortEndpointFileWarnsAndLeavesUnreadParticles) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 9), particle(1, 9), particle(1, 9)}, 10.0);
  s.particles[2].lastTravelTime = 42.0;
  s.particles[2].satisfied = 1;
  writeEndpoint({{5, 5, 1, 1}, {2, 2, 1, 2}});
  const std::string console =
      captureStdout([&] { evaluateFull(s, 2, FullEvaluation::RateTrial); });
  const char* warning = "\n ** WARNING ** Endpoint file: only 2 of 3 particle records could be read";
  EXPECT_EQ(console, warning);
  EXPECT_EQ(s.particles[2].lastTravelTime, 42.0);
  EXPECT_EQ(s.particles[2].satisfied, 1);
  EXPECT_DOUBLE_EQ(s.trialResult.notCapturedWeight, 1.0);
  EXPECT_EQ(closeReport(s), std::string(warning) +
                                "\n ## Greater than 66.666667 percent particles removed **");
}

TEST(Evaluations, RecordsEndingAfterTheTravelTimeAreAllRead) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 9), particle(1, 9), particle(1, 9)}, 10.0);
  // Nine fields only: the newline after the travel time ends the record.
  writeFileText("endpoint", "1 5 5 1 0 0 0 0 1.5\n1 6 6 1 0 0 0 0 2.5\n1 2 2 1 0 0 0 0 3.5\n");
  evaluateFull(s, 2, FullEvaluation::RateTrial);
  EXPECT_EQ(s.particles[0].lastTravelTime, 1.5);
  EXPECT_EQ(s.particles[1].lastTravelTime, 2.5);
  EXPECT_EQ(s.particles[2].lastTravelTime, 3.5);
}

TEST(Evaluations, NoPositiveWeightReportsNoNanOrInf) {
  struct Case {
    std::vector<double> weights;
    double percent;
    const char* expected;
  };
  const Case cases[] = {
      {{0.0, -1.0}, 0.0,
       "\n ## Not All Particles Captured! 1 out of 0 Not Captured ##"
       "\n ## Travel times: min = 1000000.000000   mean = 0.000000   max = 0.000000"
       "\n ** Note: no particle has positive weight; mean travel time shown as 0 and percent "
       "removed as 0 **"},
      {{0.0, 0.0}, 100.0,
       "\n ## All Particles Captured! ##"
       "\n ## Travel times: min = 1000000.000000   mean = 0.000000   max = 0.000000"
       "\n ** Note: no particle has positive weight; mean travel time shown as 0 and percent "
       "removed as 100 **"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TalverinState s = fullState({particle(c.weights[0], 9), particle(c.weights[1], 9)}, 50.0);
    writeEndpoint({{5, 5, 1, 1}, {6, 6, 1, 2}});
    evaluateFull(s, 2, FullEvaluation::RateTrial);
    writeTravelTimeLine(s);
    EXPECT_EQ(s.trialResult.capturedPercent, c.percent);
    EXPECT_EQ(s.trialResult.meanTravelTime, 0.0);
    EXPECT_EQ(closeReport(s), c.expected);
  }
}

TEST(Evaluations, MissingEndpointFileEndsTheProgramInEveryVariant) {
  ScratchDir dir;
  TalverinState s = fullState({particle(1, 9)}, 10.0);
  s.candidates = {CandidateWell{}};
  s.reportFile.close();
  const std::function<void()> variants[] = {
      [&] { evaluateLockOut(s, 1); },
      [&] { evaluateCandidate(s, 0); },
      [&] { evaluateFull(s, 1, FullEvaluation::RateTrial); },
      [&] { evaluateFull(s, 1, FullEvaluation::FinalSimulation); },
      [&] { evaluatePolish(s, 1); },
      [&] { evaluateLockOutMode2(s, 1); },
      [&] { evaluateCandidateMode2(s, 1, 1); },
      [&] { evaluateFullMode2(s, 1); },
  };
  for (const auto& variant : variants) {
    const ChildResult child = runInChild(variant);
    EXPECT_EQ(child.exitCode, 4);
    EXPECT_EQ(child.console, "\n ** ERROR ** Unable to Open Endpoint file");
  }
}

// Mode 2: wells 0 at (5,5) layer 2 and 1 at (6,6) layer 1; capture cell (1,9,9).
TalverinState mode2State(std::vector<Particle> particles) {
  TalverinState s;
  s.settings.mode = 2;
  s.settings.requiredPercent = 100.0;
  s.wellSet.entries = {mode1Well(2, 2, 5, 5, {}, -10), mode1Well(1, 1, 6, 6, {}, -10)};
  s.captureCells = {CaptureCell{1, 9, 9}};
  s.particles = std::move(particles);
  setTotals(s);
  openReport(s);
  return s;
}

TEST(EvaluationsMode2, LockOutHasNoWeightConditionAndTakesEveryParticleInTheStatistics) {
  ScratchDir dir;
  TalverinState s = mode2State({particle(-1, 9), particle(0, 9), particle(2, 9), particle(1, 9)});
  writeEndpoint({{5, 5, 2, 1}, {9, 9, 1, 2}, {5, 5, 1, 3}, {6, 6, 1, 4}});
  evaluateLockOutMode2(s, 2);
  const int captured[] = {1, 1, 0, 1};  // the third ends in a well's cell but another layer
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(s.particles[i].captured, captured[i]) << i;
  // Sum of t x w over all: -1 + 0 + 6 + 4 = 9, over totalWeight 3.
  EXPECT_EQ(closeReport(s),
            "\n       Min time = 1.000000   Mean = 3.000000   Max = 4.000000"
            "\n       3 out of 3 Particles Not Captured ##"
            "\n <<<<<<<<<<<<<<<<<<<<<<<>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
}

TEST(EvaluationsMode2, Stage2CreditsWellsAndCountsCellsForTheWeightsOnly) {
  ScratchDir dir;
  TalverinState s =
      mode2State({particle(1, 9), particle(1.9, 9), particle(-2, 9), particle(1, 9)});
  s.particles[0].lastTravelTime = 5.0;
  writeEndpoint({{5, 5, 2, 1}, {6, 6, 1, 2}, {9, 9, 1, 3}, {5, 5, 1, 4}});
  evaluateFullMode2(s, 2);
  const int captured[] = {1, 1, 0, 0};
  const int satisfied[] = {1, 1, 1, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.particles[i].captured, captured[i]) << i;
    EXPECT_EQ(s.particles[i].satisfied, satisfied[i]) << i;
  }
  EXPECT_EQ(s.particles[0].lastTravelTime, 5.0);
  EXPECT_EQ(s.wellSet.entries[0].capturedCount, 1);
  EXPECT_EQ(s.wellSet.entries[1].capturedCount, 1);
  // Negative weight caught in a capture cell (2) and the uncaptured particle (1).
  EXPECT_DOUBLE_EQ(s.trialResult.notCapturedWeight, 3.0);
  EXPECT_EQ(closeReport(s), "\n ## Not All Particles Captured! 3 out of 4 Not Captured ##");
}

TEST(EvaluationsMode2, CandidateScoresThePlacementAtItsAnchor) {
  ScratchDir dir;
  TalverinState s = mode2State(
      {particle(1, 9), particle(-0.5, 9), particle(4, 9), particle(8, 9), particle(16, 9)});
  s.patternWells = {PatternWell{1, 0, 0, -1, 0, 0, 0}, PatternWell{2, 1, 2, -1, 0, 0, 0}};
  s.particles[3].captured = 1;
  writeEndpoint({{4, 3, 1, 9},    // first pattern well, at the limit: +1
                 {6, 4, 2, 1},    // second pattern well: -0.5
                 {6, 4, 1, 1},    // second well's cell, wrong layer
                 {4, 3, 1, 1},    // locked out
                 {4, 3, 1, 9.5}});  // late
  EXPECT_DOUBLE_EQ(evaluateCandidateMode2(s, 3, 4), 0.5);
}

}  // namespace

namespace {

TEST(EndpointReader, RecordsWithTheStartCell) {
  ScratchDir dir;
  // A full MODPATH line, then a line that ends right after the start layer.
  writeFileText("endpoint",
            endpointLine(7, 8, 2, 12.5) +
                "1 3 4 1 0 0 0 0 99.25 0 0 0 11 12 3\n"
                "1 5 5 1 0 0 0 0 1.5 0 0 0 21 22 1\n");
  FileHandle f("endpoint", "r");
  EndpointRecord r;
  EndpointStart start;
  struct Expected {
    int column, row, layer;
    double t;
    int startColumn, startRow, startLayer;
  };
  const Expected expected[] = {{7, 8, 2, 12.5, 1, 1, 1},
                               {3, 4, 1, 99.25, 11, 12, 3},
                               {5, 5, 1, 1.5, 21, 22, 1}};
  for (const Expected& e : expected) {
    ASSERT_TRUE(readEndpointRecordWithStart(f.get(), r, start));
    EXPECT_EQ(r.column, e.column);
    EXPECT_EQ(r.row, e.row);
    EXPECT_EQ(r.layer, e.layer);
    EXPECT_EQ(r.travelTime, e.t);
    EXPECT_EQ(start.column, e.startColumn);
    EXPECT_EQ(start.row, e.startRow);
    EXPECT_EQ(start.layer, e.startLayer);
  }
  EXPECT_FALSE(readEndpointRecordWithStart(f.get(), r, start));
}

}  // namespace
