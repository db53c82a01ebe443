// The flow-rate stage of Mode 1 searches, through whole searches with the
// stand-in model programs; every rate below was worked out by hand from the
// stand-in's rules (reach |Q| / 100 cells, drawdown |Q| / 100 / (d + 1)).
// The particle at (9,9) lies out of every well's reach: unless found
// infeasible first, a search ends at the well limit, without a design.
#include <gtest/gtest.h>

#include <string>

#include "mode1_site.h"

namespace {

ChoiceCase raiseToMaxAndHold() {
  // Never meets the target (one particle out of reach): -100, -200, then the
  // raise to -400 is held at Qmax -300, and again in the next run.
  Control control;
  control.settings = " 1 4 1 1 2.0 0.5 1 0 100.0 0 0 0 0";
  control.candidates = " 1 0\n 1 1 2 2 -100 -50 -300 5.0 1.0";
  control.particles = " 2 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{"raise_to_max_rate_and_hold",
                    control,
                    standIn({"2 2 1", "9 9 1"}),
                    {"\n          Flow rate increased to: -200.000000\n ## Simulation 2 ##",
                     "\n          Flow rate increased to: -300.000000\n ## Simulation 3 ##",
                     "   Drawdown = 3.000000"
                     "\n          Flow rate increased to: -300.000000\n ## Simulation 4 ##",
                     "   Drawdown = 3.000000\n\n\n Could not get an optimum solution with only 1 "
                     "wells!"},
                    {"Next simulation", "reset to"},
                    {"Well: 1 - Stage 2 - Run 4 of 4"},
                    {},
                    "",
                    3};
}

ChoiceCase selectedLoweredCurrentRaisedThenFalling() {
  // Iteration 1: well 1 at -200 reaches its 1.1 m limit and goes back to -100
  // for a run that never comes. Iteration 2: well 1 sees 1 + 1/4 m and drops
  // to -50 while the new well is raised to -200 in the same run; the next run
  // catches less (well 1 no longer reaches its neighbour), so the new well's
  // rate is divided by the decrement: -400.
  Control control;
  control.settings = " 1 2 2 1 2.0 0.5 1 0 100.0 0 0 0 0";
  control.candidates = " 2 0\n 1 1 2 2 -100 -50 -400 1.1 1.0\n 1 1 5 2 -100 -50 -400 5.0 1.0";
  control.particles = " 4 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{
      "selected_lowered_current_raised_then_capture_falls",
      control,
      standIn({"2 2 1", "2 3 1", "5 2 1", "9 9 1"}),
      {"      Well(1): 2       Well(2): 1 \n", "\n        ***** Well 1 Chosen *****\n",
       "\n        Checking Current Well    (2,2,1)   Drawdown = 1.000000"
       "\n          Flow rate increased to: -200.000000\n ## Simulation 2 ##"
       "\n ## Not All Particles Captured! 2 out of 4 Not Captured ##",
       "\n        Checking Current Well    (2,2,1)   Drawdown = 2.000000"
       "\n           Flow rate reset to: -100.000000"
       "\n           Next simulation will use this lower rate"
       "\n <<<< Starting Well No.: 2 >>>>",
       "\n ## Not All Particles Captured! 1 out of 4 Not Captured ##",
       "\n        Checking Selected Well 1 (2,2,1)   Drawdown = 1.250000"
       "\n           Flow rate reset to: -50.000000"
       "\n        Checking Current Well    (5,2,1)   Drawdown = 1.250000"
       "\n          Flow rate increased to: -200.000000"
       "\n ## Simulation 2 ##"
       "\n ## Not All Particles Captured! 2 out of 4 Not Captured ##"
       "\n    Number of Particles Captured decreased!  Rate set back to last value.  Moving to "
       "next well.\n",
       "\n\n\n Could not get an optimum solution with only 2 wells!"},
      {},
      {"Well: 2 - Stage 2 - Run 2 of 2"},
      {},
      "",
      3};
}

