// Whole Mode 1 searches with the stand-in model programs, whose captures and
// drawdowns the expected texts below were worked out from by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mode1_site.h"

namespace {

const char kFinished[] = "** Finished After";

// Two candidates score 1 each (the earlier wins); the first well's rate is
// doubled twice; the second well then captures the rest in its first run.
TEST(Mode1Search, ShortSearchReportAndSummaryByteForByte) {
  Control control;
  const SearchRun run = runSearch(control, standIn({"2 3 1", "2 4 1", "8 8 1"}));

  const std::string expectedSearch =
      "\n\n=====================================================\n"
      "\n <<<< Starting Well No.: 1 >>>>"
      "\n     ## Capture Rates for Current Simulation Set ##\n"
      "      Well(1): 1       Well(2): 1 \n"
      "\n        ***** Well 1 Chosen *****\n"
      "\n     ## Wells Deleted for Being Too Close to Chosen Wells ##\n"
      "\n\n ## Now Trying to Maximize Flow Rate in Current Well ##"
      "\n ## Simulation 1 ##"
      "\n ## Not All Particles Captured! 2 out of 3 Not Captured ##"
      "\n ## Travel times: min = 10.000000   mean = 66669.333333   max = 99999.000000"
      "\n        Checking Current Well    (2,2,1)   Drawdown = 1.000000"
      "\n          Flow rate increased to: -200.000000"
      "\n ## Simulation 2 ##"
      "\n ## Not All Particles Captured! 1 out of 3 Not Captured ##"
      "\n ## Travel times: min = 10.000000   mean = 33343.000000   max = 99999.000000"
      "\n        Checking Current Well    (2,2,1)   Drawdown = 2.000000"
      "\n          Flow rate increased to: -400.000000"
      "\n ## Simulation 3 ##"
      "\n ## Not All Particles Captured! 1 out of 3 Not Captured ##"
      "\n ## Travel times: min = 10.000000   mean = 33343.000000   max = 99999.000000"
      "\n        Checking Current Well    (2,2,1)   Drawdown = 4.000000"
      "\n <<<< Starting Well No.: 2 >>>>"
      "\n     ## Capture Rates for Current Simulation Set ##\n"
      "      Well(2): 1 \n"
      "\n        ***** Well 2 Chosen *****\n"
      "\n     ## Wells Deleted for Being Too Close to Chosen Wells ##\n"
      "\n\n ## Now Trying to Maximize Flow Rate in Current Well ##"
      "\n ## Simulation 1 ##"
      "\n ## All Particles Captured! ##"
      "\n ## Travel times: min = 0.000000   mean = 10.000000   max = 20.000000"
      "\n        Checking Selected Well 1 (2,2,1)   Drawdown = 4.142857"
      "\n        Checking Current Well    (8,8,1)   Drawdown = 1.571429"
      "\n\n\n ** Finished After 2 Wells"
      "\n   Well 1: (2,2,1)   Q = -400.000000"
      "\n   Well 2: (8,8,1)   Q = -100.000000";
  EXPECT_EQ(run.search.substr(0, expectedSearch.size()), expectedSearch);

  const std::string expectedSummary =
      "\n\n<<<< Iteration: 1 >>>>\n"
      "\n 1 Wells with total pumping of -400.000000 captured 2 out of 3 particles"
      "\n   Well 1 (2,2,1-1)   Q = -400.000000   Particles Captured = 2"
      "\n\n<<<< Iteration: 2 >>>>\n"
      "\n 2 Wells with total pumping of -500.000000 captured 3 out of 3 particles"
      "\n   Well 1 (2,2,1-1)   Q = -400.000000   Particles Captured = 2"
      "\n   Well 2 (8,8,1-1)   Q = -100.000000   Particles Captured = 1";
  EXPECT_EQ(run.summary.substr(0, expectedSummary.size()), expectedSummary);

  const std::string expectedLog =
      "talvemod: Well: 1 - Stage 1 - Run 1 of 2\nmptalve: Well: 1 - Stage 1 - Run 1 of 2\n"
      "talvemod: Well: 1 - Stage 1 - Run 2 of 2\nmptalve: Well: 1 - Stage 1 - Run 2 of 2\n"
      "talvemod: Well: 1 - Stage 2 - Run 1 of 3\nmptalve: Well: 1 - Stage 2 - Run 1 of 3\n"
      "talvemod: Well: 1 - Stage 2 - Run 2 of 3\nmptalve: Well: 1 - Stage 2 - Run 2 of 3\n"
      "talvemod: Well: 1 - Stage 2 - Run 3 of 3\nmptalve: Well: 1 - Stage 2 - Run 3 of 3\n"
      "talvemod: Well: 2 - Stage 1 - Run 2 of 2\nmptalve: Well: 2 - Stage 1 - Run 2 of 2\n"
      "talvemod: Well: 2 - Stage 2 - Run 1 of 3\nmptalve: Well: 2 - Stage 2 - Run 1 of 3\n";
  EXPECT_EQ(run.log.substr(0, expectedLog.size()), expectedLog);

  const std::string expectedConsoleEnd =
      "\n\n ** Finished After 2 Wells"
      "\n   Well 1: (2,2,1)   Q = -400.000000"
      "\n   Well 2: (8,8,1)   Q = -100.000000";
  EXPECT_NE(run.console.find("\n  Well 0 - numwell = 2\n"), std::string::npos);
  EXPECT_NE(run.console.find("\n  Well 1 - numwell = 2\n"), std::string::npos);
  EXPECT_NE(run.console.find(expectedConsoleEnd), std::string::npos) << run.console;
  EXPECT_EQ(run.exitCode, 0);
}

class Mode1Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Mode1Choice, ReportLogAndExit) {
  const ChoiceCase& c = GetParam();
  checkSearch(c, runSearch(c.control, c.standIn));
}

