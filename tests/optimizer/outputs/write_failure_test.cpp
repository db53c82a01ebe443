// Whole runs of talverin whose writes of one output fail: the run ends with
// status 5 and names the file, and no output is left cut under its name.
// Writes fail through a file-size limit on talverin (the stand-in model
// programs lift it for themselves) or, for files no larger than the model
// files written before them, through the TALVE_FAIL_WRITE seam, which sends
// one output's writes to a full device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "optimizer/search/mode1_site.h"
#include "optimizer/search/mode2_site.h"

namespace {

struct Site {
  std::string control;    // TALVERIN.DAT
  std::string standIn;    // standin.dat
  std::string arguments;  // talverin's command line, one word
};

// Two iterations (wells at (2,2) and (8,8)), then polishing and the final run
// in its polished form: the report is closed before the final run.
Site polished() { return {Control{}.text(), standIn({"2 3 1", "2 4 1", "8 8 1"}), ""}; }

// Without polishing (and so without raising rates): wells at (8,8), then
// (2,2), both at -100; the report stays open to the end.
Site plain() {
  return {with(&Control::settings, " 1 3 3 0 2.0 0.5 1 0 100.0 0 0 0 0").text(),
          standIn({"2 3 1", "8 9 1", "8 8 1"}), ""};
}

// A 50 x 50 grid: ttime.ddn (44 + 4 x 2500 bytes) outgrows talverin.out.
Site wideGrid() {
  Site site = polished();
  const std::string grid = " 10 10 1 -999.0";
  site.control.replace(site.control.find(grid), grid.size(), " 50 50 1 -999.0");
  const std::string rules = "grid 10 10 1";
  site.standIn.replace(site.standIn.find(rules), rules.size(), "grid 50 50 1");
  return site;
}

Site improved() {
  Site site = polished();
  site.arguments = "--improve";
  return site;
}

Site patterns() { return {Mode2Control{}.text(), mode2StandIn(kThreeParticles), ""}; }

struct ChildRun {
  int exitCode = -1;
  std::string console;
};

// talverin in dir, its console read through a pipe (which no size limit
// touches). sizeLimit > 0 caps every file talverin writes at that many bytes,
// SIGXFSZ ignored so that writes past it fail instead of killing the program.
ChildRun runTalverin(const std::filesystem::path& dir, const Site& site, const char* failWrite,
                long sizeLimit) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (failWrite != nullptr) {
      ::setenv("TALVE_FAIL_WRITE", failWrite, 1);
    } else {
      ::unsetenv("TALVE_FAIL_WRITE");
    }
    if (sizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(sizeLimit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const std::string program = TALVE_BIN_DIR "/talverin";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (!site.arguments.empty()) argv.push_back(const_cast<char*>(site.arguments.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ChildRun run;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    run.console.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void prepare(const SearchSite& folder, const Site& site) {
  folder.write("TALVERIN.DAT", site.control);
  folder.write("standin.dat", site.standIn);
}

struct WriteFault {
  const char* name;
  Site (*site)();
  const char* failWrite;   // the output the seam fails, or nullptr
  long sizeLimit;          // bytes per file, or 0
  long reportShortBy;      // > 0: the limit is the undisturbed report's size less this
  const char* failedFile;  // the file the message names
  // Outputs written before the failure, identical to the undisturbed run's.
  std::vector<std::string> whole;
  // The failed output and those the run never reached.
  std::vector<std::string> absent;
};

std::ostream& operator<<(std::ostream& out, const WriteFault& f) { return out << f.name; }

// Outputs that grow while the run goes: what a stopped run leaves of them is
// the start of the undisturbed run's.
const char* const kGrowing[] = {"TalveSummary.out", "TVSummary.plt"};

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

class WriteFailure : public ::testing::TestWithParam<WriteFault> {};

TEST_P(WriteFailure, EndsWithStatus5NamingTheFileAndLeavesNoCutOutput) {
  const WriteFault& f = GetParam();
  const Site site = f.site();
  SearchSite undisturbed;
  prepare(undisturbed, site);
  ASSERT_EQ(runTalverin(undisturbed.dir(), site, nullptr, 0).exitCode, 0);
  const std::string fullReport = undisturbed.read("talverin.out");

  SearchSite faulted;
  prepare(faulted, site);
  const long limit = f.reportShortBy > 0
                         ? static_cast<long>(fullReport.size()) - f.reportShortBy
                         : f.sizeLimit;
  const ChildRun run = runTalverin(faulted.dir(), site, f.failWrite, limit);

  EXPECT_EQ(run.exitCode, 5) << run.console;
  const std::string message = std::string("\n ** ERROR ** Unable to write ") + f.failedFile;
  EXPECT_NE(run.console.find(message), std::string::npos) << run.console;

  const std::string report = faulted.read("talverin.out");
  if (std::string(f.failedFile) == "talverin.out") {
    // What reached the report is the start of the undisturbed one, and short.
    EXPECT_LT(report.size(), fullReport.size());
    EXPECT_TRUE(startsWith(fullReport, report));
  } else {
    ASSERT_GE(report.size(), message.size());
    EXPECT_EQ(report.substr(report.size() - message.size()), message);
    EXPECT_TRUE(startsWith(fullReport, report.substr(0, report.size() - message.size())));
  }
  for (const char* name : kGrowing) {
    EXPECT_TRUE(startsWith(undisturbed.read(name), faulted.read(name))) << name;
  }
  for (const std::string& name : f.whole) {
    ASSERT_TRUE(faulted.exists(name)) << name;
    EXPECT_EQ(faulted.read(name), undisturbed.read(name)) << name;
  }
  for (const std::string& name : f.absent) EXPECT_FALSE(faulted.exists(name)) << name;
  for (const auto& entry : std::filesystem::directory_iterator(faulted.dir())) {
    EXPECT_NE(entry.path().extension(), ".new") << entry.path();
  }
}

const WriteFault kFaults[] = {
    {"talve_wel_polished", polished, "talve.wel", 0, 0, "talve.wel",
     {"Iteration1_layer1.map", "Iteration2_layer1.map", "Iteration2.ddn"},
     {"talve.wel", "ttime.ddn", "Final_layer1.map", "FinalTV.ddn"}},
    {"talve_wel_plain", plain, "talve.wel", 0, 0, "talve.wel",
     {"Iteration2_layer1.map", "TVSummary.plt"},
     {"talve.wel", "ttime.ddn"}},
    {"talve_wel_mode2", patterns, "talve.wel", 0, 0, "talve.wel",
     {"Iteration2_layer1.map", "Iteration2.ddn", "TVSummary.plt"},
     {"talve.wel", "ttime.ddn"}},
    {"ttime_ddn_full_disk", polished, "ttime.ddn", 0, 0, "ttime.ddn",
     {"talve.wel", "Iteration2_layer1.map"},
     {"ttime.ddn", "Final_layer1.map", "FinalTV.ddn"}},
    {"ttime_ddn_over_size_limit", wideGrid, nullptr, 8000, 0, "ttime.ddn",
     {"talve.wel", "Iteration2_layer1.map", "Iteration2.ddn"},
     {"ttime.ddn", "Final_layer1.map", "FinalTV.ddn"}},
    {"final_map", polished, "Final_layer1.map", 0, 0, "Final_layer1.map",
     {"talve.wel", "ttime.ddn"},
     {"Final_layer1.map", "FinalTV.ddn"}},
    {"summary_plot_first_row", polished, "TVSummary.plt", 0, 0, "TVSummary.plt",
     {"Iteration1_layer1.map", "Iteration1.ddn"},
     {"TVSummary.plt", "Iteration2_layer1.map", "talve.wel", "ttime.ddn"}},
    {"report_over_size_limit_early", polished, nullptr, 1024, 0, "talverin.out",
     {"Iteration1_layer1.map", "Iteration1.ddn"},
     {"Iteration2_layer1.map", "talve.wel", "ttime.ddn"}},
    {"report_last_byte_polished", polished, nullptr, 0, 1, "talverin.out",
     {"Iteration2_layer1.map", "Iteration2.ddn"},
     {"talve.wel", "ttime.ddn", "Final_layer1.map"}},
    {"report_last_byte_plain", plain, nullptr, 0, 1, "talverin.out",
     {"Iteration2_layer1.map", "TVSummary.plt", "talve.wel", "ttime.ddn"},
     {}},
    {"improved_design", improved, "talve-improved.wel", 0, 0, "talve-improved.wel",
     {"talve.wel", "ttime.ddn", "TVSummary.plt", "improve.out"},
     {"talve-improved.wel"}},
};

INSTANTIATE_TEST_SUITE_P(Table, WriteFailure, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<WriteFault>& info) {
                           return std::string(info.param.name);
                         });

// A control file may name talve.wel as the model's well file: the listing is
// then replaced by the final run's well file, as before.
TEST(DesignListing, NamedAsTheModelWellFileHoldsTheFinalWellFile) {
  Site site = plain();
  const std::string wellFile = "\n model.wel\n";
  site.control.replace(site.control.find(wellFile), wellFile.size(), "\n talve.wel\n");
  const std::string rules = "wellfile model.wel";
  site.standIn.replace(site.standIn.find(rules), rules.size(), "wellfile talve.wel");
  SearchSite folder;
  prepare(folder, site);
  const ChildRun run = runTalverin(folder.dir(), site, nullptr, 0);
  EXPECT_EQ(run.exitCode, 0) << run.console;
  EXPECT_EQ(folder.read("talve.wel"),
            "         2\n         2\n"
            "         1         8         8    -100.0         0\n"
            "         1         2         2    -100.0         0\n");
  EXPECT_FALSE(folder.exists("talve.wel.new"));
  EXPECT_FALSE(folder.exists("model.wel"));
}

}  // namespace