ChoiceCase lowerToMinRate() {
  // A 0.5 m limit: -100 gives 1 m, halving gives -50, below Qmin -80 in
  // magnitude, so -80; at -80 (0.8 m) the same again in the last run.
  Control control;
  control.settings = " 1 2 1 1 2.0 0.5 1 0 100.0 0 0 0 0";
  control.candidates = " 1 0\n 1 1 2 2 -100 -80 -400 0.5 1.0";
  control.particles = " 2 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{"lowered_to_min_rate",
                    control,
                    standIn({"2 2 1", "9 9 1"}),
                    {"   Drawdown = 1.000000\n           Flow rate reset to: -80.000000"
                     "\n           Next simulation will use this lower rate\n ## Simulation 2 ##",
                     "   Drawdown = 0.800000\n           Flow rate reset to: -80.000000"
                     "\n           Next simulation will use this lower rate"},
                    {"increased"},
                    {"Well: 1 - Stage 2 - Run 2 of 2"},
                    {},
                    "",
                    3};
}

ChoiceCase noPolishOneRun() {
  // polishFlag 0: one run per iteration; the limit still lowers the rate, and
  // no "next simulation" is announced.
  Control control;
  control.settings = " 1 5 1 0 2.0 0.5 1 0 100.0 0 0 0 0";
  control.candidates = " 1 0\n 1 1 2 2 -100 -80 -400 0.5 1.0";
  control.particles = " 2 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{"polish_flag_0_makes_one_run",
                    control,
                    standIn({"2 2 1", "9 9 1"}),
                    {"## Simulation 1 ##", "   Drawdown = 1.000000\n           Flow rate reset to: "
                                           "-80.000000\n\n\n Could not get"},
                    {"## Simulation 2 ##", "Next simulation", "increased"},
                    {"Well: 1 - Stage 2 - Run 1 of 5"},
                    {"Run 2 of 5"},
                    "",
                    3};
}

ChoiceCase infeasibleFirstRun() {
  // A candidate weight of 3 makes the first choice's score 3, more than the
  // one particle its well then captures: the first run ends the program.
  Control control;
  control.settings = " 1 3 2 1 2.0 0.5 1 0 100.0 0 0 0 1";
  control.candidates = " 1 0\n 1 1 2 2 -100 -50 -400 5.0 3.0";
  control.particles = " 2 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  return ChoiceCase{"infeasible_in_first_run",
                    control,
                    standIn({"2 2 1", "9 9 1"}),
                    {"      Well(1): 3 \n",
                     "\n        Checking Current Well    (2,2,1)   Drawdown = 1.000000"
                     "\n Problem infeasible.  Added new well but captured fewer particles.\n"},
                    {"## Simulation 2 ##"},
                    {"Well: 1 - Stage 2 - Run 1 of 3"},
                    {"Run 2 of 3"},
                    "\n Problem infeasible.  Added new well but captured fewer particles.\n",
                    1};
}

ChoiceCase drawdownFileMissing() {
  // The flow stand-in writes no drawdown file: every run says so and no
  // limit counts as reached, so the rate rises although 1 m > 0.5 m.
  Control control;
  control.settings = " 1 2 1 1 2.0 0.5 1 0 100.0 0 0 0 0";
  control.candidates = " 1 0\n 1 1 2 2 -100 -80 -400 0.5 1.0";
  control.particles = " 2 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  // The drawdown limits cannot be checked: a failed rate trial, never a pass.
  return ChoiceCase{"drawdown_file_missing_fails_the_rate_trial",
                    control,
                    "wellfile model.wel\ngrid 10 10 1\nreach 100\ndrawdown 100\n"
                    "particle 2 2 1\nparticle 9 9 1\n",
                    {"\n ** The rate trial 1 of well 1 failed: the run left no complete drawdown "
                     "file model.ddn; running it again (retry 1 of 2)",
                     "\n ** The rate trial 1 of well 1 failed: the run left no complete drawdown "
                     "file model.ddn; running it again (retry 2 of 2)",
                     "\n ** ERROR ** The rate trial 1 of well 1 failed in all 3 attempts: the run "
                     "left no complete drawdown file model.ddn"},
                    {"Drawdown =", "Flow rate increased to", "Unable to open drawdown file"},
                    {},
                    {},
                    "\n ** ERROR ** The rate trial 1 of well 1 failed in all 3 attempts",
                    4};
}

class RateStage : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RateStage, ReportLogAndExit) {
  const ChoiceCase& c = GetParam();
  checkSearch(c, runSearch(c.control, c.standIn));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RateStage,
    ::testing::Values(raiseToMaxAndHold(), selectedLoweredCurrentRaisedThenFalling(),
                      lowerToMinRate(), noPolishOneRun(), infeasibleFirstRun(),
                      drawdownFileMissing()),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
