// Whole Mode 2 searches with the stand-in model programs; the expected texts
// were worked out by hand from the stand-in's rules (mode2_site.h).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mode1_site.h"
#include "mode2_site.h"

namespace {

SearchRun runMode2(const Mode2Control& control, const std::vector<std::string>& particles,
                   std::vector<std::pair<std::string, std::string>>* files = nullptr) {
  SearchSite site;
  site.write("TALVERIN.DAT", control.text());
  site.write("standin.dat", mode2StandIn(particles));
  // The site lives only inside this function, so any output file has to be read here, before it is
  // destroyed at return.
  SearchRun run = site.run();
  if (files != nullptr) {
    // A missing file reads as "<missing>" rather than "", so an expected empty text cannot pass
    // because the file was never written.
    for (auto& [name, text] : *files) text = site.exists(name) ? site.read(name) : "<missing>";
  }
  return run;
}

// Iteration 1 places the pattern at site 2 (score 2) and raises both of its
// rates once (-150, -75) without reaching the particle at (6,4). Iteration 2
// ranks sites 1, 3 and 4 only; site 3 catches that particle and the target is
// met in its first run.
TEST(Mode2Search, TwoPatternSearchByteForByte) {
  // The second members start empty and are filled by runMode2. The checks below reach them by
  // index, so files[0] is talve.wel and files[1] is TVSummary.plt.
  std::vector<std::pair<std::string, std::string>> files = {{"talve.wel", ""},
                                                            {"TVSummary.plt", ""}};
  const SearchRun run = runMode2(Mode2Control{}, kThreeParticles, &files);

  // The fourth location must be followed directly by the search start line, so no fifth site may
  // be listed.
  EXPECT_NE(run.report.find("\n Mode 2 well pattern location 1 at (2,4)"
                            "\n Mode 2 well pattern location 2 at (2,8)"
                            "\n Mode 2 well pattern location 3 at (4,4)"
                            "\n Mode 2 well pattern location 4 at (4,8)" +
                            std::string(kSearchStartLine)),
            std::string::npos)
      << run.report;

  // Travel-time means are over all three particles: (10 + 20 + 99999) / 3 = 33343 while one
  // particle is lost, and (10 + 20 + 20) / 3 = 16.666667 once all are caught. The final list gives
  // each pattern's two wells, the second two columns right of its anchor.
  const std::string expectedSearch =
      "\n\n=====================================================\n"
      "\n <<<< Starting Well No.: 1 >>>>"
      "\n     ## Capture Rates for Current Simulation Set ##\n"
      "      Well(1): 0       Well(2): 2       Well(3): 1       Well(4): 0 \n"
      "\n        ***** Well 2 Chosen *****\n"
      "\n\n ## Now Trying to Maximize Flow Rate in Current Well ##"
      "\n ## Simulation 1 ##"
      "\n ## Not All Particles Captured! 1 out of 3 Not Captured ##"
      "\n ## Travel times: min = 10.000000   mean = 33343.000000   max = 99999.000000"
      "\n          Pattern Well 1 Flow rate increased to: -150.000000"
      "\n          Pattern Well 2 Flow rate increased to: -75.000000"
      "\n\n"
      "\n ## Simulation 2 ##"
      "\n ## Not All Particles Captured! 1 out of 3 Not Captured ##"
      "\n ## Travel times: min = 10.000000   mean = 33343.000000   max = 99999.000000"
      "\n <<<< Starting Well No.: 2 >>>>"
      "\n     ## Capture Rates for Current Simulation Set ##\n"
      "      Well(1): 0       Well(2): 0       Well(3): 1       Well(4): 0 \n"
      "\n        ***** Well 3 Chosen *****\n"
      "\n\n ## Now Trying to Maximize Flow Rate in Current Well ##"
      "\n ## Simulation 1 ##"
      "\n ## All Particles Captured! ##"
      "\n ## Travel times: min = 10.000000   mean = 16.666667   max = 20.000000"
      "\n\n\n ** Finished After 2 Wells"
      "\n   Well 1: (2,8,1)   Q = -150.000000"
      "\n   Well 2: (2,10,1)   Q = -75.000000"
      "\n   Well 3: (4,4,1)   Q = -100.000000"
      "\n   Well 4: (4,6,1)   Q = -50.000000";
  // The whole search text is compared, not a prefix, so any extra output after the final well list
  // also fails.
  EXPECT_EQ(run.search, expectedSearch);

  const std::string expectedSummary =
      "\n\n<<<< Iteration: 1 >>>>"
      "\n 2 Wells with total pumping of -225.000000 captured 2 out of 3 particles"
      "\n   Well 1 (2,8,1)   Q = -150.000000   Particles Captured = 2"
      "\n   Well 2 (2,10,1)   Q = -75.000000   Particles Captured = 0"
      "\n\n<<<< Iteration: 2 >>>>"
      "\n 4 Wells with total pumping of -375.000000 captured 3 out of 3 particles"
      "\n   Well 1 (2,8,1)   Q = -150.000000   Particles Captured = 2"
      "\n   Well 2 (2,10,1)   Q = -75.000000   Particles Captured = 0"
      "\n   Well 3 (4,4,1)   Q = -100.000000   Particles Captured = 1"
      "\n   Well 4 (4,6,1)   Q = -50.000000   Particles Captured = 0";
  // Only the part from the first iteration header onward is compared. Pumping totals add up across
  // patterns: -150 + -75 = -225, then -225 + -100 + -50 = -375.
  EXPECT_EQ(run.summary.substr(run.summary.find("\n\n<<<< Iteration: 1")), expectedSummary);

  // Site 2 is used in iteration 2: its run number is skipped.
  const std::string expectedLog =
      "talvemod: Well: 1 - Stage 1 - Run 1 of 4\nmptalve: Well: 1 - Stage 1 - Run 1 of 4\n"
      "talvemod: Well: 1 - Stage 1 - Run 2 of 4\nmptalve: Well: 1 - Stage 1 - Run 2 of 4\n"
      "talvemod: Well: 1 - Stage 1 - Run 3 of 4\nmptalve: Well: 1 - Stage 1 - Run 3 of 4\n"
      "talvemod: Well: 1 - Stage 1 - Run 4 of 4\nmptalve: Well: 1 - Stage 1 - Run 4 of 4\n"
      "talvemod: Well: 1 - Stage 2 - Run 1 of 2\nmptalve: Well: 1 - Stage 2 - Run 1 of 2\n"
      "talvemod: Well: 1 - Stage 2 - Run 2 of 2\nmptalve: Well: 1 - Stage 2 - Run 2 of 2\n"
      "talvemod: Well: 2 - Stage 1 - Run 1 of 4\nmptalve: Well: 2 - Stage 1 - Run 1 of 4\n"
      "talvemod: Well: 2 - Stage 1 - Run 3 of 4\nmptalve: Well: 2 - Stage 1 - Run 3 of 4\n"
      "talvemod: Well: 2 - Stage 1 - Run 4 of 4\nmptalve: Well: 2 - Stage 1 - Run 4 of 4\n"
      "talvemod: Well: 2 - Stage 2 - Run 1 of 2\nmptalve: Well: 2 - Stage 2 - Run 1 of 2\n"
      "talvemod: Final Simulation\nmptalve: Final Simulation\n";
  // Each model run leaves two lines, talvemod before mptalve. Iteration 1 makes two Stage 2 runs
  // because simulation 1 misses a particle; iteration 2 needs one, then the final simulation
  // follows.
  EXPECT_EQ(run.log, expectedLog);

  EXPECT_NE(run.console.find("\n\n ** Finished After 2 Wells"
                             "\n   Well 1: (2,8,1)   Q = -150.000000"
                             "\n   Well 2: (2,10,1)   Q = -75.000000"
                             "\n   Well 3: (4,4,1)   Q = -100.000000"
                             "\n   Well 4: (4,6,1)   Q = -50.000000"),
            std::string::npos)
      << run.console;
  // Fixed-width well file: the well count on two lines, then layer, row, column, rate with one
  // decimal, and 0 for each well.
  EXPECT_EQ(files[0].second,
            "         4\n         4\n"
            "         1         2         8    -150.0         0\n"
            "         1         2        10     -75.0         0\n"
            "         1         4         4    -100.0         0\n"
            "         1         4         6     -50.0         0\n");
  // One row per iteration with the same totals as the summary; Total Injection is 0 because every
  // rate here is negative.
  EXPECT_EQ(files[1].second,
            "Number of Wells,Total Q,Total Injection,Particles Captured Out of 3\n"
            "1,-225.000000,0.000000,2\n"
            "2,-375.000000,0.000000,3\n");
  EXPECT_EQ(run.exitCode, 0);
}

// Stage 1 trials side by side give the same search as one after the other,
// even when the later sites' trials finish first.
TEST(Mode2Search, RankingSideBySideMatchesSerial) {
  // The same site is run once with one job and once with three; every output except the log must
  // match exactly.
  std::vector<SearchRun> runs;
  for (const char* arguments : {"--jobs 1", "--jobs 3"}) {
    SearchSite site;
    site.write("TALVERIN.DAT", Mode2Control{}.text());
    site.write("standin.dat", mode2StandIn(kThreeParticles, "sleepcolumns 0.05\n"));
    runs.push_back(site.run(arguments));
    runs.back().log.clear();  // parallel trials log in their job folders
    // Both output files are appended to the summary so that one equality covers all three. They
    // are read while this iteration's site still exists.
    runs.back().summary += site.read("talve.wel") + site.read("TVSummary.plt");
  }
  EXPECT_EQ(runs[1].exitCode, runs[0].exitCode);
  EXPECT_EQ(runs[1].console, runs[0].console);
  EXPECT_EQ(runs[1].report, runs[0].report);
  EXPECT_EQ(runs[1].summary, runs[0].summary);
  // The equalities alone would also pass if both runs failed the same way, so the expected choice
  // of site 3 is checked as well.
  EXPECT_NE(runs[1].search.find("***** Well 3 Chosen"), std::string::npos) << runs[1].search;
}

// What a search must show: pieces of the whole report, the summary and the
// stand-in log, each list in order; pieces that must be absent; whole files;
// a console piece; and the exit status.
struct Mode2Case {
  // Member order matters: the case builders below fill these fields by aggregate initialization,
  // position by position.
  const char* name;
  Mode2Control control;
  std::vector<std::string> particles;
  std::vector<std::string> reportHas;
  std::vector<std::string> reportHasNot;
  std::vector<std::string> logHas;
  std::vector<std::string> logHasNot;
  std::vector<std::string> summaryHas;
  // Each pair is a file name and its expected whole text; comparison is by index against the run's
  // copy.
  std::vector<std::pair<std::string, std::string>> files;
  std::string consoleHas;
  // Defaults to 0, but every builder passes an explicit status.
  int exitCode = 0;
};

// Fixture with no state; it only fixes the parameter type for the table.
class Mode2Table : public ::testing::TestWithParam<Mode2Case> {};

TEST_P(Mode2Table, ReportLogFilesAndExit) {
  const Mode2Case& c = GetParam();
  // GetParam gives a const case, and runMode2 overwrites the second members, so a copy is filled
  // while c.files keeps the expected texts.
  std::vector<std::pair<std::string, std::string>> files = c.files;
  const SearchRun run = runMode2(c.control, c.particles, &files);
  // expectInOrder resumes each search after the previous match, so pieces must appear in list
  // order and cannot overlap. Its ASSERT returns only from the helper, so the later checks here
  // still run.
  expectInOrder(run.report, c.reportHas);
  for (const std::string& piece : c.reportHasNot)
    EXPECT_EQ(run.report.find(piece), std::string::npos) << piece << "\n" << run.report;
  expectInOrder(run.log, c.logHas);
  for (const std::string& piece : c.logHasNot)
    EXPECT_EQ(run.log.find(piece), std::string::npos) << piece << "\n" << run.log;
  // Summary pieces are matched in order, like the report and the log.
  expectInOrder(run.summary, c.summaryHas);
  // Relies on runMode2 leaving files in the same order as c.files.
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(files[i].second, c.files[i].second) << files[i].first;
  // The stand-in knows as many particles as the control file.
  EXPECT_EQ(run.console.find("** WARNING ** Endpoint file"), std::string::npos) << run.console;
  // An empty consoleHas means the console is not checked beyond the endpoint warning.
  if (!c.consoleHas.empty()) {
    EXPECT_NE(run.console.find(c.consoleHas), std::string::npos) << run.console;
  }
  EXPECT_EQ(run.exitCode, c.exitCode) << run.console;
}

Mode2Control withSettings(const std::string& settings, int particleCount = 3) {
  Mode2Control c;
  c.settings = settings;
  c.particles = " " + std::to_string(particleCount) + " 1.0";
  for (int i = 0; i < particleCount; ++i) c.particles += "\n 0 0 1 1.0 100";
  return c;
}

// Expects no second simulation and no rate increase, and the only Stage 2 run of each iteration is
// run 1 of 3.
Mode2Case polishOffMakesOneRun() {
  // Three runs allowed, but without polishing every iteration makes one.
  return Mode2Case{"polish_off_one_stage2_run",
                   withSettings(" 2 3 3 0 1.5 0.5 1 0 100.0 0 0 0 0"),
                   kThreeParticles,
                   {"\n        ***** Well 2 Chosen *****\n", "\n ## Simulation 1 ##",
                    "\n <<<< Starting Well No.: 2 >>>>", "\n        ***** Well 3 Chosen *****\n",
                    "\n ## All Particles Captured! ##",
                    "\n\n\n ** Finished After 2 Wells\n   Well 1: (2,8,1)   Q = -100.000000"},
                   {"\n ## Simulation 2 ##", "Flow rate increased"},
                   {"Well: 1 - Stage 2 - Run 1 of 3", "Well: 2 - Stage 1 - Run 1 of 4",
                    "Well: 2 - Stage 2 - Run 1 of 3", "Final Simulation"},
                   {"Run 2 of 3"},
                   {},
                   {},
                   "",
                   0};
}

// Sites 1 and 3 both score 1; the expected summary places well 1 at (2,4), site 1's anchor.
// Meeting no target within one well, the search exits with status 3.
Mode2Case tieGoesToLowerSite() {
  // (1,4) is reached by site 1, (6,4) by site 3 only: scores 1, 0, 1, 0.
  return Mode2Case{"tie_lower_site_number_wins",
                   withSettings(" 2 1 1 0 1.5 0.5 1 0 100.0 0 0 0 0", 2),
                   {"1 4 1", "6 4 1"},
                   {"      Well(1): 1       Well(2): 0       Well(3): 1       Well(4): 0 \n"
                    "\n        ***** Well 1 Chosen *****\n"},
                   {},
                   {},
                   {},
                   {"\n   Well 1 (2,4,1)   Q = -100.000000   Particles Captured = 1"},
                   {},
                   "\n Could not get an optimum solution with only 1 wells!",
                   3};
}

// The total -300 is -100 - 50 for each of the two patterns. The log must not show site 1's Stage 1
// run in iteration 2, because site 1 is already used.
Mode2Case allZeroChoosesLowestFreeSite() {
  // Nothing reachable from any site: site 1 first, then (site 1 used) site 2,
  // and the well limit of 2 ends the search.
  return Mode2Case{"all_zero_lowest_free_site",
                   withSettings(" 2 1 2 0 1.5 0.5 1 0 100.0 0 0 0 0", 2),
                   {"9 9 1", "10 1 1"},
                   {"      Well(1): 0       Well(2): 0       Well(3): 0       Well(4): 0 \n"
                    "\n        ***** Well 1 Chosen *****\n",
                    "\n <<<< Starting Well No.: 2 >>>>",
                    "      Well(1): 0       Well(2): 0       Well(3): 0       Well(4): 0 \n"
                    "\n        ***** Well 2 Chosen *****\n",
                    "\n\n\n Could not get an optimum solution with only 2 wells!"},
                   {"Finished After"},
                   {"Well: 2 - Stage 1 - Run 2 of 4", "Well: 2 - Stage 2 - Run 1 of 1"},
                   {"Well: 2 - Stage 1 - Run 1 of 4", "Final Simulation"},
                   {"\n 4 Wells with total pumping of -300.000000 captured 0 out of 2 particles"
                    "\n   Well 1 (2,4,1)   Q = -100.000000   Particles Captured = 0"
                    "\n   Well 2 (2,6,1)   Q = -50.000000   Particles Captured = 0"
                    "\n   Well 3 (2,8,1)   Q = -100.000000   Particles Captured = 0"},
                   {},
                   "\n Could not get an optimum solution with only 2 wells!",
                   3};
}

// The report reprints iteration 1's scores, still giving used site 2 its 2, yet the choice is site
// 3, and iteration 2 runs no Stage 1 trial.
Mode2Case rankOnceNeverRechoosesUsedSite() {
  // Ranked only in iteration 1 (scores 0, 2, 1, 0): iteration 2 keeps those
  // scores, passes over the used site 2 and takes site 3.
  return Mode2Case{"rank_once_used_site_not_chosen_again",
                   withSettings(" 2 1 3 0 1.5 0.5 0 0 100.0 0 0 0 0"),
                   kThreeParticles,
                   {"\n        ***** Well 2 Chosen *****\n", "\n <<<< Starting Well No.: 2 >>>>",
                    "      Well(1): 0       Well(2): 2       Well(3): 1       Well(4): 0 \n"
                    "\n        ***** Well 3 Chosen *****\n",
                    "\n\n\n ** Finished After 2 Wells"},
                   {},
                   {"Well: 1 - Stage 1 - Run 4 of 4", "Well: 1 - Stage 2 - Run 1 of 1",
                    "Well: 2 - Stage 2 - Run 1 of 1"},
                   {"Well: 2 - Stage 1"},
                   {},
                   {},
                   "",
                   0};
}

// Well 2 sits at (2,10), two columns right of anchor (2,8), so the pumping total is just -100
// while 30 appears in the injection column.
Mode2Case extractionTotalOnlyNegative() {
  // The pattern's second well injects 30: the pumping total counts only the
  // extraction, TVSummary.plt carries the injection apart. One pattern
  // catches 2 of 3 particles: the well limit ends the search.
  Mode2Control control = withSettings(" 2 1 1 0 1.5 0.5 1 0 100.0 0 0 0 0");
  // The first well line keeps the default rates; the second injects 30.
  control.pattern = " 2\n 1 0 0 -100 -50 -400 5.0\n 1 0 2 30 10 60 5.0";
  return Mode2Case{"extraction_total_counts_negative_rates_only",
                   control,
                   kThreeParticles,
                   {"\n        ***** Well 2 Chosen *****\n"},
                   {},
                   {},
                   {},
                   {"\n 2 Wells with total pumping of -100.000000 captured 2 out of 3 particles"
                    "\n   Well 1 (2,8,1)   Q = -100.000000   Particles Captured = 2"
                    "\n   Well 2 (2,10,1)   Q = 30.000000   Particles Captured = 0"},
                   {{"TVSummary.plt",
                     "Number of Wells,Total Q,Total Injection,Particles Captured Out of 3\n"
                     "1,-100.000000,30.000000,2\n"}},
                   "",
                   3};
}

// Expects the message before any search: no separator line, no location list and no model run in
// the log, with exit status 3.
Mode2Case noLegalSites() {
  Mode2Control control;
  control.legal = legalRows(0, 0);
  return Mode2Case{"no_legal_sites",
                   control,
                   kThreeParticles,
                   {"\n No legal sites found for well patterns!"},
                   {"=====", "Mode 2 well pattern location"},
                   {},
                   {"Well:"},
                   {},
                   {},
                   "\n No legal sites found for well patterns!",
                   3};
}

Mode2Case patternReachingPastGridIsNotASite() {
  // Wells three columns apart: column period 1 + 3 + 1 = 5, anchors in columns
  // 5 and 10. Row 10 alone is legal, every cell of it, yet from (10,10) the
  // second well would stand in column 13, outside the grid. The one site
  // reaches no particle: the well limit ends the search.
  Mode2Control control = withSettings(" 2 1 1 0 1.5 0.5 1 0 100.0 0 0 0 0", 1);
  // The second well is three columns from the anchor, so every anchor must leave three columns to
  // its right.
  control.pattern = " 2\n 1 0 0 -100 -50 -400 5.0\n 1 0 3 -50 -25 -400 5.0";
  // Only row 10 is legal for anchors in this case.
  control.legal = legalRows(10, 10);
  return Mode2Case{"pattern_past_last_column_is_not_a_site",
                   control,
                   {"1 1 1"},
                   {"\n Mode 2 well pattern location 1 at (10,5)" + std::string(kSearchStartLine),
                    "      Well(1): 0 \n"},
                   {"location 2"},
                   {"Well: 1 - Stage 1 - Run 1 of 1"},
                   {},
                   {},
                   {},
                   "",
                   3};
}

// The third iteration header is followed at once by the out-of-wells message, no model run is
// logged for well 3, yet the summary still carries an iteration 3 header.
Mode2Case outOfSites() {
  // Rows 2 and 3 legal: two sites, both used after two iterations; the third
  // iteration has no free site to rank.
  Mode2Control control = withSettings(" 2 1 3 0 1.5 0.5 1 0 100.0 0 0 0 0", 1);
  // Two legal rows give the two sites that the comment above counts.
  control.legal = legalRows(2, 3);
  return Mode2Case{"out_of_sites",
                   control,
                   {"9 9 1"},
                   {"\n        ***** Well 1 Chosen *****\n", "\n        ***** Well 2 Chosen *****\n",
                    "\n <<<< Starting Well No.: 3 >>>>\n\n *** Out of Wells ***\n"},
                   {"Could not get"},
                   {"Well: 2 - Stage 1 - Run 2 of 2"},
                   {"Well: 3"},
                   {"\n\n<<<< Iteration: 3 >>>>"},
                   {},
                   "",
                   3};
}

// With a limit of 0, the failure message follows the search start line directly: no well header
// and no model run.
Mode2Case maxWellsZero() {
  return Mode2Case{"max_wells_zero",
                   withSettings(" 2 1 0 0 1.5 0.5 1 0 100.0 0 0 0 0"),
                   kThreeParticles,
                   {std::string(kSearchStartLine) +
                    "\n\n\n Could not get an optimum solution with only 0 wells!"},
                   {"Starting Well"},
                   {},
                   {"Well:"},
                   {},
                   {},
                   "\n Could not get an optimum solution with only 0 wells!",
                   3};
}

// Both uncaptured particles report 99999 in the lock-out pass, so min, mean and max agree. The one
// pattern's total of -150 is -100 + -50.
Mode2Case lockOutAndCaptureCell() {
  // The particle at (6,4) starts in a capture cell and may take 100000 days:
  // the lock-out pass (empty set) catches it, so site 3 scores nothing, and
  // the first Stage 2 run counts it as caught.
  Mode2Control control = withSettings(" 2 1 3 0 1.5 0.5 1 1 100.0 0 0 0 0");
  control.captureCells = " 1\n 1 6 4";
  // Only the third particle's time limit is raised, to 100000; the other two keep 100.
  control.particles = " 3 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100000";
  return Mode2Case{"lock_out_and_capture_cell",
                   control,
                   kThreeParticles,
                   {"\n <<<< Starting Well No.: 1 >>>>"
                    "\n <<<<<<<<<< Finding Particles Not Captured >>>>>>>>>>"
                    "\n       Min time = 99999.000000   Mean = 99999.000000   Max = 99999.000000"
                    "\n       2 out of 3 Particles Not Captured ##"
                    "\n <<<<<<<<<<<<<<<<<<<<<<<>>>>>>>>>>>>>>>>>>>>>>>>>>>>"
                    "\n     ## Capture Rates for Current Simulation Set ##\n"
                    "      Well(1): 0       Well(2): 2       Well(3): 0       Well(4): 0 \n",
                    "\n ## All Particles Captured! ##",
                    "\n\n\n ** Finished After 1 Wells"},
                   {},
                   {"talvemod: Well: 1 - Locking Out Particles\n", "Well: 1 - Stage 1 - Run 1 of 4"},
                   {},
                   {"\n 2 Wells with total pumping of -150.000000 captured 3 out of 3 particles"},
                   {},
                   "",
                   0};
}

// The expected texts count 2 particles, not 3, both in the simulation line and in the summary.
// Missing the target with a one-well limit gives exit status 3.
Mode2Case negativeWeightInCaptureCell() {
  // The particle at (6,4) weighs -1 and ends in a capture cell in time: it
  // counts against the target although both others are captured, and site 3,
  // whose well would catch it, scores -1.
  Mode2Control control = withSettings(" 2 1 1 0 1.5 0.5 1 0 100.0 0 0 0 0");
  control.captureCells = " 1\n 1 6 4";
  // The third particle weighs -1.0 and keeps the long time limit of 100000.
  control.particles = " 3 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 -1.0 100000";
  return Mode2Case{"negative_weight_in_capture_cell_counts_against",
                   control,
                   kThreeParticles,
                   {"      Well(1): 0       Well(2): 2       Well(3): -1       Well(4): 0 \n"
                    "\n        ***** Well 2 Chosen *****\n",
                    "\n ## Not All Particles Captured! 1 out of 2 Not Captured ##"},
                   {"Finished After"},
                   {},
                   {},
                   {"\n 2 Wells with total pumping of -150.000000 captured 1 out of 2 particles"},
                   {},
                   "\n Could not get an optimum solution with only 1 wells!",
                   3};
}

// Each case's name becomes the test name, so names must be unique and use only letters, digits and
// underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, Mode2Table,
    ::testing::Values(polishOffMakesOneRun(), tieGoesToLowerSite(), allZeroChoosesLowestFreeSite(),
                      rankOnceNeverRechoosesUsedSite(), extractionTotalOnlyNegative(),
                      noLegalSites(), patternReachingPastGridIsNotASite(), outOfSites(),
                      maxWellsZero(), lockOutAndCaptureCell(), negativeWeightInCaptureCell()),
    [](const ::testing::TestParamInfo<Mode2Case>& info) { return std::string(info.param.name); });

}  // namespace
