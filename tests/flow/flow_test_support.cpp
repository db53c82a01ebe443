#include "flow_test_support.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "common/binary_io.h"
#include "common/budget_file.h"
#include "common/file_handle.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& createdDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

void removeCreatedDirs() {
  std::error_code ignored;
  for (const std::string& dir : createdDirs()) fs::remove_all(dir, ignored);
}

}  // namespace

ModelRun runModelCopy(const std::string& model, const std::string& nameFile, void (*edit)(const std::string&)) {
  static std::atomic<int> counter{0};
  // The list exists before the handler is registered, so it outlives it.
  static const bool cleanupRegistered = (createdDirs(), std::atexit(removeCreatedDirs) == 0);
  (void)cleanupRegistered;
  ModelRun run;
  const fs::path dir = fs::temp_directory_path() /
                       ("talvemod_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + model);
  fs::remove_all(dir);
  fs::create_directories(dir);
  createdDirs().push_back(dir.string());
  const fs::path source = fs::path(TALVE_TEST_DATA) / "flow" / "models" / model;
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".hds" || ext == ".ddn" || ext == ".cbc" || ext == ".lst") continue;
    fs::copy_file(entry.path(), dir / entry.path().filename());
  }
  run.dir = dir.string();
  if (edit != nullptr) edit(run.dir);
  const std::string command = "cd '" + run.dir + "' && '" + std::string(TALVE_BIN_DIR) + "/talvemod.exe' " +
                              nameFile + " > console.txt 2>&1";
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.console = readFileText(run.dir + "/console.txt");
  return run;
}

std::vector<LayerRecord> readLayerFile(const std::string& path) {
  std::vector<LayerRecord> records;
  FileHandle file(path.c_str(), "rb");
  if (!file) return records;
  while (true) {
    LayerRecord r;
    std::int32_t ints[2];
    if (!readInt32(file.get(), &ints[0])) break;
    readInt32(file.get(), &ints[1]);
    r.timeStep = ints[0];
    r.stressPeriod = ints[1];
    readFloat32(file.get(), &r.periodTime);
    readFloat32(file.get(), &r.totalTime);
    char label[16];
    readBytes(file.get(), label, 16);
    r.label.assign(label, 16);
    std::int32_t c = 0, rr = 0, k = 0;
    readInt32(file.get(), &c);
    readInt32(file.get(), &rr);
    if (!readInt32(file.get(), &k)) break;
    r.columns = c;
    r.rows = rr;
    r.layer = k;
    r.values.resize(static_cast<std::size_t>(c) * static_cast<std::size_t>(rr));
    if (!readFloat32Array(file.get(), r.values.data(), r.values.size())) break;
    records.push_back(r);
  }
  return records;
}

std::vector<BudgetRecord> readBudgetFile(const std::string& path) {
  std::vector<BudgetRecord> records;
  FileHandle file(path.c_str(), "rb");
  if (!file) return records;
  BudgetHeader header;
  while (readBudgetHeader(file.get(), header)) {
    BudgetRecord r;
    r.term.assign(header.text, 16);
    r.storedLayers = header.layers;
    r.method = header.method;
    if (!readBudgetData(file.get(), header, r.cells)) break;
    records.push_back(r);
  }
  return records;
}

const BudgetRecord* findTerm(const std::vector<BudgetRecord>& records, const char* term) {
  for (const BudgetRecord& r : records)
    if (r.term == term) return &r;
  return nullptr;
}

double listingDiscrepancy(const std::string& listingPath) {
  const std::string text = readFileText(listingPath);
  const std::string key = "PERCENT DISCREPANCY =";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 1.0e30;
  return std::atof(text.c_str() + at + key.size());
}