ChoiceCase allScoresZeroFirstRemoved() {
  // The given well at (5,5) pushes candidate 1 at (5,6) out; no particle is
  // reachable, so candidate 1 stays the pick and the search is out of wells.
  ChoiceCase c{"all_zero_first_removed_out_of_wells",
               with2(&Control::candidates,
                     " 2 0\n 1 1 5 6 -100 -50 -400 5.0 1.0\n 1 1 9 9 -100 -50 -400 5.0 1.0",
                     &Control::given, " 1\n 1 1 5 5 -100 -50 -400 5.0 1.0"),
               standIn({"1 1 1", "1 2 1", "2 1 1"}),
               // the header goes out before the given wells are taken in
               {"\n <<<< Starting Well No.: 1 >>>>",
                "\n     ## Wells Deleted for Being Too Close to Given Wells ##\n        1",
                "      Well(2): 0 \n", "\n        ***** Well 1 Chosen *****\n",
                "\n\n *** Out of Wells ***\n"},
               {"Now Trying"},
               {"talvemod: Well: 2 - Stage 1 - Run 2 of 2\n"},
               {"Run 1 of 2", "Stage 2"},
               "",
               3};
  c.control.settings = " 1 3 3 1 2.0 0.5 1 0 100.0 0 0 0 0";
  return c;
}

ChoiceCase allScoresZeroFirstInPlay() {
  // Nothing reachable: the first candidate is chosen with score 0.
  return ChoiceCase{"all_zero_first_in_play_is_chosen",
                    Control{},
                    standIn({"5 5 1", "5 6 1", "6 5 1"}),
                    {"      Well(1): 0       Well(2): 0 \n", "\n        ***** Well 1 Chosen *****\n",
                     "\n ## Simulation 1 ##"},
                    {},
                    {"Well: 1 - Stage 2 - Run 1 of 3"},
                    {},
                    "",
                    0};
}

