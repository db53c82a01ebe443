// Control files that set-up refuses, and the files it cannot do without.
#include <gtest/gtest.h>

#include <string>

#include "run_talverin.h"

namespace {

// A valid level 2.5 Mode 1 file whose pieces the cases replace.
struct Pieces {
  std::string header = "talverin 2.5\n";
  std::string settings = " 1 5 2 0 50.0 25.0 0 0 90.0 0 1 0 0\n";
  std::string grid = " 10 12 2 -999.0\n";
  std::string spacing = " 1 1 1 1\n";
  std::string wells = " 1 0\n 1 2 3 4 -100 -50 -10 -500 2.0 1.0 1\n";
  std::string given = " 0\n";
  std::string injection = " 1\n 1 5 5 2.0 1.0 1\n";
  std::string particles = " 1 1.0\n 1.0 2.0 1 1.0 100.0 1\n";
};

std::string controlText(const Pieces& p) {
  return p.header + "#\n" + p.settings + "#\n" + p.grid + "#\n" + p.spacing + "#\n w.wel\n#\n d.ddn\n#\n" +
         p.wells + "#\n" + p.given + "#\n 0\n#\n 0\n#\n" + p.injection + "#\n" + p.particles +
         "#\n 0\n";
}

struct RefusalCase {
  const char* name;
  Pieces pieces;
  int exitCode;
  std::string consoleEnd;  // the console ends with this text
};

Pieces with(std::string Pieces::*field, const std::string& text) {
  Pieces p;
  p.*field = text;
  return p;
}

// A Mode 2 file on a 4 x 4 grid of one layer: the legal-site codes take the
// given wells' place and there is no injection block.
Pieces mode2(const std::string& spacing, const std::string& patterns) {
  Pieces p;
  p.settings = " 2 5 2 0 1.5 25.0 0 0 90.0 0 1 0 0\n";
  p.grid = " 4 4 1 -999.0\n";
  p.spacing = spacing;
  p.wells = patterns;
  p.given = " 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
  p.injection = "";
  return p;
}

class SetupRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SetupRefusal, MessageAndExitStatus) {
  const RefusalCase& c = GetParam();
  const TalverinRun run = runTalverin(controlText(c.pieces));
  EXPECT_EQ(run.exitCode, c.exitCode);
  ASSERT_GE(run.console.size(), c.consoleEnd.size()) << run.console;
  EXPECT_EQ(run.console.substr(run.console.size() - c.consoleEnd.size()), c.consoleEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SetupRefusal,
    ::testing::Values(
        // Set-up passes and the search starts; without model programs every
        // ranking trial fails and no candidate can be chosen.
        RefusalCase{"valid_file_passes", Pieces{}, 4,
                    "\n ** ERROR ** No candidate scored above 0, and the ranking trial of "
                    "candidate 1 failed\n"},
        RefusalCase{"no_rate_runs", with(&Pieces::settings, " 1 0 2 0 50.0 25.0 0 0 90.0 0 1 0 0\n"),
                    2, "\n ** ERROR ** Maximum number of runs to increase the flow rate (0) must be "
                       "at least 1"},
        RefusalCase{"zero_rate_increment",
                    with(&Pieces::settings, " 1 5 2 0 0.0 25.0 0 0 90.0 0 1 0 0\n"), 2,
                    "\n ** ERROR ** Flow rate increment (0.000000) must be a number above 0"},
        RefusalCase{"negative_rate_decrement",
                    with(&Pieces::settings, " 1 5 2 0 50.0 -0.5 0 0 90.0 0 1 0 0\n"), 2,
                    "\n ** ERROR ** Decrement in flow rate (-0.500000) must be a number above 0"},
        RefusalCase{"negative_rate_runs",
                    with(&Pieces::settings, " 1 -3 2 0 50.0 25.0 0 0 90.0 0 1 0 0\n"), 2,
                    "\n ** ERROR ** Maximum number of runs to increase the flow rate (-3) must be "
                    "at least 1"},
        RefusalCase{"upper_case_name_is_not_valid", with(&Pieces::header, "TALVERIN 2.6\n"), 2,
                    bannerLines() + "\n ** ERROR ** Not a valid Talverin data file"},
        RefusalCase{"mode_3", with(&Pieces::settings, " 3 5 2 0 50.0 25.0 0 0 90.0 0 1 0 0\n"), 2,
                    "\n ** ERROR ** Run mode 3 is not valid: use 1 (all potential wells "
                    "predefined) or 2 (well patterns)"},
        RefusalCase{"mode_lost_to_comment_point", with(&Pieces::settings, "10 5 2 0 50 25 0 0 90 0 1 0 0\n"),
                    2, "\n ** ERROR ** Run mode 0 is not valid: use 1 (all potential wells "
                       "predefined) or 2 (well patterns)"},
        RefusalCase{"too_many_given_wells",
                    with(&Pieces::given, " 3\n 1 1 1 1 -1 -1 -1 1 1 1\n"), 1,
                    "\n Error - Too many Given well locations!"},
        RefusalCase{"screen_below_model",
                    with(&Pieces::wells, " 1 0\n 2 3 3 4 -100 -50 -10 -500 2.0 1.0 1\n"), 2,
                    "\n ** ERROR ** Potential well 1: screen from layer 2 to layer 3 is outside "
                    "the model layers 1 to 2"},
        // A grid of no rows passes the cell bound with any layer count: the
        // screen's rates must be in the file, never claimed up front.
        RefusalCase{"screen_of_two_billion_layers_runs_past_the_file",
                    [] {
                      Pieces p;
                      p.grid = " 0 12 2147483647 -999.0\n";
                      p.wells = " 1 0\n 1 2147483647 3 4 -100 -50 -10 -500 2.0 1.0 1\n";
                      return p;
                    }(),
                    2,
                    "\n ** ERROR ** Potential well 1: the control file ends inside its layer rates"},
        RefusalCase{"screen_upside_down",
                    with(&Pieces::wells, " 1 0\n 2 1 3 4 -100 -10 -500 2.0 1.0 1\n"), 2,
                    "\n ** ERROR ** Potential well 1: screen from layer 2 to layer 1 is outside "
                    "the model layers 1 to 2"},
        RefusalCase{"given_screen_from_layer_0",
                    with(&Pieces::given, " 1\n 0 1 3 4 -100 -10 -500 2.0 1.0 1\n"), 2,
                    "\n ** ERROR ** Given well 1: screen from layer 0 to layer 1 is outside the "
                    "model layers 1 to 2"},
        RefusalCase{"candidate_zone_1000",
                    with(&Pieces::wells, " 1 0\n 1 1 3 4 -100 -10 -500 2.0 1.0 1000\n"), 2,
                    "\n ** ERROR ** Potential well 1: zone 1000 is outside 0 to 999"},
        RefusalCase{"injection_zone_negative", with(&Pieces::injection, " 1\n 1 5 5 2.0 1.0 -1\n"), 2,
                    "\n ** ERROR ** Injection well 1: zone -1 is outside 0 to 999"},
        RefusalCase{"particle_zone_1000",
                    with(&Pieces::particles, " 1 1.0\n 1.0 2.0 1 1.0 100.0 1000\n"), 2,
                    "\n ** ERROR ** Particle 1: zone 1000 is outside 0 to 999"},
        RefusalCase{"negative_particle_count", with(&Pieces::particles, " -5 1.0\n"), 2,
                    "\n ** ERROR ** Number of particle starting locations (-5) is not valid"},
        RefusalCase{"huge_candidate_count", with(&Pieces::wells, " 2000001 0\n"), 2,
                    "\n ** ERROR ** Number of potential wells (2000001) is not valid"},
        RefusalCase{"priority_wells_exceed_total", with(&Pieces::wells, " 1 2\n"), 2,
                    "\n ** ERROR ** Number of 2nd priority wells (2) must lie between 0 and the "
                    "number of potential wells (1)"},
        RefusalCase{"negative_grid", with(&Pieces::grid, " -10 12 2 -999.0\n"), 2,
                    "\n ** ERROR ** A model grid of -10 rows, 12 columns and 2 layers is not valid"},
        RefusalCase{"huge_grid", with(&Pieces::grid, " 10000 10000 1 -999.0\n"), 2,
                    "\n ** ERROR ** A model grid of 10000 rows, 10000 columns and 1 layers is "
                    "not valid"},
        RefusalCase{"pattern_without_wells", mode2(" 1\n", " 0\n"), 2,
                    "\n ** ERROR ** The well pattern has no wells: give at least one"},
        RefusalCase{"pattern_row_period_below_1",
                    mode2(" -4\n", " 2\n 1 0 0 -100 0 0 0\n 1 0 2 -50 0 0 0\n"), 2,
                    "\n ** ERROR ** Minimum number of cells between well patterns (-4) gives a "
                    "row period of -3; it must be at least 1"},
        RefusalCase{"pattern_column_period_0",
                    mode2(" -1\n", " 2\n 1 0 0 -100 0 0 0\n 1 3 0 -50 0 0 0\n"), 2,
                    "\n ** ERROR ** Minimum number of cells between well patterns (-1) gives a "
                    "column period of 0; it must be at least 1"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(SetupFiles, MissingControlFile) {
  const TalverinRun run = runTalverin("", "");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.console, bannerLines() + "\n ** ERROR ** Unable to Open talverin.dat file");
  EXPECT_EQ(run.report, bannerLines() + "\n\n");
  EXPECT_FALSE(run.debugCreated);
}

TEST(SetupFiles, ReportThatCannotBeCreatedStopsTheRun) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/talverin_noreport_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  fs::create_directory(dir / "talverin.out");  // a folder where the report should go
  const std::string command =
      "cd '" + dir.string() + "' && '" TALVE_BIN_DIR "/talverin' > console.txt";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_EQ(readFileText(dir / "console.txt"),
            bannerLines() + "\n ** ERROR ** Unable to Create talverin.out file");
  fs::remove_all(dir);
}

}  // namespace
