// The wrapper scripts talvemod.exe and mptalve.exe, run with stand-in MODFLOW
// and MODPATH programs made here: the budget unit in the well file, the exit
// status after an abnormal or unconverged MODFLOW run, and no endpoint after a
// failed MODPATH.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/file_text.h"

namespace {

namespace fs = std::filesystem;

using Settings = std::vector<std::pair<std::string, std::string>>;
using Files = std::vector<std::pair<std::string, std::string>>;

fs::path makeFolder(const std::string& caseName) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path folder = fs::path(::testing::TempDir()) /
                          ("wrappers_" + std::string(info->test_suite_name()) + "_" + info->name()) / caseName;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void writeFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, text] : files) writeFileText(folder / name, text);
}

void writeProgram(const fs::path& path, const std::string& body) {
  writeFileText(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// Copies a wrapper into the folder with its settings edited, as a user does.
void installWrapper(const fs::path& folder, const std::string& name, const Settings& settings) {
  std::istringstream lines(readFileText(fs::path(TALVE_WRAPPER_DIR) / name));
  std::string script;
  std::string line;
  std::vector<bool> used(settings.size(), false);
  while (std::getline(lines, line)) {
    for (std::size_t i = 0; i < settings.size(); ++i) {
      if (line.rfind(settings[i].first + "=", 0) == 0) {
        line = settings[i].first + "='" + settings[i].second + "'";
        used[i] = true;
      }
    }
    script += line + "\n";
  }
  for (std::size_t i = 0; i < settings.size(); ++i) ASSERT_TRUE(used[i]) << name << " has no setting " << settings[i].first;
  writeProgram(folder / name, script);
}

int run(const fs::path& folder, const std::string& program) {
  const std::string command = "cd '" + folder.string() + "' && ./" + program + " > console.txt 2> errors.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- talvemod.exe -----------------------------------------------------------

// The well file as talverin writes it: the count alone on the first line.
const char kWellLines[] =
    "         1         2         3    -100.0         0\n"
    "         1         4         4     -50.0         0\n"
    "         2         4         4     -50.0         0\n";
const std::string kWellFile = std::string("         3\n         3\n") + kWellLines;

const char kNameFile[] = "LIST 2 site.lst\nDIS 11 site.dis\nBAS6 12 site.bas\nLPF 13 site.lpf\nWEL 14 site.wel\n"
                         "DATA(BINARY) 50 site.cbc REPLACE\n";

const char kNormalEnd[] = "printf ' Normal termination of simulation\\n' >> site.lst\n";

// MODFLOW-2005's words when the solver fails: in the listing for the step, and
// on the console at the end of the run.
const char kStepNotConverged[] =
    "printf '%s\\n' '****FAILED TO MEET SOLVER CONVERGENCE CRITERIA IN TIME STEP    1 OF STRESS PERIOD    1****'"
    " 'FAILURE TO MEET SOLVER CONVERGENCE CRITERIA' >> site.lst\n";
const char kRunNotConverged[] = "printf '%s\\n' ' FAILED TO MEET SOLVER CONVERGENCE CRITERIA            1  TIME(S)'\n";

// Records what the stand-in MODFLOW was given and saw.
const char kRecordRun[] = "printf '%s\\n' \"$1\" > modflow-args.txt\ncp -- site.wel seen.wel\n";

struct ModflowCase {
  const char* name;
  std::string modflow;  // body of the stand-in MODFLOW
  Files files;          // written before the run, after the site files
  Settings settings;    // besides MODFLOW
  int status;
  bool failedMark;              // talvemod.failed left for mptalve.exe
  std::string seenFirstLine;    // first line of the well file MODFLOW read; empty: MODFLOW must not run
  const char* message;          // part of the wrapper's own message
};

std::vector<ModflowCase> modflowCases() {
  const std::string listing = "printf ' MODFLOW-2005\\n' > site.lst\n";
  const std::string withUnit = "         3        50";
  return {
      {"normal_end", kRecordRun + listing + kNormalEnd, {}, {}, 0, false, withUnit, ""},
      {"input_error_with_status_0",
       kRecordRun + listing + "printf ' ERROR OPENING FILE ON UNIT 14\\n' >> site.lst\n", {}, {}, 1, true, withUnit,
       "did not terminate normally"},
      {"abnormal_termination", kRecordRun + listing + "printf ' Abnormal termination\\n' >> site.lst\n", {}, {}, 1,
       true, withUnit, "did not terminate normally"},
      // A listing left by an earlier normal run says nothing about this one.
      {"stale_listing", kRecordRun, {{"site.lst", " Normal termination of simulation\n"}}, {}, 1, true, withUnit,
       "did not terminate normally"},
      {"non_zero_status", kRecordRun + listing + kNormalEnd + "exit 3\n", {}, {}, 1, true, withUnit,
       "ended with status 3"},
      // MODFLOW-2005 1.12.01b: status 0, outputs written, and the console's
      // last line replaces "Normal termination".
      {"not_converged", kRecordRun + listing + kStepNotConverged + kRunNotConverged, {}, {}, 2, false, withUnit,
       "did not converge"},
      // A build that tells of the failure in its listing only.
      {"not_converged_in_listing_only", kRecordRun + listing + kStepNotConverged + kNormalEnd, {}, {}, 2, false,
       withUnit, "did not converge"},
      // A failed step, then no word of the run's end: its outputs may be missing.
      {"not_converged_then_stopped", kRecordRun + listing + kStepNotConverged, {}, {}, 1, true, withUnit,
       "did not terminate normally"},
      {"killed", kRecordRun + listing + "kill -s KILL $$\n", {}, {}, 1, true, withUnit, "ended with status 137"},
      {"normal_end_on_console_only", kRecordRun + listing + "printf ' Normal termination of simulation\\n'\n", {}, {}, 0,
       false, withUnit, ""},
      {"program_missing", "", {}, {{"MODFLOW", "./no-such-modflow"}}, 1, true, "", "ended with status 127"},
      // Run twice on one well file: the unit is replaced, not added again.
      {"unit_already_there", kRecordRun + listing + kNormalEnd,
       {{"site.wel", std::string("         3        40\n         3\n") + kWellLines}}, {}, 0, false, withUnit, ""},
      {"budget_unit_not_a_number", kRecordRun + listing + kNormalEnd, {}, {{"BUDGET_UNIT", "5O"}}, 1, true, "",
       "BUDGET_UNIT '5O' is not a unit number"},
      {"no_list_line", kRecordRun + listing + kNormalEnd, {{"site.nam", "DIS 11 site.dis\nBAS6 12 site.bas\n"}}, {}, 1,
       true, "", "no LIST line"},
      {"well_file_missing", kRecordRun + listing + kNormalEnd, {}, {{"WELL_FILE", "other.wel"}}, 1, true, "",
       "well file 'other.wel' not found"},
  };
}

void writeModflowSite(const fs::path& folder) {
  writeFiles(folder, {{"site.nam", kNameFile}, {"site.wel", kWellFile}});
}

TEST(TalvemodWrapper, RunsModflowAndJudgesItsEnd) {
  for (const ModflowCase& c : modflowCases()) {
    SCOPED_TRACE(c.name);
    const fs::path folder = makeFolder(c.name);
    writeModflowSite(folder);
    writeFiles(folder, c.files);
    writeProgram(folder / "fake-modflow", c.modflow);
    Settings settings = {{"MODFLOW", "./fake-modflow"}, {"NAME_FILE", "site.nam"}, {"WELL_FILE", "site.wel"},
                         {"BUDGET_UNIT", "50"}};
    for (const auto& s : c.settings)
      for (auto& base : settings)
        if (base.first == s.first) base.second = s.second;
    installWrapper(folder, "talvemod.exe", settings);

    EXPECT_EQ(c.status, run(folder, "talvemod.exe")) << readFileText(folder / "errors.txt");
    EXPECT_EQ(c.failedMark, fs::exists(folder / "talvemod.failed"));
    const std::string errors = readFileText(folder / "errors.txt");
    if (*c.message != '\0') {
      EXPECT_NE(std::string::npos, errors.find(c.message)) << errors;
      if (c.failedMark) {
        EXPECT_NE(std::string::npos, readFileText(folder / "talvemod.failed").find(c.message));
      }
    } else {
      EXPECT_EQ("", errors);
    }
    if (c.seenFirstLine.empty()) {
      EXPECT_FALSE(fs::exists(folder / "modflow-args.txt"));
      continue;
    }
    EXPECT_EQ("site.nam\n", readFileText(folder / "modflow-args.txt"));
    // The rest of the well file is MODFLOW's input as talverin wrote it.
    EXPECT_EQ(c.seenFirstLine + "\n         3\n" + kWellLines, readFileText(folder / "seen.wel"));
  }
}

TEST(TalvemodWrapper, ShowsModflowConsoleOutput) {
  const fs::path folder = makeFolder("console");
  writeModflowSite(folder);
  writeProgram(folder / "fake-modflow", std::string("printf 'solving\\n'\n") + kNormalEnd);
  installWrapper(folder, "talvemod.exe", {{"MODFLOW", "./fake-modflow"}});
  EXPECT_EQ(0, run(folder, "talvemod.exe"));
  EXPECT_EQ("solving\n", readFileText(folder / "console.txt"));
}

// Blanks, a leading dash and an '=' in file names; a quoted listing name.
TEST(TalvemodWrapper, HandlesOddFileNames) {
  const fs::path folder = makeFolder("odd_names");
  writeFiles(folder, {{"my site.nam", "# site\nLIST 2 'list file.lst'\nWEL 14 '-w =x.wel'\n"}, {"-w =x.wel", kWellFile}});
  writeProgram(folder / "fake modflow",
               "printf '%s\\n' \"$1\" > modflow-args.txt\ncp -- '-w =x.wel' seen.wel\n"
               "printf ' Normal termination of simulation\\n' > 'list file.lst'\n");
  installWrapper(folder, "talvemod.exe",
                 {{"MODFLOW", "./fake modflow"}, {"NAME_FILE", "my site.nam"}, {"WELL_FILE", "-w =x.wel"},
                  {"BUDGET_UNIT", "7"}});
  EXPECT_EQ(0, run(folder, "talvemod.exe")) << readFileText(folder / "errors.txt");
  EXPECT_EQ("my site.nam\n", readFileText(folder / "modflow-args.txt"));
  EXPECT_EQ("         3         7\n         3\n" + std::string(kWellLines), readFileText(folder / "seen.wel"));
  EXPECT_FALSE(fs::exists(folder / "talvemod.failed"));
}

// ---- mptalve.exe ------------------------------------------------------------

// One row of two columns 10 wide; IBOUND 1 and 2.
const Files kTrackingSite = {
    {"site.nam", "LIST 2 site.lst\nDIS 11 site.dis\nBAS6 12 site.bas\n"},
    {"site.dis", "1 1 2 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n"},
    {"site.bas", "FREE\nINTERNAL 1 (FREE) 0\n1 2\n-999.0\nCONSTANT 9.0\n"},
    {"site.mpsim", "MODPATH simulation file (read by the stand-in only by name)\n"},
};

// Particle 2 first: it starts in column 1 and ends in column 2 at time 100;
// particle 1 starts in column 2 and ends in column 1 at time 40.
const std::string kModpathHeader = "MODPATH_ENDPOINT_FILE 7 2\n1 2 2 2 0.0 0.0 0.0 0.0\n0 0 2 0 0 0 0 0 0 0\n1\nG\nEND HEADER\n";
const std::string kModpathRecord2 = "2 1 2 2 0.0 100.0 1 1 0.5 0.5 0.5 5.0 5.0 5.0 1 0 2 1 0.5 0.5 0.5 15.0 5.0 5.0 1 2\n";
const std::string kModpathRecord1 = "1 1 1 2 0.0 40.0 2 1 0.5 0.5 0.5 15.0 5.0 5.0 1 0 1 1 0.5 0.5 0.5 5.0 5.0 5.0 1 1\n";

// Records what the stand-in MODPATH was given.
const char kRecordModpath[] = "printf '%s\\n' \"$1\" > modpath-args.txt\n";

struct ModpathCase {
  const char* name;
  std::string modpath;  // body of the stand-in MODPATH
  Files files;          // written before the run, besides the site
  Settings settings;    // besides the defaults
  int status;
  bool modpathRuns;
  const char* message;
};

std::vector<ModpathCase> modpathCases() {
  const std::string writeAll = "cat > site.mpend <<'END'\n" + kModpathHeader + kModpathRecord2 + kModpathRecord1 + "END\n";
  const std::string writeOne = "cat > site.mpend <<'END'\n" + kModpathHeader + kModpathRecord2 + "END\n";
  return {
      {"normal", kRecordModpath + writeAll, {}, {}, 0, true, ""},
      {"modpath_fails", kRecordModpath + writeOne + "exit 1\n", {}, {}, 1, true, "ended with status 1"},
      // An endpoint file of an earlier run must not be converted again.
      {"modpath_writes_nothing", kRecordModpath,
       {{"site.mpend", kModpathHeader + kModpathRecord2 + kModpathRecord1}}, {}, 1, true,
       "wrote no endpoint file 'site.mpend'"},
      {"endpoint_cut_short", kRecordModpath + writeOne, {}, {}, 1, true, "could not be converted"},
      {"modflow_failed", kRecordModpath + writeAll, {{"talvemod.failed", "MODFLOW ended with status 3\n"}}, {}, 1,
       false, "the MODFLOW run failed (MODFLOW ended with status 3)"},
      {"modpath_missing", "", {}, {{"MODPATH", "./no-such-modpath"}}, 1, false, "ended with status 127"},
      {"converter_missing", kRecordModpath + writeAll, {}, {{"CONVERTER", "./no-such-converter"}}, 1, true,
       "could not be converted"},
      {"modpath_endpoint_named_endpoint", kRecordModpath + writeAll, {}, {{"MODPATH_ENDPOINT", "endpoint"}}, 1, false,
       "not 'endpoint'"},
      {"simulation_file_missing", kRecordModpath + writeAll, {}, {{"SIMULATION_FILE", "none.mpsim"}}, 1, false,
       "simulation file 'none.mpsim' not found"},
  };
}

Settings trackingSettings(const Settings& overrides) {
  Settings settings = {{"MODPATH", "./fake-modpath"},
                       {"SIMULATION_FILE", "site.mpsim"},
                       {"MODPATH_ENDPOINT", "site.mpend"},
                       {"NAME_FILE", "site.nam"},
                       {"CONVERTER", std::string(TALVE_BIN_DIR) + "/endpoint-convert"}};
  for (const auto& s : overrides)
    for (auto& base : settings)
      if (base.first == s.first) base.second = s.second;
  return settings;
}

// Final column, zone and travel time of each record of endpoint.
std::vector<std::vector<double>> endpointSummary(const fs::path& path) {
  std::vector<std::vector<double>> records;
  std::istringstream text(readFileText(path));
  std::string line;
  while (std::getline(text, line)) {
    std::istringstream fields(line);
    std::vector<double> values;
    double v = 0.0;
    while (fields >> v) values.push_back(v);
    EXPECT_EQ(15u, values.size()) << line;
    if (values.size() == 15) records.push_back({values[1], values[0], values[8]});
  }
  return records;
}

TEST(MptalveWrapper, RunsModpathAndConvertsOrLeavesNoEndpoint) {
  for (const ModpathCase& c : modpathCases()) {
    SCOPED_TRACE(c.name);
    const fs::path folder = makeFolder(c.name);
    writeFiles(folder, kTrackingSite);
    writeFiles(folder, {{"endpoint", "records of an earlier trial\n"}});
    writeFiles(folder, c.files);
    writeProgram(folder / "fake-modpath", c.modpath);
    installWrapper(folder, "mptalve.exe", trackingSettings(c.settings));

    EXPECT_EQ(c.status, run(folder, "mptalve.exe")) << readFileText(folder / "errors.txt");
    EXPECT_EQ(c.modpathRuns, fs::exists(folder / "modpath-args.txt"));
    const std::string errors = readFileText(folder / "errors.txt");
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(folder / "endpoint"));
      EXPECT_NE(std::string::npos, errors.find(c.message)) << errors;
      continue;
    }
    EXPECT_EQ("", errors);
    EXPECT_EQ("site.mpsim\n", readFileText(folder / "modpath-args.txt"));
    const std::vector<std::vector<double>> expected = {{1, 1, 40.0}, {2, 2, 100.0}};
    EXPECT_EQ(expected, endpointSummary(folder / "endpoint"));
  }
}

TEST(MptalveWrapper, HandlesOddFileNames) {
  const fs::path folder = makeFolder("odd_names");
  writeFiles(folder, kTrackingSite);
  fs::rename(folder / "site.nam", folder / "my site.nam");
  fs::rename(folder / "site.mpsim", folder / "-my =sim.mpsim");
  writeProgram(folder / "fake modpath", "printf '%s\\n' \"$1\" > modpath-args.txt\ncat > '-end =x.mpend' <<'END'\n" +
                                             kModpathHeader + kModpathRecord2 + kModpathRecord1 + "END\n");
  installWrapper(folder, "mptalve.exe",
                 trackingSettings({{"MODPATH", "./fake modpath"},
                                   {"SIMULATION_FILE", "-my =sim.mpsim"},
                                   {"MODPATH_ENDPOINT", "-end =x.mpend"},
                                   {"NAME_FILE", "my site.nam"}}));
  EXPECT_EQ(0, run(folder, "mptalve.exe")) << readFileText(folder / "errors.txt");
  EXPECT_EQ("-my =sim.mpsim\n", readFileText(folder / "modpath-args.txt"));
  EXPECT_EQ(2u, endpointSummary(folder / "endpoint").size());
}

// One trial after another as talverin runs them: a failed MODFLOW run stops the
// tracking of that trial only.
TEST(Wrappers, FailedModflowRunLeavesNoEndpointUntilTheNextGoodRun) {
  const fs::path folder = makeFolder("sequence");
  writeFiles(folder, kTrackingSite);
  writeFiles(folder, {{"site.nam", "LIST 2 site.lst\nDIS 11 site.dis\nBAS6 12 site.bas\nWEL 14 site.wel\n"},
                      {"site.wel", kWellFile}});
  writeProgram(folder / "fake-modflow", "printf ' ERROR IN INPUT\\n' > site.lst\n");
  writeProgram(folder / "fake-modpath",
               "cat > site.mpend <<'END'\n" + kModpathHeader + kModpathRecord2 + kModpathRecord1 + "END\n");
  installWrapper(folder, "talvemod.exe", {{"MODFLOW", "./fake-modflow"}});
  installWrapper(folder, "mptalve.exe", trackingSettings({}));

  EXPECT_EQ(1, run(folder, "talvemod.exe"));
  EXPECT_EQ(1, run(folder, "mptalve.exe"));
  EXPECT_FALSE(fs::exists(folder / "endpoint"));

  writeProgram(folder / "fake-modflow", "printf ' Normal termination of simulation\\n' > site.lst\n");
  EXPECT_EQ(0, run(folder, "talvemod.exe")) << readFileText(folder / "errors.txt");
  EXPECT_EQ(0, run(folder, "mptalve.exe")) << readFileText(folder / "errors.txt");
  EXPECT_EQ(2u, endpointSummary(folder / "endpoint").size());
}

}  // namespace