ChoiceCase negativeScoresAndZeroDeletion() {
  // Candidate 1 catches a particle of weight -2 (score -2), candidates 2 and 4
  // one of weight 1 each (the earlier wins), candidate 3 nothing.
  // deleteZeroCapture removes 1 and 3. In iteration 2 every candidate scores 0
  // after the ranking zeroed it, so the removed ones are listed again.
  Control control;
  control.settings = " 1 1 3 0 2.0 0.5 1 0 100.0 0 0 1 0";
  control.candidates =
      " 4 0\n 1 1 2 2 -100 -50 -400 5.0 1.0\n 1 1 8 8 -100 -50 -400 5.0 1.0\n"
      " 1 1 5 5 -100 -50 -400 5.0 1.0\n 1 1 1 9 -100 -50 -400 5.0 1.0";
  control.particles = " 3 1.0\n 0 0 1 -2.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{
      "negative_score_and_zero_capture_deletion",
      control,
      standIn({"2 2 1", "8 8 1", "1 10 1"}),
      {"      Well(1): -2       Well(2): 1       Well(3): 0       Well(4): 1 \n",
       "\n     ## Wells Deleted for Capturing No Particles ##\n        1        3"
       "\n        ***** Well 2 Chosen *****\n",
       "\n <<<< Starting Well No.: 2 >>>>", "      Well(4): 1 \n",
       "\n     ## Wells Deleted for Capturing No Particles ##\n        1        2        3"
       "\n        ***** Well 4 Chosen *****\n",
       "\n\n\n ** Finished After 2 Wells"},
      {},
      {"Well: 1 - Stage 1 - Run 4 of 4", "Well: 1 - Stage 2 - Run 1 of 1",
       "Well: 2 - Stage 1 - Run 4 of 4", "Well: 2 - Stage 2 - Run 1 of 1"},
      {"Well: 2 - Stage 1 - Run 1 of", "Well: 2 - Stage 1 - Run 2 of",
       "Well: 2 - Stage 1 - Run 3 of"},
      "",
      0};
}

ChoiceCase closenessBothZero() {
  // Only a candidate in the chosen well's own row and column is removed. In
  // iteration 2 nothing scores and the pick is the removed candidate 1.
  Control control = with(&Control::spacing, " 0 0 0");
  control.candidates =
      " 3 0\n 1 1 2 2 -100 -50 -400 5.0 1.0\n 1 1 2 3 -100 -50 -400 5.0 1.0\n"
      " 1 1 2 2 -100 -50 -400 5.0 1.0";
  return ChoiceCase{"closeness_both_zero",
                    control,
                    standIn({"2 2 1", "9 9 1", "9 8 1"}),
                    {"\n        ***** Well 1 Chosen *****\n",
                     "\n     ## Wells Deleted for Being Too Close to Chosen Wells ##\n        3"
                     "\n\n ## Now Trying",
                     // no line end after candidate 2: the list runs to candidate 3
                     "\n <<<< Starting Well No.: 2 >>>>",
                     "      Well(2): 0 \n        ***** Well 1 Chosen *****\n",
                     "\n\n *** Out of Wells ***\n"},
                    {},
                    {},
                    {},
                    "",
                    3};
}

ChoiceCase priorityTwoComesInAndRunsOut() {
  // One first-priority and one second-priority candidate, each reaching one of
  // three particles that lie apart: the second comes in at iteration 2; at
  // iteration 3 both are used and the search stops.
  Control control;
  control.settings = " 1 1 3 1 2.0 0.5 1 0 100.0 0 1 0 0";
  control.candidates = " 2 1\n 1 1 2 2 -100 -50 -100 5.0 1.0\n 1 1 8 8 -100 -50 -100 5.0 1.0";
  return ChoiceCase{
      "priority_two_in_then_exhausted",
      control,
      standIn({"2 2 1", "8 8 1", "5 5 1"}),
      {"      Well(1): 1 \n", "\n        ***** Well 1 Chosen *****\n",
       "\n <<<< Starting Well No.: 2 >>>>", "\n\n *** Adding Priority 2 Wells ***\n\n",
       "\n     ## Priority2 Wells Deleted for Being Too Close to Selected Wells ##\n",
       "      Well(2): 1 \n", "\n        ***** Well 2 Chosen *****\n",
       "\n <<<< Starting Well No.: 3 >>>>", "\n\n *** Out of Priority 2 Wells - Stopping ***\n"},
      {},
      {"Well: 1 - Stage 1 - Run 1 of 1", "Well: 2 - Stage 1 - Run 2 of 2"},
      {"Well: 1 - Stage 1 - Run 2", "Well: 3 - Stage 1"},
      "\n *** Adding Priority 2 Wells ***\n",
      3};
}

