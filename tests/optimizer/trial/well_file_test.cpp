// Well files and MESSAGE.DAT of every trial kind, compared byte for byte with
// files written by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "optimizer/trial/trial_run.h"
#include "optimizer/trial/well_file.h"
#include "trial_test_support.h"

using namespace trialtest;

namespace {

std::string expected(const std::string& name) {
  return readFileText(std::string(TALVE_TEST_DATA) + "/optimizer/trial/data/" + name);
}

// Stand-ins that do nothing, so only the files are under test.
// Programs that do nothing but leave the (empty) endpoint file of a trial
// without particles, written into the working directory of the test.
ModelPrograms noPrograms() {
  writeFileText("leave_endpoint.sh", "#!/bin/sh\n: > endpoint\n");
  chmod("leave_endpoint.sh", 0755);
  return ModelPrograms{"true", "./leave_endpoint.sh"};
}

OtherWell other(int layer, int row, int column, double rate) {
  return OtherWell{layer, row, column, rate};
}

InjectionWell injection(int layer, int row, int column, int zone, double proportion) {
  InjectionWell w;
  w.layer = layer;
  w.row = row;
  w.column = column;
  w.zone = zone;
  w.proportion = proportion;
  return w;
}

struct WellFileCase {
  const char* name;
  std::function<void(TalverinState&, TrialRequest&)> build;
  const char* wellFile;       // expected model well file
  const char* designListing;  // expected talve.wel, or nullptr when none is written
  const char* statusText;     // expected MESSAGE.DAT
};

std::vector<WellFileCase> wellFileCases() {
  return {
      {"layer split by baseRate and the -12.34 rate",
       [](TalverinState& s, TrialRequest& r) {
         s.wellSet.entries = {mode1Well(2, 3, 5, 6, {-100, -50}, -300),
                              mode1Well(1, 1, 7, 8, {-12.34}, -12.34)};
         s.otherWells = {other(1, 2, 3, -12.34)};
         // Injection wells without reinjection are neither written nor counted.
         s.injectionWells = {injection(1, 9, 9, 1, 1.0)};
         r.kind = TrialKind::Rate;
         r.wellCount = 2;
         r.shownWell = 2;
         r.shownRun = 3;
         r.shownRunCount = 10;
       },
       "split.wel", nullptr, "Well: 2 - Stage 2 - Run 3 of 10\n"},
      {"format 2.3 shares the extracted total equally",
       [](TalverinState& s, TrialRequest& r) {
         s.settings.formatLevel = 23;
         s.settings.reinject = 1;
         s.wellSet.entries = {mode1Well(1, 1, 5, 5, {-600}, -600)};
         s.injectionWells = {injection(1, 1, 1, 1, 1.0), injection(1, 1, 2, 1, 1.0),
                             injection(2, 3, 4, 1, 1.0)};
         r.kind = TrialKind::LockOut;
         r.wellCount = 1;
         r.shownWell = 2;
       },
       "inject23.wel", nullptr, "Well: 2 - Locking Out Particles\n"},
      {"format 2.4 injects per zone and proportion, candidate included",
       [](TalverinState& s, TrialRequest& r) {
         s.settings.formatLevel = 24;
         s.settings.reinject = 1;
         s.wellSet.entries = {mode1Well(1, 1, 2, 2, {-500}, -500, 1)};
         s.otherWells = {other(3, 9, 9, 25.5)};
         CandidateWell c;
         c.topLayer = 1;
         c.bottomLayer = 2;
         c.row = 4;
         c.column = 4;
         c.layerRates = {-200, -100, 0, 0};
         c.baseRate = c.rate = -300;
         c.zone = 2;
         s.candidates = {CandidateWell{}, c};
         s.injectionWells = {injection(1, 6, 6, 2, 0.5), injection(2, 6, 7, 1, 1.0)};
         r.kind = TrialKind::Candidate;
         r.wellCount = 1;
         r.candidate = 1;
         r.shownWell = 2;
         r.shownRun = 2;
         r.shownRunCount = 7;
       },
       "inject24.wel", nullptr, "Well: 2 - Stage 1 - Run 2 of 7\n"},
      {"no wells at all",
       [](TalverinState& s, TrialRequest& r) {
         s.settings.reinject = 1;  // but no injection wells
         r.kind = TrialKind::Polish;
         r.wellCount = 0;
         r.shownWell = 3;
         r.shownRun = 12;
       },
       "empty.wel", nullptr, "Total Wells: 3  -  Polishing Simulation 12\n"},
      {"Mode 1 final: talve.wel without the other wells",
       [](TalverinState& s, TrialRequest& r) {
         s.settings.reinject = 1;
         s.wellSet.entries = {mode1Well(1, 2, 3, 4, {-60, -40}, -50)};
         s.injectionWells = {injection(1, 8, 8, 1, 1.0)};
         s.otherWells = {other(1, 1, 1, -5)};
         r.kind = TrialKind::Final;
         r.wellCount = 1;
       },
       "final1_model.wel", "final1_talve.wel", "Final Simulation\n"},
      {"Mode 2 final: talve.wel holds the set wells only",
       [](TalverinState& s, TrialRequest& r) {
         s.settings.mode = 2;
         s.wellSet.entries = {mode1Well(2, 2, 4, 5, {}, -75.5), mode1Well(1, 1, 4, 9, {}, 30.0)};
         s.otherWells = {other(1, 1, 1, -5)};
         r.kind = TrialKind::FinalMode2;
         r.wellCount = 2;
       },
       "final2_model.wel", "final2_talve.wel", "Final Simulation\n"},
      {"Mode 2 candidate: set wells, other wells, the pattern at its anchor",
       [](TalverinState& s, TrialRequest& r) {
         s.settings.mode = 2;
         s.wellSet.entries = {mode1Well(2, 2, 4, 5, {}, -75.5), mode1Well(1, 1, 9, 9, {}, -1)};
         s.otherWells = {other(1, 1, 1, -5)};
         s.patternWells = {PatternWell{1, 0, 0, -100, 0, 0, 0}, PatternWell{2, 0, 2, -50, 0, 0, 0}};
         r.kind = TrialKind::CandidateMode2;
         r.wellCount = 1;  // the second entry is not in use
         r.anchorRow = 3;
         r.anchorColumn = 4;
         r.shownWell = 2;
         r.shownRun = 5;
         r.shownRunCount = 9;
       },
       "mode2_candidate.wel", nullptr, "Well: 2 - Stage 1 - Run 5 of 9\n"},
  };
}

TEST(WellFile, EveryCaseMatchesItsHandWrittenFile) {
  for (const WellFileCase& c : wellFileCases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    TalverinState state;
    state.settings.wellFileName = "model.wel";
    openReport(state);
    TrialRequest request;
    c.build(state, request);
    runTrial(state, request, noPrograms());
    EXPECT_EQ(readFileText("model.wel"), expected(c.wellFile));
    if (c.designListing != nullptr) {
      EXPECT_EQ(readFileText("talve.wel"), expected(c.designListing));
    } else {
      EXPECT_FALSE(fileExists("talve.wel"));
    }
    EXPECT_EQ(readFileText("MESSAGE.DAT"), c.statusText);
  }
}

TEST(WellFile, ZoneTotalsHoldTheUnroundedExtractionOfTheLastFile) {
  ScratchDir dir;
  TalverinState state;
  state.settings.wellFileName = "model.wel";
  state.settings.formatLevel = 24;
  state.wellSet.entries = {mode1Well(1, 2, 2, 2, {-1.25, -1.25}, -2.5, 3),
                           mode1Well(1, 1, 3, 3, {-0.04}, -0.04, 5)};
  state.zoneExtracted[7] = 99.0;  // left from an earlier file
  TrialRequest request;
  request.kind = TrialKind::Rate;
  request.wellCount = 2;
  const TrialOutcome outcome = runTrial(state, request, noPrograms());
  EXPECT_DOUBLE_EQ(state.zoneExtracted[3], -2.5);
  EXPECT_DOUBLE_EQ(state.zoneExtracted[5], -0.04);  // written as -0.0, summed unrounded
  EXPECT_EQ(state.zoneExtracted[7], 0.0);
  EXPECT_EQ(outcome.wellLines, 3);
  EXPECT_DOUBLE_EQ(outcome.extractionTotal, -2.54);
}

TEST(WellFile, RateTrialsResetCapturedCountsOfTheWellsWritten) {
  ScratchDir dir;
  TalverinState state;
  state.settings.wellFileName = "model.wel";
  state.settings.mode = 2;
  state.wellSet.entries = {mode1Well(1, 1, 1, 1, {}, -10), mode1Well(1, 1, 2, 2, {}, 4),
                           mode1Well(1, 1, 3, 3, {}, -1)};
  for (WellSetEntry& e : state.wellSet.entries) e.capturedCount = 5;
  TrialRequest request;
  request.kind = TrialKind::RateMode2;
  request.wellCount = 2;
  const TrialOutcome outcome = runTrial(state, request, noPrograms());
  EXPECT_EQ(state.wellSet.entries[0].capturedCount, 0);
  EXPECT_EQ(state.wellSet.entries[1].capturedCount, 0);
  EXPECT_EQ(state.wellSet.entries[2].capturedCount, 5);  // not in this trial
  EXPECT_DOUBLE_EQ(outcome.extractionTotal, -10.0);
  EXPECT_DOUBLE_EQ(outcome.injectionTotal, 4.0);
}

TEST(WellFile, ScreenWhoseRatesAsReadSumToZeroSharesTheTotal) {
  // -100 and +100 as read: dividing by the sum would write nan.
  WellSetEntry e = mode1Well(1, 2, 1, 1, {-100, 100}, -50);
  EXPECT_DOUBLE_EQ(layerRateOf(e, 1), -25.0);
  EXPECT_DOUBLE_EQ(layerRateOf(e, 2), -25.0);
}

TEST(WellFile, QuietModeEchoesTheStatusLineAndPolishingWritesItsHeading) {
  struct Case {
    TrialKind kind;
    int quiet;
    const char* console;
    const char* report;
  };
  const Case cases[] = {
      {TrialKind::Rate, 1, "Well: 4 - Stage 2 - Run 2 of 6\n", ""},
      {TrialKind::Rate, 0, "", ""},
      {TrialKind::Polish, 1, "Total Wells: 4 - Polishing Simulation 2\n",
       "\n Total Wells: 4  -  Polishing Simulation 2\n"},
      {TrialKind::Polish, 0, "", "\n Total Wells: 4  -  Polishing Simulation 2\n"},
      {TrialKind::FinalMode2, 1, "Final Simulation\n", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TalverinState state;
    state.settings.quietModels = c.quiet;
    openReport(state);
    TrialRequest request;
    request.kind = c.kind;
    request.shownWell = 4;
    request.shownRun = 2;
    request.shownRunCount = 6;
    const std::string console = captureStdout([&] { writeStatusFile(state, request); });
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(closeReport(state), c.report);
  }
}

TEST(WellFile, WellFileThatCannotBeCreatedEndsTheProgram) {
  ScratchDir dir;
  for (TrialKind kind : {TrialKind::Rate, TrialKind::Final}) {
    TalverinState state;
    state.settings.wellFileName = "no_such_folder/model.wel";
    TrialRequest request;
    request.kind = kind;
    const ChildResult child = runInChild([&] { runTrial(state, request, noPrograms()); });
    EXPECT_EQ(child.exitCode, 5);
    EXPECT_EQ(child.console, "\n ** ERROR ** Unable to Open Well File");
  }
}

TEST(WellFile, PolishingTrialAbandonedBeforeItsLinesLeavesAnEmptyWellFile) {
  ScratchDir dir;
  TalverinState state;
  state.settings.wellFileName = "model.wel";
  state.wellSet.entries = {mode1Well(1, 1, 1, 1, {-10}, -10)};
  writeFileText("model.wel", "old contents\n");
  TrialRequest request;
  request.kind = TrialKind::Polish;
  request.wellCount = 1;
  { OpenTrial trial = beginTrial(state, request); }
  EXPECT_EQ(readFileText("model.wel"), "");
}

}  // namespace
