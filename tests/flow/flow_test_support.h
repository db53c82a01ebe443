#pragma once
// Runs talvemod.exe on a copy of a test model and reads back what it wrote.
#include <string>
#include <vector>

#include "support/file_text.h"

struct ModelRun {
  int status = -1;
  std::string console;  // stdout and stderr together
  std::string dir;      // folder of the copied model
};

// Copies tests/flow/models/<model> to a fresh temporary folder, lets edit
// change its files (may be null), then runs the program there.
ModelRun runModelCopy(const std::string& model, const std::string& nameFile,
                      void (*edit)(const std::string& dir) = nullptr);

// Replaces the file's content.

struct LayerRecord {
  int timeStep = 0, stressPeriod = 0, columns = 0, rows = 0, layer = 0;
  float periodTime = 0.0f, totalTime = 0.0f;
  std::string label;
  std::vector<float> values;
};
std::vector<LayerRecord> readLayerFile(const std::string& path);

struct BudgetRecord {
  std::string term;
  int storedLayers = 0;  // negative in the compact form
  int method = 0;
  std::vector<float> cells;  // full 3-D array whatever the form
};
std::vector<BudgetRecord> readBudgetFile(const std::string& path);
const BudgetRecord* findTerm(const std::vector<BudgetRecord>& records, const char* term);

// The "PERCENT DISCREPANCY" figure of the listing, or a huge value.
double listingDiscrepancy(const std::string& listingPath);