ChoiceCase rankOnlyOnce() {
  // rankEachIteration 0: iteration 2 chooses from the scores of iteration 1.
  // No candidate reaches (5,10): the search ends without a design.
  Control control;
  control.settings = " 1 1 3 1 2.0 0.5 0 0 100.0 0 0 0 0";
  control.candidates =
      " 3 0\n 1 1 2 2 -100 -50 -100 5.0 1.0\n 1 1 8 8 -100 -50 -100 5.0 1.0\n"
      " 1 1 5 5 -100 -50 -100 5.0 1.0";
  control.particles = " 4 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{"rank_only_once_reuses_scores",
                    control,
                    standIn({"2 2 1", "2 3 1", "8 8 1", "5 10 1"}),
                    {"      Well(1): 2       Well(2): 1       Well(3): 0 \n",
                     "\n        ***** Well 1 Chosen *****\n", "\n <<<< Starting Well No.: 2 >>>>",
                     "      Well(2): 1       Well(3): 0 \n", "\n        ***** Well 2 Chosen *****\n"},
                    {},
                    {"Well: 1 - Stage 1 - Run 3 of 3", "Well: 2 - Stage 2 - Run 1 of 1"},
                    {"Well: 2 - Stage 1"},
                    "",
                    3};
}

ChoiceCase givenWellsFillTheSet() {
  // As many given wells as maxWells: finished at once, no trial of the search.
  Control control;
  control.settings = " 1 3 2 0 2.0 0.5 1 0 100.0 0 0 0 0";
  control.given = " 2\n 1 1 2 2 -100 -50 -400 5.0 1.0\n 1 1 7 7 -150 -50 -400 5.0 1.0";
  return ChoiceCase{"given_wells_equal_max_wells",
                    control,
                    standIn({"2 2 1", "8 8 1", "5 5 1"}),
                    {"\n <<<< Starting Well No.: 1 >>>>",
                     "\n     ## Wells Deleted for Being Too Close to Given Wells ##\n        1",
                     "\n\n\n ** Finished After 2 Wells\n   Well 1: (2,2,1)   Q = -100.000000"
                     "\n   Well 2: (7,7,1)   Q = -150.000000"},
                    {"Capture Rates", "Now Trying"},
                    {},
                    {"Stage 1", "Stage 2", "Locking"},
                    "\n\n ** Finished After 2 Wells",
                    0};
}

ChoiceCase wellLimit() {
  // No candidate can capture the far particle: two iterations, then the limit.
  Control control;
  control.settings = " 1 1 2 1 2.0 0.5 1 0 100.0 0 0 0 0";
  return ChoiceCase{"well_limit_reached",
                    control,
                    standIn({"2 2 1", "8 8 1", "5 5 1"}),
                    {"\n <<<< Starting Well No.: 2 >>>>",
                     "\n\n\n Could not get an optimum solution with only 2 wells!"},
                    {kFinished, "Starting Well No.: 3"},
                    {"Well: 2 - Stage 2 - Run 1 of 1"},
                    {},
                    "\n Could not get an optimum solution with only 2 wells!",
                    3};
}

ChoiceCase lockOutWithEmptySet() {
  // Lock-out on: the first lock-out trial holds no set well, so only the
  // particle ending in the capture cell is locked out and candidate 1 (which
  // would catch it) scores nothing for it.
  Control control;
  control.settings = " 1 1 3 1 2.0 0.5 1 1 100.0 0 1 0 0";
  control.captureCells = " 1\n 1 3 3";
  control.particles = " 3 1.0\n 0 0 1 1.0 1000000\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{"lock_out_first_iteration",
                    control,
                    standIn({"3 3 1", "2 3 1", "8 8 1"}),
                    {"\n <<<< Starting Well No.: 1 >>>>",
                     "\n <<<<<<<<<< Finding Particles Not Captured >>>>>>>>>>",
                     "\n       2 out of 3 Particles Not Captured ##",
                     "      Well(1): 1       Well(2): 1 \n"},
                    {},
                    {"talvemod: Well: 1 - Locking Out Particles\n", "Well: 1 - Stage 1 - Run 1 of 2",
                     "Well: 2 - Locking Out Particles"},
                    {},
                    "Well: 1 - Locking Out Particles\n",
                    0};
}

INSTANTIATE_TEST_SUITE_P(
    Table, Mode1Choice,
    ::testing::Values(allScoresZeroFirstRemoved(), allScoresZeroFirstInPlay(),
                      negativeScoresAndZeroDeletion(), closenessBothZero(),
                      priorityTwoComesInAndRunsOut(), rankOnlyOnce(), givenWellsFillTheSet(),
                      wellLimit(), lockOutWithEmptySet()),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
