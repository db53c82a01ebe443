// The Mode 2 example site (examples/mode2-site) run with the project's own
// talvemod.exe and mptalve.exe: the search must reach its target, and the
// final design, run again through the two programs, must capture the required
// share of the particle weight by this test's own count.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kExample = fs::path(TALVE_TEST_DATA) / ".." / "examples" / "mode2-site";

struct Cell {
  int layer = 0;
  int row = 0;
  int column = 0;
  bool operator==(const Cell&) const = default;
};

struct PlumeParticle {
  Cell start;
  double weight = 0.0;
  double travelLimit = 0.0;
};

// A copy of the example site with both model programs, removed afterwards.
class SiteCopy {
 public:
  SiteCopy() {
    char pattern[] = "/tmp/talverin_mode2_site_XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const fs::directory_entry& e : fs::directory_iterator(kExample))
      fs::copy_file(e.path(), dir_ / e.path().filename());
    for (const char* program : {"talvemod.exe", "mptalve.exe"})
      fs::copy_file(fs::path(TALVE_BIN_DIR) / program, dir_ / program);
  }
  ~SiteCopy() { fs::remove_all(dir_); }
  SiteCopy(const SiteCopy&) = delete;
  SiteCopy& operator=(const SiteCopy&) = delete;

  int run(const std::string& command) const {
    const std::string line = "cd '" + dir_.string() + "' && " + command + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// The lines of TALVERIN.DAT that are not comments.
std::vector<std::string> controlValueLines() {
  std::istringstream in(readFileText(kExample / "TALVERIN.DAT"));
  std::vector<std::string> lines;
  std::string line;
  std::getline(in, line);  // title
  while (std::getline(in, line))
    if (line.empty() || line[0] != '#') lines.push_back(line);
  return lines;
}

double requiredPercent() {
  std::istringstream settings(controlValueLines().at(0));
  double v = 0.0;
  for (int i = 0; i < 9; ++i) settings >> v;  // the ninth setting
  return v;
}

// The particle block: a count line "N symbolSize", then x y row column layer
// weight limit zone per particle. It is the only line of two values followed
// by N lines of eight.
std::vector<PlumeParticle> plumeParticles() {
  const std::vector<std::string> lines = controlValueLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::istringstream head(lines[i]);
    int count = 0;
    double symbol = 0.0;
    std::string extra;
    if (!(head >> count >> symbol) || (head >> extra) || count < 1 ||
        i + count >= lines.size())
      continue;
    std::vector<PlumeParticle> particles;
    for (int k = 1; k <= count; ++k) {
      std::istringstream in(lines[i + k]);
      PlumeParticle p;
      double x = 0.0, y = 0.0;
      int zone = 0;
      if (!(in >> x >> y >> p.start.row >> p.start.column >> p.start.layer >> p.weight >>
            p.travelLimit >> zone))
        break;
      particles.push_back(p);
    }
    if (static_cast<int>(particles.size()) == count) return particles;
  }
  return {};
}

// Well lines of a MODFLOW well file as talverin writes it: the count twice,
// then layer, row, column, rate, 0.
std::vector<Cell> wellCells(const fs::path& file) {
  std::ifstream in(file);
  int count = 0, repeated = 0;
  in >> count >> repeated;
  std::vector<Cell> wells;
  for (int i = 0; i < count; ++i) {
    Cell c;
    double rate = 0.0;
    int unused = 0;
    if (!(in >> c.layer >> c.row >> c.column >> rate >> unused)) break;
    wells.push_back(c);
  }
  return wells;
}

TEST(Mode2ExampleSite, ReachesItsTargetAndTheDesignCapturesItOnARerun) {
  SiteCopy search;
  ASSERT_EQ(search.run(TALVE_BIN_DIR "/talverin"), 0);
  const std::string report = readFileText(search.dir() / "talverin.out");
  ASSERT_NE(report.find("** Finished After"), std::string::npos) << report;
  EXPECT_EQ(report.find("Could not get an optimum solution"), std::string::npos);

  const std::vector<Cell> design = wellCells(search.dir() / "talve.wel");
  ASSERT_GE(design.size(), 4u) << "one pattern of two wells cannot meet the target";
  ASSERT_EQ(design.size() % 2, 0u);

  // The model's well file of the final run, through both programs again in a
  // fresh copy of the site.
  SiteCopy rerun;
  fs::copy_file(search.dir() / "site.wel", rerun.dir() / "site.wel",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(rerun.run("./talvemod.exe"), 0);
  ASSERT_EQ(rerun.run("./mptalve.exe"), 0);

  const std::vector<PlumeParticle> particles = plumeParticles();
  ASSERT_FALSE(particles.empty());
  std::ifstream endpoint(rerun.dir() / "endpoint");
  double total = 0.0, captured = 0.0;
  std::string record;
  for (const PlumeParticle& p : particles) {
    ASSERT_TRUE(std::getline(endpoint, record)) << "endpoint file too short";
    std::istringstream in(record);
    int zone = 0;
    Cell end;
    double x = 0.0, y = 0.0, z = 0.0, localZ = 0.0, time = 0.0;
    ASSERT_TRUE(in >> zone >> end.column >> end.row >> end.layer >> x >> y >> z >> localZ >> time);
    total += p.weight;
    bool inWell = false;
    for (const Cell& w : design) inWell |= w == end;
    if (inWell && time <= p.travelLimit) captured += p.weight;
  }
  ASSERT_GT(total, 0.0);
  EXPECT_GE(captured / total * 100.0, requiredPercent())
      << captured << " of " << total << " captured by the final design";
}

}  // namespace
