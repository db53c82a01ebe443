// The Mode 1 example site from control file to final design with the project's
// own model programs, then checked by a rule of the test's own: the design's
// well file is run again through both programs in a clean folder, the captured
// weight is counted from the endpoint file here, and the drawdowns are read
// back at every limited location.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "optimizer/mode1/output_test_support.h"
#include "support/file_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSite = fs::path(TALVE_TEST_DATA) / ".." / "examples" / "mode1-site";
constexpr int kRows = 30;
constexpr int kColumns = 40;
constexpr int kLayers = 3;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<double> numbersOf(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  for (double v; in >> v;) values.push_back(v);
  return values;
}

// The records of the block whose comment lines mention `marker`: the count is
// the first number of the first data line; the records follow one per line
// (the layout of the example's own TALVERIN.DAT).
std::vector<std::vector<double>> blockAfter(const std::vector<std::string>& lines,
                                            const std::string& marker) {
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find(marker) == std::string::npos) ++at;
  while (at < lines.size() && !lines[at].empty() && lines[at][0] == '#') ++at;
  std::vector<std::vector<double>> records;
  if (at >= lines.size()) return records;
  const int count = static_cast<int>(numbersOf(lines[at])[0]);
  for (int k = 1; k <= count; ++k) records.push_back(numbersOf(lines[at + k]));
  return records;
}

using Cell = std::tuple<int, int, int>;  // layer, row, column

struct WellLine {
  int layer;
  int row;
  int column;
  double rate;
};

std::vector<WellLine> wellLines(const std::string& text) {
  std::vector<WellLine> lines;
  const std::vector<std::string> all = linesOf(text);
  for (std::size_t k = 2; k < all.size(); ++k) {
    const std::vector<double> v = numbersOf(all[k]);
    if (v.size() < 4) continue;
    lines.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), v[3]});
  }
  return lines;
}

int run(const fs::path& dir, const std::string& program) {
  const std::string command = "cd '" + dir.string() + "' && '" + program + "' > '" +
                              fs::path(program).filename().string() + ".console' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copyModel(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(kSite)) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md" || name == "make_site.py") continue;
    fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing);
  }
  for (const char* program : {"talvemod.exe", "mptalve.exe"}) {
    fs::copy_file(fs::path(TALVE_BIN_DIR) / program, to / program,
                  fs::copy_options::overwrite_existing);
  }
}

float valueAt(const std::vector<outputtest::DecodedRecord>& records, int layer, int row,
              int column) {
  const outputtest::DecodedRecord& r = records[static_cast<std::size_t>(layer - 1)];
  return r.values[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

// A fresh folder, removed again however the test ends.
struct TempFolder {
  fs::path path;
  TempFolder() {
    char pattern[] = "/tmp/talve_example_XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

TEST(ExampleSite, FinalDesignCapturesTheRequiredWeightWithinEveryLimit) {
  TempFolder folder;
  const fs::path& dir = folder.path;
  const fs::path search = dir / "search";
  const fs::path check = dir / "check";
  copyModel(search);
  ASSERT_EQ(run(search, TALVE_BIN_DIR "/talverin"), 0) << readFileText(search / "talverin.console");

  // Every output of a polished Mode 1 run is there.
  const std::string listing = readFileText(search / "talve.wel");
  ASSERT_FALSE(listing.empty()) << readFileText(search / "talverin.console");
  EXPECT_EQ(readFileText(search / "ttime.ddn").size(),
            static_cast<std::size_t>(kLayers) * (44 + 4 * kRows * kColumns));
  for (int layer = 1; layer <= kLayers; ++layer) {
    EXPECT_TRUE(fs::exists(search / ("Final_layer" + std::to_string(layer) + ".map")));
  }
  EXPECT_TRUE(fs::exists(search / "FinalTV.hds"));
  EXPECT_TRUE(fs::exists(search / "FinalTV.ddn"));

  const std::vector<std::string> control = linesOf(readFileText(kSite / "TALVERIN.DAT"));
  std::size_t settingsLine = 1;
  while (control[settingsLine][0] == '#') ++settingsLine;
  const double requiredPercent = numbersOf(control[settingsLine]).at(8);
  const auto candidates = blockAfter(control, "# potential wells");
  const auto captureCells = blockAfter(control, "# capture locations");
  const auto otherWells = blockAfter(control, "# other wells");
  const auto injectionWells = blockAfter(control, "# injection wells");
  const auto particles = blockAfter(control, "# particles");
  const auto constraints = blockAfter(control, "# drawdown constraints");
  ASSERT_EQ(particles.size(), 87u);
  ASSERT_EQ(otherWells.size(), 1u);

  // The design: extraction lines of the listing, grouped by well (row, column).
  std::set<Cell> screens;
  std::map<std::pair<int, int>, int> topLayer;
  int injectionLines = 0;
  for (const WellLine& w : wellLines(listing)) {
    if (w.rate > 0.0) {
      ++injectionLines;
      continue;
    }
    screens.insert({w.layer, w.row, w.column});
    auto [it, added] = topLayer.insert({{w.row, w.column}, w.layer});
    if (!added && w.layer < it->second) it->second = w.layer;
  }
  EXPECT_GT(topLayer.size(), 1u) << "the site needs more than one well";
  EXPECT_EQ(injectionLines, static_cast<int>(injectionWells.size()));

  // The model's well file: the listing's lines and the fixed supply well.
  const std::vector<WellLine> design = wellLines(listing);
  char line[128];
  std::string wellFile;
  std::snprintf(line, sizeof line, "%10d\n%10d\n", static_cast<int>(design.size()) + 1,
                static_cast<int>(design.size()) + 1);
  wellFile += line;
  for (const WellLine& w : design) {
    std::snprintf(line, sizeof line, "%10d%10d%10d%10.4f%10d\n", w.layer, w.row, w.column, w.rate, 0);
    wellFile += line;
  }
  const std::vector<double>& supply = otherWells[0];
  std::snprintf(line, sizeof line, "%10d%10d%10d%10.4f%10d\n", static_cast<int>(supply[0]),
                static_cast<int>(supply[1]), static_cast<int>(supply[2]), supply[3], 0);
  wellFile += line;
  copyModel(check);
  writeFileText(check / "site.wel", wellFile);
  ASSERT_EQ(run(check, "./talvemod.exe"), 0);
  ASSERT_EQ(run(check, "./mptalve.exe"), 0);

  // Captured weight: a particle ends in a design well's screen or a capture
  // cell within its travel-time limit.
  std::set<Cell> captureSet;
  for (const auto& c : captureCells) {
    captureSet.insert({static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2])});
  }
  const std::vector<std::string> endpoint = linesOf(readFileText(check / "endpoint"));
  ASSERT_EQ(endpoint.size(), particles.size());
  double total = 0.0;
  double captured = 0.0;
  for (std::size_t i = 0; i < particles.size(); ++i) {
    const std::vector<double> record = numbersOf(endpoint[i]);
    const std::vector<double>& p = particles[i];  // x y row column layer weight limit zone
    const Cell end{static_cast<int>(record[3]), static_cast<int>(record[2]),
                   static_cast<int>(record[1])};
    const bool inTime = record[8] <= p[6];
    const bool caught = inTime && (screens.count(end) != 0 || captureSet.count(end) != 0);
    total += p[5];
    if (caught) captured += p[5];
  }
  EXPECT_GE(captured / total * 100.0, requiredPercent);

  // The search's own final row counts the same weight.
  const std::vector<std::string> plot = linesOf(readFileText(search / "TVSummary.plt"));
  ASSERT_GE(plot.size(), 3u);
  std::istringstream last(plot.back());
  std::string wells, rate, weight;
  std::getline(last, wells, ',');
  std::getline(last, rate, ',');
  std::getline(last, weight, ',');
  EXPECT_EQ(std::stoi(wells), static_cast<int>(topLayer.size()));
  EXPECT_EQ(std::stod(weight), captured);

  // Drawdown limits: each well at its top layer, each injection well's rise,
  // each constraint location.
  const std::vector<outputtest::DecodedRecord> drawdown =
      outputtest::decodeRecords(readFileText(check / "site.ddn"), kRows, kColumns);
  ASSERT_EQ(drawdown.size(), static_cast<std::size_t>(kLayers));
  for (const auto& [cell, layer] : topLayer) {
    double limit = -1.0;
    for (const auto& c : candidates) {
      if (static_cast<int>(c[2]) == cell.first && static_cast<int>(c[3]) == cell.second) {
        limit = c[c.size() - 3];  // ..., Qmin, Qmax, max drawdown, weight, zone
      }
    }
    ASSERT_GT(limit, 0.0) << "design well not among the candidates";
    const float s = valueAt(drawdown, layer, cell.first, cell.second);
    EXPECT_LT(std::fabs(s), limit) << "well at row " << cell.first << ", column " << cell.second;
  }
  for (const auto& w : injectionWells) {  // layer row column drawup share zone
    const float s = valueAt(drawdown, static_cast<int>(w[0]), static_cast<int>(w[1]),
                            static_cast<int>(w[2]));
    EXPECT_LT(s, 0.0f);  // the water rises there
    EXPECT_LT(std::fabs(s), w[3]);
  }
  ASSERT_FALSE(constraints.empty());
  for (const auto& c : constraints) {  // row column layer max drawdown
    const float s = valueAt(drawdown, static_cast<int>(c[2]), static_cast<int>(c[0]),
                            static_cast<int>(c[1]));
    EXPECT_LT(std::fabs(s), c[3]);
  }
}

}  // namespace
